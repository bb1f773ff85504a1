#pragma once

// GL objects that the contexts of a share group do not share (vertex arrays,
// frame buffers), kept one entry per context and found by the context current
// on the calling thread (currentContextKey: never reused, so an entry never
// reaches a later context that happens to get the same handle).
//
// A name made in one context means nothing in another and can only be
// deleted there. So an entry is released (its `release` runs) only while its
// own context is current; the entries of other contexts are forgotten, and
// their objects go with their contexts.
//
// No lock: like the objects that hold one, a cache is used by one render at
// a time.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/EGLPlatform.h"

namespace Tavrolin::Fill {

template <class Entry>
class PerContextCache {
public:
    using Key = std::uint64_t;

    // The entry of the current context; null when it has none.
    Entry* find() { return find(currentContextKey()); }
    Entry* find(Key context) {
        auto found = mEntries.find(context);
        return found == mEntries.end() ? nullptr : &found->second;
    }

    // The entry of the current context; when it has none, `make(entry)` fills
    // a new one, in that context.
    template <class Make>
    Entry& obtain(Make&& make) {
        const Key context = currentContextKey();
        auto found = mEntries.find(context);
        if (found != mEntries.end()) return found->second;
        Entry& entry = mEntries[context];
        make(entry);
        return entry;
    }

    // Drops the entry of `context`; `release(entry)` runs first when that is
    // the current context.
    template <class Release>
    void drop(Key context, Release&& release) {
        auto found = mEntries.find(context);
        if (found == mEntries.end()) return;
        if (context == currentContextKey()) release(found->second);
        mEntries.erase(found);
    }
    template <class Release>
    void dropCurrent(Release&& release) {
        drop(currentContextKey(), std::forward<Release>(release));
    }

    // Drops every entry, with a context of the group current: that context's
    // entry is released, the others are forgotten.
    template <class Release>
    void dropAll(Release&& release) {
        dropCurrent(std::forward<Release>(release));
        mEntries.clear();
    }

    // Visits every entry, that of any context (its names are not to be used
    // unless `context` is current).
    template <class Visit>
    void forEach(Visit&& visit) {
        for (auto& [context, entry] : mEntries) visit(context, entry);
    }

    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }

private:
    std::map<Key, Entry> mEntries;
};

} // namespace Tavrolin::Fill
