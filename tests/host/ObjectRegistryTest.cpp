// The registry behind the host's opaque handles: an address is answered only
// for an object of this registry, of the kind asked, until it is disposed.
#include <cstring>

#include <gtest/gtest.h>

#include "host/lib/ObjectRegistry.h"

namespace Tavrolin::Fill {
namespace {

TEST(ObjectRegistry, FindsItsObjectsByAddressAndKind) {
    ObjectRegistry objects;
    HostObject* effect = objects.add(HostObject::Effect);
    HostObject* stream = objects.add(HostObject::Stream);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(objects.find(effect, HostObject::Effect), effect);
    EXPECT_EQ(objects.find(stream, HostObject::Stream), stream);
    EXPECT_EQ(objects.find(effect, HostObject::Stream), nullptr); // another kind
    EXPECT_EQ(objects.find(nullptr, HostObject::Effect), nullptr);
    int local = 0;
    EXPECT_EQ(objects.find(&local, HostObject::Effect), nullptr); // not one of ours
    EXPECT_EQ(objects.count(HostObject::Effect), 1);
    EXPECT_EQ(objects.count(HostObject::Stream), 1);
    EXPECT_EQ(objects.count(HostObject::Handle), 0);
}

TEST(ObjectRegistry, RemovedObjectsAreGoneAndRemoveRefusesWhatFindWould) {
    ObjectRegistry objects;
    HostObject* a = objects.add(HostObject::Path);
    HostObject* b = objects.add(HostObject::Path);
    EXPECT_FALSE(objects.remove(a, HostObject::Supplier)); // wrong kind: stays
    EXPECT_EQ(objects.find(a, HostObject::Path), a);
    EXPECT_TRUE(objects.remove(a, HostObject::Path));
    EXPECT_EQ(objects.find(a, HostObject::Path), nullptr);
    EXPECT_FALSE(objects.remove(a, HostObject::Path)); // only once
    EXPECT_EQ(objects.count(HostObject::Path), 1);
    EXPECT_EQ(objects.find(b, HostObject::Path), b);
}

TEST(ObjectRegistry, BlocksHoldTheirBytes) {
    ObjectRegistry objects;
    HostObject* cleared = objects.addBlock(HostObject::Mem, 64, true);
    ASSERT_NE(cleared, nullptr);
    ASSERT_NE(cleared->ptr, nullptr);
    EXPECT_EQ(cleared->size, 64u);
    const unsigned char zero[64] = {};
    EXPECT_EQ(std::memcmp(cleared->ptr, zero, sizeof zero), 0);
    HostObject* empty = objects.addBlock(HostObject::Handle, 0, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->ptr, nullptr); // a zero-byte block still has an address
    EXPECT_EQ(empty->size, 0u);
    // The handle's first word is the data: what a PF_Handle points at.
    EXPECT_EQ(*reinterpret_cast<void**>(cleared), cleared->ptr);
}

TEST(ObjectRegistry, TwoRegistriesShareNothing) {
    ObjectRegistry one, two;
    HostObject* mine = one.add(HostObject::Handle);
    EXPECT_EQ(two.find(mine, HostObject::Handle), nullptr);
    EXPECT_FALSE(two.remove(mine, HostObject::Handle));
    EXPECT_EQ(one.find(mine, HostObject::Handle), mine);
    EXPECT_EQ(two.count(HostObject::Handle), 0);
}

} // namespace
} // namespace Tavrolin::Fill
