// The signals that ask the program to end reach the event loop as a call with their number,
// only while the handler object lives, and a signal the program was started ignoring stays
// ignored (nohup).

#include "platform/linux/EndSignals.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Sends real signals to the test process and checks that an EndSignals object turns them into
// calls made from the event loop. Each test installs a known disposition, builds the handler in an
// inner block, raises the signal and runs the loop, then puts the saved disposition back. A
// disposition of the test's own is needed first, because the default action of these signals would
// end the test run when one is raised after the block.
volatile sig_atomic_t g_earlier = 0;
void earlierHandler(int signal) { g_earlier = signal; }

class EndSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalsTest, ReachesTheEventLoopWhileHandledThenTheEarlierHandlerAgain)
{
    const int sig = GetParam();
    struct sigaction earlier {};
    earlier.sa_handler = earlierHandler;
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(sig, &earlier, &saved), 0);
    // The variable outlives a test, so it may still hold the number from the previous parameter.
    g_earlier = 0;
    std::vector<int> ended;
    {
        EndSignals handler([&](int s) { ended.push_back(s); });
        EXPECT_TRUE(handler.handles(sig));
        // raise returns after the signal handler has run. A list that is still empty then shows
        // that the callback, which allocates memory and so may not run in a signal handler, was
        // left to the loop.
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_TRUE(ended.empty()) << "called inside the signal handler";
        EXPECT_TRUE(runUntil(5000, [&] { return !ended.empty(); }));
        // Gives a second, unwanted call time to arrive before the list is compared.
        runUntil(50);
        EXPECT_EQ(ended, std::vector<int> {sig});
        EXPECT_EQ(g_earlier, 0);
    }
    ASSERT_EQ(::raise(sig), 0);
    runUntil(50);
    EXPECT_EQ(g_earlier, sig) << "the earlier handler was not given back";
    EXPECT_EQ(ended.size(), 1U);
    ::sigaction(sig, &saved, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signal, EndSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

TEST(EndSignalsTest, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &saved), 0);
    std::vector<int> ended;
    {
        EndSignals handler([&](int s) { ended.push_back(s); });
        EXPECT_FALSE(handler.handles(SIGHUP));
        EXPECT_TRUE(handler.handles(SIGTERM));
        ASSERT_EQ(::raise(SIGHUP), 0);
        runUntil(100);
        EXPECT_TRUE(ended.empty());
    }
    // Read after the handler object is gone, so its destructor must have left the ignored state
    // alone too.
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &saved, nullptr);
}

} // namespace
