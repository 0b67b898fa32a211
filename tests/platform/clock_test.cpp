/*
 * Tests that a VirtualClock stands in for real time in the clock layer. Sleeps and bounded waits
 * move the tick count and wall time at once, and time stays put while a thread does real work.
 * Each test holds a VirtualClock for its whole body, so every reading, sleep and wait in it runs
 * against that clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testkit/testkit.h"
#include "win32/clock.h"

namespace {

using pagelark::testkit::VirtualClock;
namespace clk = pagelark::clock;

TEST(VirtualClockTest, SleepJumpsAheadAtOnce) {
    VirtualClock vc;
    auto realStart = std::chrono::steady_clock::now();
    DWORD t0 = GetTickCount();
    time_t w0 = clk::Time();
    // 300000 ms is 300 s: the tick count moves by 300000 and Time() by 300, while less than 5 real
    // seconds pass.
    Sleep(300000);
    EXPECT_EQ(GetTickCount() - t0, 300000u);
    EXPECT_EQ(clk::Time() - w0, 300);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

TEST(VirtualClockTest, TimeStandsStillWhileAnotherThreadWorks) {
    VirtualClock vc;
    std::atomic<bool> done{false};
    ULONGLONG t0 = clk::NowMs();
    // The worker's real sleep_for does not move virtual time. Notify wakes the waiter to test the
    // predicate again, so WaitUntil returns true within its 1000 ms bound with NowMs unchanged.
    clk::ParticipantThread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // real work, off the clock
        done = true;
        clk::Notify();
    });
    bool ok = clk::WaitUntil([&] { return done.load(); }, 1000);
    worker.Join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(clk::NowMs(), t0);
}

TEST(VirtualClockTest, TwoSleepersWakeInDeadlineOrder) {
    VirtualClock vc;
    ULONGLONG t0 = clk::NowMs();
    ULONGLONG wokeAt = 0;
    // The worker's deadline is 100 ms and the main thread's is 250 ms. The clock reaches 100 first
    // and wakes the worker, then goes on to 250.
    clk::ParticipantThread t([&] {
        Sleep(100);
        wokeAt = clk::NowMs() - t0;
    });
    Sleep(250);
    t.Join();
    EXPECT_EQ(wokeAt, 100u);
    EXPECT_EQ(clk::NowMs() - t0, 250u);
}

TEST(VirtualClockTest, WaitTimesOutOnVirtualTime) {
    VirtualClock vc;
    ULONGLONG t0 = clk::NowMs();
    // The predicate is never true, so WaitUntil returns false exactly when 92000 virtual ms have
    // passed.
    EXPECT_FALSE(clk::WaitUntil([] { return false; }, 92000));
    EXPECT_EQ(clk::NowMs() - t0, 92000u);
}

}  // namespace
