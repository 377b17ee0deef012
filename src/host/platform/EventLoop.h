#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qb {

// The host's event loop, on whose thread everything runs. The add-in lets it process pending
// events while it waits or shows progress, and uses one-shot timers to run work after the
// event that asked for it has finished.
class EventLoop {
 public:
  using TimerId = std::uint64_t;
  using Clock = std::chrono::steady_clock;

  virtual ~EventLoop() = default;

  // Lets the host process the events that are pending now, then returns. Bounded: events
  // that keep arriving while it runs are left for the next round.
  virtual void processEvents() = 0;

  // Starts the timer `id`: `onTick` runs once, `interval` from now, from the event loop.
  // Starting a timer that is still pending restarts it with the new interval and callback, so
  // it ticks once. The callback may start or kill any timer, its own included.
  virtual void startTimer(TimerId id, std::chrono::milliseconds interval,
                          std::function<void()> onTick) = 0;

  // Kills a pending timer; harmless for an unknown or already fired one.
  virtual void killTimer(TimerId id) = 0;

  // True while the timer is started and has not ticked yet.
  virtual bool timerPending(TimerId id) const = 0;

  // Processes events until `done` answers true (true) or `timeout` has passed (false); `done`
  // is asked first, so a condition that already holds returns at once. The time is measured,
  // not counted in rounds, so a busy loop ends on time as well as an idle one.
  virtual bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) = 0;

  // Processes events for the given time.
  void sleep(std::chrono::milliseconds duration) {
    waitUntil([] { return false; }, duration);
  }
};

}  // namespace qb
