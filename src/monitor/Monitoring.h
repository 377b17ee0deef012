#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/SwapOut.h"
#include "host/AddinContext.h"
#include "monitor/clsDeletedItemsWrap.h"
#include "monitor/clsFolderWrap.h"

namespace qb {

// The watcher lists and the arrivals waiting for the mail being processed, kept in the context
// for as long as the add-in runs.
// The timer that looks at the queued arrivals again while a dialog holds the loading flag.
inline constexpr EventLoop::TimerId kArrivalTimer = 0x51424d4f;

struct Monitoring : Subsystem {
  explicit Monitoring(EventLoop& loop) : loop(loop) {}
  ~Monitoring() override { loop.killTimer(kArrivalTimer); }
  Monitoring(const Monitoring&) = delete;
  Monitoring& operator=(const Monitoring&) = delete;

  EventLoop& loop;
  std::vector<std::unique_ptr<clsFolderWrap>> folders;
  std::vector<std::unique_ptr<clsDeletedItemsWrap>> deletedItems;
  // A mail that arrived while the loading flag was set, known by its identifiers so that a long
  // queue holds no open mails (the item itself when it has none).
  struct Arrival {
    std::string entryID, storeID;
    Ref<ol::OutlookItem> item;
    std::chrono::steady_clock::time_point at;  // when it arrived: its delay counts from here
  };
  std::deque<Arrival> arrivals;
  bool draining = false;
  // Told about every arrived mail once its work has ended (a host that logs what it did); a
  // mail whose work failed carries the reason in the outcome's errors.
  std::function<void(const Ref<ol::MailItem>&, const SwapOutOutcome&)> processed;
};

Monitoring& monitoring(AddinContext& ctx);

// Every arrival waits in the queue: ProcessQueuedArrivals works on one mail at a time, each after
// its own delay counted from its arrival, so that a burst of deliveries does not nest one wait
// inside the other (each nested wait would hold the stack and keep the outer mails waiting until
// all inner ones are done). While the loading flag is set nothing is taken from the queue; a
// timer looks again while a dialog holds it.
void QueueArrival(AddinContext& ctx, const Ref<ol::OutlookItem>& item);
void ProcessQueuedArrivals(AddinContext& ctx);

}  // namespace qb
