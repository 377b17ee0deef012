/*
 * Keeps one Monitoring object per context, made on first use, holding the folder watchers, the
 * Deleted Items watchers and the queued arrivals. WatchFolders resolves the configured folder
 * paths and adds a clsFolderWrap over each folder's Items; WatchDeletedItemsFolders adds a
 * clsDeletedItemsWrap for every Deleted Items folder directly below a store. The Stop functions
 * clear these lists, and DelayTime and Delay give the configured wait.
 */
#include "monitor/FolderWatchers.h"

#include "engine/FolderTests.h"
#include "engine/ItemTests.h"
#include "forms/MessageBox.h"
#include "host/IgnoringErrors.h"
#include "host/Messages.h"
#include "monitor/Monitoring.h"

namespace qb {

using forms::vbExclamation;

namespace {

std::vector<std::string> splitPaths(const std::string& text) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  // The loop also runs when start equals the size, so "a;;b" gives "a", "", "b" and a trailing ';'
  // adds one empty piece.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    paths.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return paths;
}

void reportMissingFolder(AddinContext& ctx, const std::string& path) {
  std::string prompt =
      ctx.state.german()
          ? "Der folgende Ordner wurde nicht gefunden:\r\n" + path +
                "\r\nBitte prüfen Sie, ob er noch vorhanden ist und ändern Sie bei\r\n"
                "Bedarf die Einstellungen zur Ordnerüberwachung."
          : "The following folder was not found:\r\n" + path +
                "\r\nPlease check if the folder still exists and change\r\n"
                "the monitor folder settings if needed.";
  MsgBox(ctx, prompt, vbExclamation, "Quillbox");
}

}  // namespace

Monitoring& monitoring(AddinContext& ctx) {
  if (!ctx.monitoring) ctx.monitoring = std::make_unique<Monitoring>(ctx.platform.eventLoop);
  return static_cast<Monitoring&>(*ctx.monitoring);
}

void WatchFolders(AddinContext& ctx) {
  if (!ctx.settings.getBool("Options", "OptionsCheckBoxWatchInBox")) return;
  std::optional<std::string> listed = ctx.settings.find("Options", "WatchedFolders");
  std::vector<std::string> paths;
  // A missing key means the default Inbox; a key that is present but empty means no folder is
  // watched.
  if (!listed) {
    IgnoringErrors([&] {
      paths.push_back(
          ctx.application->Session()->GetDefaultFolder(ol::olFolderInbox)->FolderPath());
    });
  } else if (!listed->empty()) {
    paths = splitPaths(*listed);
  }
  for (const std::string& path : paths) {
    Ref<ol::Folder> folder;
    // An empty piece skips the lookup and is reported like a folder that was not found.
    if (!path.empty()) IgnoringErrors([&] { folder = GetFolderFromFolderPath(ctx, path); });
    if (!folder) {
      reportMissingFolder(ctx, path);
      continue;
    }
    IgnoringErrors([&] { AddFolder(ctx, folder); });
  }
}

void AddFolder(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  monitoring(ctx).folders.push_back(std::make_unique<clsFolderWrap>(ctx, folder->Items()));
}

void StopWatchingFolders(AddinContext& ctx) {
  Monitoring& m = monitoring(ctx);
  m.folders.clear();
  m.arrivals.clear();
  ctx.platform.eventLoop.killTimer(kArrivalTimer);
}

void WatchDeletedItemsFolders(AddinContext& ctx) {
  Monitoring& m = monitoring(ctx);
  // A non-empty list means watching has already started, so a second call adds nothing; without an
  // application there is nothing to scan.
  if (!m.deletedItems.empty() || !ctx.application) return;
  Ref<ol::Folders> tops;
  IgnoringErrors([&] { tops = ctx.application->Session()->Folders(); });
  if (!tops) return;
  long count = 0;
  IgnoringErrors([&] { count = tops->Count(); });
  // The collections count from 1; each store and each sub-folder runs in its own IgnoringErrors
  // block, so one that fails is skipped while the loop goes on.
  for (long i = 1; i <= count; ++i) {
    IgnoringErrors([&] {
      Ref<ol::Folder> top = tops->Item(i);
      if (!top || top->EntryID().empty()) return;
      // CheckSubFolders: the direct sub-folders that are Deleted Items folders.
      Ref<ol::Folders> subs = top->Folders();
      long subCount = subs->Count();
      for (long j = 1; j <= subCount; ++j) {
        IgnoringErrors([&] {
          Ref<ol::Folder> sub = subs->Item(j);
          if (IsDeletedItemsFolder(ctx, sub))
            m.deletedItems.push_back(std::make_unique<clsDeletedItemsWrap>(ctx, sub->Items()));
        });
      }
    });
  }
}

void StopWatchingDeletedItemsFolders(AddinContext& ctx) {
  monitoring(ctx).deletedItems.clear();
}

std::chrono::seconds DelayTime(AddinContext& ctx) {
  if (!ctx.settings.getBool("Options", "CheckBoxDelayProcess")) return std::chrono::seconds(0);
  std::string text = ctx.settings.get("Options", "TextBoxDelay");
  long seconds = 0;
  try {
    std::size_t used = 0;
    // std::stol skips leading blanks and reads the leading digits; used must cover the whole text,
    // so "5" gives 5 while "5s" or "" end as 0. The range check then turns 0, negatives and values
    // above 60 into 2, e.g. "90" waits 2 seconds.
    seconds = std::stol(text, &used);
    if (used != text.size()) seconds = 0;
  } catch (const std::exception&) {
    seconds = 0;
  }
  if (seconds < 1 || seconds > 60) seconds = 2;
  return std::chrono::seconds(seconds);
}

void Delay(AddinContext& ctx) {
  std::chrono::seconds wait = DelayTime(ctx);
  if (wait.count() > 0) ctx.platform.eventLoop.sleep(wait);
}

std::size_t WatchedFolderCount(AddinContext& ctx) {
  return monitoring(ctx).folders.size();
}

std::size_t WatchedDeletedItemsFolderCount(AddinContext& ctx) {
  return monitoring(ctx).deletedItems.size();
}

}  // namespace qb
