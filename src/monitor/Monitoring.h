#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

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
  };
  std::deque<Arrival> arrivals;
  bool draining = false;
};

Monitoring& monitoring(AddinContext& ctx);

// Queues a mail that came while the loading flag was set; ProcessQueuedArrivals processes the queue
// as soon as the flag is clear (a timer looks again while a dialog holds it).
void QueueArrival(AddinContext& ctx, const Ref<ol::OutlookItem>& item);
void ProcessQueuedArrivals(AddinContext& ctx);

}  // namespace qb
