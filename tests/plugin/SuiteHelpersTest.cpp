// Suite, drawing-suite and script helpers against the headless host's suites.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/lib/HeadlessHost.h"
#include "plugin/ScopedSuite.h"
#include "plugin/ScriptHelper.h"
#include "plugin/SuiteHelpers.h"
#include "sdk/PFSuites.h"

namespace Tavrolin::Fill::Test {
namespace {

// A flag bit unrelated to error display, preset in out_flags so tests can see that the helpers OR
// in the display-error bit and leave other bits alone.
constexpr PF_OutFlags kOtherFlag = 1 << 2;

// Each test gets a fresh HeadlessHost whose return_msg holds "untouched", so a test can tell
// whether a helper wrote any message at all.
struct SuiteHelpers : ::testing::Test {
    HeadlessHost host;
    void SetUp() override {
        std::strcpy(host.outData()->return_msg, "untouched");
        host.outData()->out_flags = kOtherFlag;
    }
    std::string message() { return host.outData()->return_msg; }
    // Tests only the display-error bit and ignores kOtherFlag and any other bits.
    bool displayFlag() { return (host.outData()->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0; }
};

// On success the outstanding count goes 1 then 0, and neither the message nor out_flags is
// written.
TEST_F(SuiteHelpers, AcquireAndReleaseASuite) {
    void* suite = nullptr;
    EXPECT_EQ(AcquireSuite(host.inData(), host.outData(), kPFANSISuite, 1, nullptr, &suite), PF_Err_NONE);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(host.outstandingSuites(), 1);
    EXPECT_EQ(ReleaseSuite(host.inData(), host.outData(), kPFANSISuite, 1, nullptr), PF_Err_NONE);
    EXPECT_EQ(host.outstandingSuites(), 0);
    EXPECT_EQ(message(), "untouched");
    EXPECT_EQ(host.outData()->out_flags, kOtherFlag);
}

// Three different faults must all fail the same way: BAD_CALLBACK_PARAM, a null out pointer, the
// display bit added to kOtherFlag, and nothing left outstanding.
TEST_F(SuiteHelpers, FailedAcquisitionExplainsItself) {
    struct Case {
        const char* name;
        std::function<void(HeadlessHost&)> fault;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {"null suite reported as success", [](HeadlessHost& h) { h.faults().nullSuites.insert("AEGP Stream Suite"); },
         nullptr, "Not able to acquire AEFX Suite-AEGP Stream Suite-7"},
        {"suite missing, own message", [](HeadlessHost& h) { h.faults().missingSuites.insert("AEGP Stream Suite"); },
         "custom words", "custom words"},
        {"no basic suite", [](HeadlessHost& h) { h.inData()->pica_basicP = nullptr; }, nullptr,
         "Not able to acquire AEFX Suite-AEGP Stream Suite-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost h;
        h.outData()->out_flags = kOtherFlag;
        c.fault(h);
        void* suite = &h; // stale value: must not count as success
        // The null-suite case counts as a failure even though the host reports success for that
        // acquisition.
        EXPECT_EQ(AcquireSuite(h.inData(), h.outData(), "AEGP Stream Suite", 7, c.message, &suite),
                  PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(suite, nullptr);
        // With no custom message, the text is the fixed prefix plus name and version, so "AEGP
        // Stream Suite" with version 7 gives "...-AEGP Stream Suite-7". A custom message replaces
        // the whole text.
        EXPECT_EQ(std::string(h.outData()->return_msg), c.expected);
        EXPECT_EQ(h.outData()->out_flags, kOtherFlag | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        EXPECT_EQ(h.outstandingSuites(), 0);
    }
}

TEST_F(SuiteHelpers, LongNamesAreCutToTheMessageField) {
    const std::string name(2000, 'n');
    void* suite = nullptr;
    EXPECT_EQ(AcquireSuite(host.inData(), host.outData(), name.c_str(), 3, nullptr, &suite), PF_Err_BAD_CALLBACK_PARAM);
    // With 2000 characters of name, the prefix and name already pass 255 characters, so the "-3"
    // version suffix is cut off and never appears.
    const std::string expected = ("Not able to acquire AEFX Suite-" + name).substr(0, 255);
    EXPECT_EQ(message(), expected);
}

// Release failures use a fixed text with no name or version; a supplied message replaces it, and
// the display bit is set.
TEST_F(SuiteHelpers, ReleaseWithoutBasicSuite) {
    host.inData()->pica_basicP = nullptr;
    EXPECT_EQ(ReleaseSuite(host.inData(), host.outData(), kPFANSISuite, 1, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(message(), "Not able to release AEFX Suite.");
    EXPECT_TRUE(displayFlag());
    EXPECT_EQ(ReleaseSuite(host.inData(), host.outData(), kPFANSISuite, 1, "mine"), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(message(), "mine");
}

// All four drawbot suite pointers are filled, and they count as four outstanding acquisitions
// until the set is released.
TEST_F(SuiteHelpers, DrawbotSuitesAsASet) {
    DRAWBOT_Suites suites{};
    ASSERT_EQ(AcquireDrawbotSuites(host.inData(), host.outData(), &suites), PF_Err_NONE);
    EXPECT_NE(suites.drawbot_suiteP, nullptr);
    EXPECT_NE(suites.supplier_suiteP, nullptr);
    EXPECT_NE(suites.surface_suiteP, nullptr);
    EXPECT_NE(suites.path_suiteP, nullptr);
    EXPECT_EQ(host.outstandingSuites(), 4);
    EXPECT_EQ(ReleaseDrawbotSuites(host.inData(), host.outData()), PF_Err_NONE);
    EXPECT_EQ(host.outstandingSuites(), 0);
    EXPECT_TRUE(host.direct().suitesBalanced());
    EXPECT_EQ(message(), "untouched");
}

// Fields are preset to sentinels so the test can see which ones acquisition wrote. Unlike
// AcquireSuite, the failing surface field keeps its old value instead of being nulled.
TEST_F(SuiteHelpers, DrawbotStopsAtTheFirstMissingSuite) {
    host.faults().missingSuites.insert("DRAWBOT Surface Suite");
    auto* sentinel = reinterpret_cast<DRAWBOT_PathSuite1*>(&host);
    auto* surfaceSentinel = reinterpret_cast<DRAWBOT_SurfaceSuite2*>(&host);
    DRAWBOT_Suites suites{nullptr, nullptr, surfaceSentinel, sentinel};
    EXPECT_EQ(AcquireDrawbotSuites(host.inData(), host.outData(), &suites), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(message(), "Not able to acquire AEFX Suite-DRAWBOT Surface Suite-2");
    EXPECT_NE(suites.drawbot_suiteP, nullptr);
    EXPECT_NE(suites.supplier_suiteP, nullptr);
    EXPECT_EQ(suites.surface_suiteP, surfaceSentinel);
    EXPECT_EQ(suites.path_suiteP, sentinel);
    EXPECT_EQ(host.outstandingSuites(), 2); // the first two stay acquired
    // The path suite was never asked for.
    for (const SuiteCall& c : host.direct().suiteCalls) EXPECT_NE(c.name, "DRAWBOT Path Suite");
}

TEST_F(SuiteHelpers, DrawbotErrorsWithoutRecordOrBasicSuite) {
    // A null record is rejected before any suite is touched, with a different error code and a
    // message naming the function.
    EXPECT_EQ(AcquireDrawbotSuites(host.inData(), host.outData(), nullptr), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    EXPECT_EQ(message(), "NULL suite pointer passed to AEFX_AcquireDrawbotSuites");
    EXPECT_TRUE(displayFlag());

    // Releasing the set without a basic suite still returns PF_Err_NONE but writes the release
    // message. Single ReleaseSuite returns BAD_CALLBACK_PARAM in the same situation.
    host.inData()->pica_basicP = nullptr;
    // Reset so the next check sees only what ReleaseDrawbotSuites writes.
    std::strcpy(host.outData()->return_msg, "untouched");
    EXPECT_EQ(ReleaseDrawbotSuites(host.inData(), host.outData()), PF_Err_NONE);
    EXPECT_EQ(message(), "Not able to release AEFX Suite.");
}

// ScopedSuite reports a missing suite by throwing the PF_Err. The two objects already built are
// destroyed during unwinding, which releases their suites.
TEST_F(SuiteHelpers, ScopedSuitesReleaseInReverseOrderAlsoOnFailure) {
    host.faults().missingSuites.insert("AEGP Stream Suite");
    try {
        ScopedSuite<PF_ANSICallbacksSuite1> first(host.inData(), kPFANSISuite, 1);
        ScopedSuite<PF_HandleSuite2> second(host.inData(), kPFHandleSuite, 2);
        ScopedSuite<AEGP_StreamSuite7> third(host.inData(), kAEGPStreamSuite, 7);
        FAIL() << "a missing suite must throw";
    } catch (PF_Err err) {
        EXPECT_EQ(err, A_Err_MISSING_SUITE);
    }
    const std::vector<SuiteCall>& calls = host.direct().suiteCalls;
    // Three acquisitions, including the failed third, then two releases. The handle suite is
    // released before the ANSI suite, which is the reverse of construction order.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3].name, "PF Handle Suite");
    EXPECT_FALSE(calls[3].acquire);
    EXPECT_EQ(calls[4].name, "PF ANSI Suite");
    EXPECT_FALSE(calls[4].acquire);
    EXPECT_TRUE(host.direct().suitesBalanced());
    // ScopedSuite writes no message on failure, unlike AcquireSuite.
    EXPECT_EQ(std::string(host.outData()->return_msg), "untouched");
}

// The script text reaches the evaluator unchanged, and the result comes back untrimmed. The helper
// frees its memory handle and releases the suites it acquired.
TEST_F(SuiteHelpers, ScriptResultComesBackAsItCame) {
    std::string seen;
    host.setScriptEvaluator([&](const std::string& script) {
        seen = script;
        return ScriptResult{std::string("  42 \n"), std::string("no error"), A_Err_NONE};
    });
    EXPECT_EQ(ScriptHelper::RunSriptAndGetStringResult(host.basicSuite(), "1 + 41"), "  42 \n");
    EXPECT_EQ(seen, "1 + 41");
    EXPECT_EQ(host.liveMemHandles(), 0);
    EXPECT_TRUE(host.direct().suitesBalanced());
}

// With no result handle and a nonzero error, the helper returns an empty string instead of
// throwing.
TEST_F(SuiteHelpers, ScriptWithoutResultHandleGivesEmptyText) {
    host.setScriptEvaluator([](const std::string&) { return ScriptResult{std::nullopt, std::string("boom"), 7}; });
    EXPECT_EQ(ScriptHelper::RunSriptAndGetStringResult(host.basicSuite(), "throw"), "");
    EXPECT_EQ(host.liveMemHandles(), 0);
}

// When the memory suite is missing, the helper throws A_Err_MISSING_SUITE and still leaves
// acquisitions balanced, so the suite it already held is released.
TEST_F(SuiteHelpers, ScriptWithMissingMemorySuiteThrowsAndReleasesTheOther) {
    host.faults().missingSuites.insert("AEGP Memory Suite");
    EXPECT_THROW(
        {
            try {
                ScriptHelper::RunSriptAndGetStringResult(host.basicSuite(), "x");
            } catch (PF_Err e) {
                EXPECT_EQ(e, A_Err_MISSING_SUITE);
                throw;
            }
        },
        PF_Err);
    EXPECT_TRUE(host.direct().suitesBalanced());
    EXPECT_EQ(host.outstandingSuites(), 0);
}

// Only the six C-locale whitespace characters are removed, and only at the ends. Inner spaces,
// 0xA0 bytes and an embedded NUL are kept.
TEST(TrimStringWhiteSpaces, RemovesCLocaleSpaceAtBothEndsOnly) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"all white", " \t\n\v\f\r", ""},
        {"empty", "", ""},
        {"nothing to trim", "a b", "a b"},
        {"both ends, inside kept", "\t a  b \r\n", "a  b"},
        {"high bytes are not space", "\xA0x\xA0", "\xA0x\xA0"},
        {"zero byte is not space", std::string("\0a", 2), std::string("\0a", 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptHelper::TrimStringWhiteSpaces(c.in), c.out) << c.name;
}

} // namespace
} // namespace Tavrolin::Fill::Test
