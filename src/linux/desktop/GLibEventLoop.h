#pragma once

#include <glib.h>

#include <map>

#include "host/platform/EventLoop.h"

namespace qb::desktop {

// The event loop on a GLib main context, by default the thread's default context, which the
// Qt host's event dispatcher also runs on. Must be used from the thread that owns the context.
class GLibEventLoop : public EventLoop {
 public:
  explicit GLibEventLoop(GMainContext* context = nullptr);
  ~GLibEventLoop() override;
  GLibEventLoop(const GLibEventLoop&) = delete;
  GLibEventLoop& operator=(const GLibEventLoop&) = delete;

  void processEvents() override;
  void startTimer(TimerId id, std::chrono::milliseconds interval,
                  std::function<void()> onTick) override;
  void killTimer(TimerId id) override;
  bool timerPending(TimerId id) const override;
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override;

 private:
  struct Timer {
    GSource* source = nullptr;
    std::uint64_t generation = 0;
    std::function<void()> onTick;
  };
  struct TickData;

  static gboolean onSource(gpointer data);
  void tick(TimerId id, std::uint64_t generation);
  void dropTimer(TimerId id);
  void iterateFor(std::chrono::milliseconds wakeAfter);

  GMainContext* context_;
  std::map<TimerId, Timer> timers_;
  std::uint64_t nextGeneration_ = 0;
};

}  // namespace qb::desktop
