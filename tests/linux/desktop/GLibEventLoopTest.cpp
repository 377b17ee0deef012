/*
 * Tests GLibEventLoop, which runs one-shot timers keyed by id, bounded waits and event dispatch on
 * a GMainContext it is handed. Each test builds its loop on a context of its own and drives it
 * through sleep, waitUntil and processEvents. The tests fix the rules: starting a pending id
 * replaces it and moves its tick later, killing is repeatable, a tick uses its timer up, callbacks
 * may start and kill timers, waits nest inside a tick, and destroying a loop cancels its timers.
 */
#include "linux/desktop/GLibEventLoop.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using qb::desktop::GLibEventLoop;

namespace {

// Every test owns a fresh context, so no source of another test can tick into it.
class GLibEventLoopTest : public ::testing::Test {
 protected:
  // context_ is declared before loop_, so the new context already exists when the loop is built on
  // it.
  GLibEventLoopTest() : context_(g_main_context_new()), loop_(context_) {}
  ~GLibEventLoopTest() override { g_main_context_unref(context_); }

  GMainContext* context_;
  GLibEventLoop loop_;
  int ticks_ = 0;
};

// Starting id 7 again at about 50 ms replaces the first timer, so within 600 ms only one tick
// arrives, around 250 ms in, after which the id is no longer pending.
TEST_F(GLibEventLoopTest, StartingAPendingTimerAgainGivesOneTick) {
  // Intervals are generous so that a busy machine cannot let the first start tick early.
  loop_.startTimer(7, 200ms, [&] { ++ticks_; });
  loop_.sleep(50ms);
  loop_.startTimer(7, 200ms, [&] { ++ticks_; });
  EXPECT_TRUE(loop_.timerPending(7));
  loop_.sleep(600ms);
  EXPECT_EQ(ticks_, 1);
  EXPECT_FALSE(loop_.timerPending(7));
}

// The restart at about 100 ms pushes the tick to at least 100 + 300 = 400 ms after start, which
// shows that the first deadline was not kept.
TEST_F(GLibEventLoopTest, RestartMovesTheTickLater) {
  auto start = GLibEventLoop::Clock::now();
  GLibEventLoop::Clock::time_point tickedAt;
  loop_.startTimer(1, 300ms, [&] { tickedAt = GLibEventLoop::Clock::now(); });
  loop_.sleep(100ms);
  loop_.startTimer(1, 300ms, [&] { tickedAt = GLibEventLoop::Clock::now(); });
  ASSERT_TRUE(
      loop_.waitUntil([&] { return tickedAt != GLibEventLoop::Clock::time_point{}; }, 3000ms));
  EXPECT_GE(tickedAt - start, 400ms);
}

// Killing an id twice, or killing one that was never started, must both do nothing.
TEST_F(GLibEventLoopTest, KilledTimerNeverTicks) {
  loop_.startTimer(3, 30ms, [&] { ++ticks_; });
  loop_.killTimer(3);
  loop_.killTimer(3);
  loop_.killTimer(99);  // unknown: harmless
  EXPECT_FALSE(loop_.timerPending(3));
  loop_.sleep(120ms);
  EXPECT_EQ(ticks_, 0);
}

// Killing id 2 leaves id 1 alone, and a 20 ms timer ticks exactly once in 100 ms because each
// timer fires only once.
TEST_F(GLibEventLoopTest, TimersByDifferentIdsAreIndependent) {
  int other = 0;
  loop_.startTimer(1, 20ms, [&] { ++ticks_; });
  loop_.startTimer(2, 20ms, [&] { ++other; });
  loop_.killTimer(2);
  loop_.sleep(100ms);
  EXPECT_EQ(ticks_, 1);
  EXPECT_EQ(other, 0);
}

// again captures itself by reference through the std::function, so each tick can restart id 5;
// after the third tick, none arrive in the following 60 ms.
TEST_F(GLibEventLoopTest, CallbackCanRestartItsOwnTimer) {
  std::function<void()> again = [&] {
    EXPECT_FALSE(loop_.timerPending(5));  // a tick has used its timer up
    if (++ticks_ < 3) loop_.startTimer(5, 10ms, again);
  };
  loop_.startTimer(5, 10ms, again);
  EXPECT_TRUE(loop_.waitUntil([&] { return ticks_ == 3; }, 2000ms));
  loop_.sleep(60ms);
  EXPECT_EQ(ticks_, 3);
}

// Killing the running timer from its own callback must not disturb timer 6, started right after
// it.
TEST_F(GLibEventLoopTest, CallbackCanKillItsOwnTimerAndStartAnother) {
  int other = 0;
  loop_.startTimer(5, 10ms, [&] {
    ++ticks_;
    loop_.killTimer(5);
    loop_.startTimer(6, 10ms, [&] { ++other; });
  });
  EXPECT_TRUE(loop_.waitUntil([&] { return other == 1; }, 2000ms));
  EXPECT_EQ(ticks_, 1);
}

TEST_F(GLibEventLoopTest, BoundedWaitGivesUpAfterItsTimeout) {
  auto start = GLibEventLoop::Clock::now();
  // With a condition that never holds, waitUntil returns false no earlier than its timeout and
  // within 500 ms of slack.
  EXPECT_FALSE(loop_.waitUntil([] { return false; }, 150ms));
  auto took = GLibEventLoop::Clock::now() - start;
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 650ms);
}

