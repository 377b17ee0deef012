#include "monitor/clsFolderWrap.h"

#include "engine/AttachmentComment.h"
#include "engine/DeleteAttachments.h"
#include "engine/ItemTests.h"
#include "engine/PathTemplate.h"
#include "engine/SwapOut.h"
#include "monitor/FolderWatchers.h"
#include "monitor/Monitoring.h"

namespace qb {

namespace {

// Monitoring may process mails now: it is on, and the expert settings are not being changed.
bool monitoringActive(AddinContext& ctx) {
  return ctx.settings.getBool("Options", "OptionsCheckBoxWatchInBox") &&
         ctx.windowFlags.get("frmSetupExpert") != "visible";
}

Ref<ol::MailItem> asMail(const Ref<ol::OutlookItem>& item) {
  try {
    if (!item || item->Class() != ol::olMail) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return std::dynamic_pointer_cast<ol::MailItem>(item);
}

}  // namespace

clsFolderWrap::clsFolderWrap(AddinContext& ctx, Ref<ol::Items> items)
    : ctx_(ctx), Items(std::move(items)) {
  itemAdd_ =
      Connect(Items->Events().ItemAdd, [this](Ref<ol::OutlookItem> item) { Items_ItemAdd(item); });
}

void clsFolderWrap::Items_ItemAdd(const Ref<ol::OutlookItem>& item) {
  AddinContext& ctx = ctx_;  // the handler may end this watcher (the settings dialog opens)
  Ref<ol::MailItem> mail = asMail(item);
  if (!mail || !monitoringActive(ctx)) return;
  QueueArrival(ctx, mail);
  ProcessQueuedArrivals(ctx);
}

void ProcessArrivedMail(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  ctx.state.loading = true;
  SwapOutOutcome outcome;
  try {
    if (!IsSentMailFolder(ctx, mail)) {
      outcome = SwapOut(ctx, mail, true, false);
    } else if (!SensitivityMail(ctx, mail, false) && !IsSignedMail(ctx, mail)) {
      if (!ctx.settings.getBool("Options", "CheckBoxDeleteSentAttachments")) {
        outcome = SwapOut(ctx, mail, true, false);
      } else {
        bool embedded = ctx.settings.getBool("Settings", "CheckBoxEmbedded");
        Ref<ol::Attachments> attachments;
        AttachmentRecords records;
        if (GetAttachments(ctx, mail, attachments, records, embedded) && attachments &&
            attachments->Count() > 0)
          outcome.changed = DeleteAttachments(ctx, mail, attachments, records, embedded);
      }
    }
  } catch (const std::exception& e) {
    // A mail that cannot be processed is left as it is; the next arrival goes on.
    outcome.errors = e.what();
  }
  ctx.state.loading = false;
  if (auto& processed = monitoring(ctx).processed) {
    try {
      processed(mail, outcome);
    } catch (const std::exception&) {
    }
  }
}

void QueueArrival(AddinContext& ctx, const Ref<ol::OutlookItem>& item) {
  Monitoring::Arrival arrival;
  arrival.at = std::chrono::steady_clock::now();
  try {
    arrival.entryID = item->EntryID();
    arrival.storeID = item->Parent() ? item->Parent()->StoreID() : "";
  } catch (const std::exception&) {
    arrival.entryID.clear();
  }
  if (arrival.entryID.empty()) arrival.item = item;
  monitoring(ctx).arrivals.push_back(std::move(arrival));
}

void ProcessQueuedArrivals(AddinContext& ctx) {
  Monitoring& m = monitoring(ctx);
  if (m.draining) return;
  m.draining = true;
  while (!m.arrivals.empty() && !ctx.state.loading) {
    // Delay: the wait lets the host's events go on; what arrives meanwhile joins the queue.
    auto due = m.arrivals.front().at + DelayTime(ctx);
    auto now = std::chrono::steady_clock::now();
    if (due > now)
      ctx.platform.eventLoop.sleep(
          std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
    // Monitoring may have stopped, or a dialog begun to fill itself, during the wait.
    if (m.arrivals.empty() || ctx.state.loading) break;
    Monitoring::Arrival arrival = std::move(m.arrivals.front());
    m.arrivals.pop_front();
    if (!monitoringActive(ctx)) continue;
    Ref<ol::OutlookItem> item = arrival.item;
    if (!item) {
      try {
        item = ctx.application->Session()->GetItemFromID(arrival.entryID, arrival.storeID);
      } catch (const std::exception&) {
        continue;  // gone meanwhile: deleted or moved away by the user
      }
    }
    Ref<ol::MailItem> mail = asMail(item);
    if (mail) ProcessArrivedMail(ctx, mail);
  }
  m.draining = false;
  // When a dialog holds the flag, no arrival's end drains the queue: a timer looks again.
  if (!m.arrivals.empty() && !ctx.platform.eventLoop.timerPending(kArrivalTimer))
    ctx.platform.eventLoop.startTimer(kArrivalTimer, std::chrono::seconds(1),
                                      [&ctx] { ProcessQueuedArrivals(ctx); });
}

}  // namespace qb
