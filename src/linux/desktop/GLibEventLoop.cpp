#include "linux/desktop/GLibEventLoop.h"

#include <algorithm>
#include <utility>

namespace qb::desktop {

namespace {

// One round of processEvents dispatches at most this many sources and lasts at most this
// long, so a source that is always ready cannot keep the caller inside.
constexpr int kMaxDispatchesPerRound = 1000;
constexpr auto kMaxRoundTime = std::chrono::milliseconds(200);
// While waiting for a condition that no event announces (a file appearing), it is asked again
// at least this often.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

gboolean wakeOnly(gpointer) {
  return G_SOURCE_REMOVE;
}

}  // namespace

struct GLibEventLoop::TickData {
  GLibEventLoop* loop;
  TimerId id;
  std::uint64_t generation;
};

GLibEventLoop::GLibEventLoop(GMainContext* context)
    : context_(g_main_context_ref(context ? context : g_main_context_default())) {}

GLibEventLoop::~GLibEventLoop() {
  while (!timers_.empty()) dropTimer(timers_.begin()->first);
  g_main_context_unref(context_);
}

void GLibEventLoop::processEvents() {
  auto end = Clock::now() + kMaxRoundTime;
  for (int i = 0; i < kMaxDispatchesPerRound && Clock::now() < end; ++i)
    if (!g_main_context_iteration(context_, FALSE)) break;
}

void GLibEventLoop::startTimer(TimerId id, std::chrono::milliseconds interval,
                               std::function<void()> onTick) {
  dropTimer(id);
  Timer& timer = timers_[id];
  timer.generation = ++nextGeneration_;
  timer.onTick = std::move(onTick);
  timer.source = g_timeout_source_new(static_cast<guint>(std::max<long long>(0, interval.count())));
  g_source_set_callback(timer.source, &GLibEventLoop::onSource,
                        new TickData{this, id, timer.generation},
                        [](gpointer data) { delete static_cast<TickData*>(data); });
  g_source_attach(timer.source, context_);
}

void GLibEventLoop::killTimer(TimerId id) {
  dropTimer(id);
}

bool GLibEventLoop::timerPending(TimerId id) const {
  return timers_.count(id) != 0;
}

gboolean GLibEventLoop::onSource(gpointer data) {
  auto* tick = static_cast<TickData*>(data);
  tick->loop->tick(tick->id, tick->generation);
  return G_SOURCE_REMOVE;
}

void GLibEventLoop::tick(TimerId id, std::uint64_t generation) {
  auto it = timers_.find(id);
  if (it == timers_.end() || it->second.generation != generation) return;
  // The timer is gone before its callback runs, so the callback can start it again.
  std::function<void()> onTick = std::move(it->second.onTick);
  dropTimer(id);
  onTick();
}

void GLibEventLoop::dropTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  GSource* source = it->second.source;
  timers_.erase(it);
  g_source_destroy(source);
  g_source_unref(source);
}

bool GLibEventLoop::waitUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
  auto end = Clock::now() + timeout;
  while (!done()) {
    auto now = Clock::now();
    if (now >= end) return false;
    iterateFor(std::min(kPollInterval, std::chrono::ceil<std::chrono::milliseconds>(end - now)));
  }
  return true;
}

// Blocks in the context until an event arrives or `wakeAfter` passes, then dispatches.
void GLibEventLoop::iterateFor(std::chrono::milliseconds wakeAfter) {
  GSource* wake = g_timeout_source_new(static_cast<guint>(wakeAfter.count()));
  g_source_set_callback(wake, wakeOnly, nullptr, nullptr);
  g_source_attach(wake, context_);
  g_main_context_iteration(context_, TRUE);
  g_source_destroy(wake);
  g_source_unref(wake);
}

}  // namespace qb::desktop