TEST_F(GLibEventLoopTest, BoundedWaitEndsOnTimeWhileEventsKeepComing) {
  // A source that is always ready must not keep the wait from measuring its time.
  GSource* busy = g_idle_source_new();
  g_source_set_callback(
      busy, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(busy, context_);
  auto start = GLibEventLoop::Clock::now();
  EXPECT_FALSE(loop_.waitUntil([] { return false; }, 100ms));
  EXPECT_LT(GLibEventLoop::Clock::now() - start, 400ms);
  start = GLibEventLoop::Clock::now();
  loop_.processEvents();
  EXPECT_LT(GLibEventLoop::Clock::now() - start, 400ms);
  g_source_destroy(busy);
  g_source_unref(busy);
}

TEST_F(GLibEventLoopTest, BoundedWaitReturnsWhenTheConditionHolds) {
  loop_.startTimer(1, 20ms, [&] { ++ticks_; });
  auto start = GLibEventLoop::Clock::now();
  EXPECT_TRUE(loop_.waitUntil([&] { return ticks_ == 1; }, 5000ms));
  EXPECT_LT(GLibEventLoop::Clock::now() - start, 1000ms);
  // A zero timeout with a condition that already holds returns true, so the condition is checked
  // before any wait.
  EXPECT_TRUE(loop_.waitUntil([] { return true; }, 0ms));
}

TEST_F(GLibEventLoopTest, WaitsNestInsideATick) {
  // A handler that waits (for a file, a window) lets other timers tick meanwhile.
  bool inner = false;
  bool innerSeenInside = false;
  // The outer tick starts timer 2 and waits for it inside its own callback, so the nested wait has
  // to dispatch timer 2 for innerSeenInside to become true.
  loop_.startTimer(1, 10ms, [&] {
    loop_.startTimer(2, 20ms, [&] { inner = true; });
    innerSeenInside = loop_.waitUntil([&] { return inner; }, 2000ms);
    ++ticks_;
  });
  EXPECT_TRUE(loop_.waitUntil([&] { return ticks_ == 1; }, 3000ms));
  EXPECT_TRUE(innerSeenInside);
}

TEST_F(GLibEventLoopTest, ProcessEventsDispatchesWhatIsPending) {
  GSource* once = g_idle_source_new();
  g_source_set_callback(
      once,
      [](gpointer data) -> gboolean {
        ++*static_cast<int*>(data);
        return G_SOURCE_REMOVE;
      },
      &ticks_, nullptr);
  g_source_attach(once, context_);
  // After attach the context holds its own reference, so this unref leaves the source alive until
  // its callback removes it.
  g_source_unref(once);
  EXPECT_EQ(ticks_, 0);
  loop_.processEvents();
  EXPECT_EQ(ticks_, 1);
}

// The short-lived loop is destroyed before its 10 ms timer fires; the 60 ms sleep on the shared
// context then proves the timer was removed along with the loop.
TEST_F(GLibEventLoopTest, DestroyingTheLoopCancelsItsTimers) {
  {
    GLibEventLoop shortLived(context_);
    shortLived.startTimer(1, 10ms, [&] { ++ticks_; });
  }
  loop_.sleep(60ms);
  EXPECT_EQ(ticks_, 0);
}

}  // namespace
