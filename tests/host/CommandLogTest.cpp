// The host's log: calls land in the running command's record, or in the
// record of calls outside commands, and suites are counted over its life.
#include <gtest/gtest.h>

#include "host/lib/CommandLog.h"

namespace Tavrolin::Fill {
namespace {

TEST(CommandLog, CallsGoToTheRunningCommandElseToTheDirectRecord) {
    CommandLog log;
    ++log.now().checkins; // outside any command
    log.start(PF_Cmd_RENDER);
    EXPECT_TRUE(log.inCommand());
    ++log.now().checkins;
    ++log.now().checkins;
    log.start(PF_Cmd_ABOUT); // sent from inside the render
    ++log.now().addParamCalls;
    log.finish();
    EXPECT_EQ(log.last().cmd, PF_Cmd_ABOUT);
    EXPECT_EQ(log.last().addParamCalls, 1);
    ++log.now().checkins; // the render's again
    log.finish();
    EXPECT_FALSE(log.inCommand());
    EXPECT_EQ(log.last().cmd, PF_Cmd_RENDER);
    EXPECT_EQ(log.last().checkins, 3);
    EXPECT_EQ(log.last().addParamCalls, 0);
    EXPECT_EQ(log.direct().checkins, 1);
    EXPECT_EQ(log.direct().cmd, -1);
    log.clearDirect();
    EXPECT_EQ(log.direct().checkins, 0);
}

TEST(CommandLog, SuitesHeldAndBalancedPerRecord) {
    CommandLog log;
    log.start(PF_Cmd_ABOUT);
    log.acquired("A", 1, true);
    log.acquired("B", 2, false); // refused: holds nothing
    log.acquired("A", 1, true);
    EXPECT_TRUE(log.released("A", 1));
    log.finish();
    EXPECT_EQ(log.outstandingSuites(), 1);
    EXPECT_FALSE(log.last().suitesBalanced());
    EXPECT_EQ(log.last().suiteBalance().at("A"), 1);
    EXPECT_EQ(log.last().suiteBalance().count("B"), 0u); // a refusal is no holding
    ASSERT_EQ(log.last().suiteCalls.size(), 4u);
    EXPECT_FALSE(log.last().suiteCalls[1].granted);
    EXPECT_FALSE(log.last().suiteCalls[3].acquire);

    EXPECT_TRUE(log.released("A", 1)); // outside: the direct record
    EXPECT_FALSE(log.released("B", 2)); // never held
    EXPECT_EQ(log.outstandingSuites(), 0);
    EXPECT_EQ(log.direct().suiteCalls.size(), 2u);
    EXPECT_EQ(log.direct().suiteBalance().at("A"), -1);
}

} // namespace
} // namespace Tavrolin::Fill
