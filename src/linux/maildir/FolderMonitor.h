#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "linux/common/GLibHandles.h"

namespace qb::maildir {

// Watches one Maildir folder's new/ and cur/ through GIO (inotify on Linux) on the thread's
// default main context, and reports each message file that was completed there: renamed or moved
// in (a delivery agent's tmp/ to new/, a sync program's or mail reader's move), or created and
// closed after writing (cp into new/). What the file is (new, a flag change, our own write) the
// listener decides; the monitor reports names only. A file still being written is reported when
// it is closed, never before, so that nobody parses half a mail. When a directory cannot be
// watched (a file system without inotify, a directory gone) `lost` is called, and the listener
// rescans the folder.
class FolderMonitor {
 public:
  using Arrived = std::function<void(const std::filesystem::path&)>;
  FolderMonitor(const std::filesystem::path& folderDir, Arrived arrived,
                std::function<void()> lost);
  ~FolderMonitor();
  FolderMonitor(const FolderMonitor&) = delete;
  FolderMonitor& operator=(const FolderMonitor&) = delete;

  // False when a directory could not be watched at all; the folder is then only rescanned.
  bool watching() const { return watching_; }

 private:
  struct Watch {
    FolderMonitor* owner = nullptr;
    linux_::GObjectRef<GFileMonitor> monitor;
    gulong handler = 0;
  };
  static void onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                        gpointer data);
  void changed(GFile* file, GFile* other, GFileMonitorEvent event);
  void start(Watch& watch, const std::filesystem::path& dir);
  bool isWatchedDirectory(const std::filesystem::path& path) const;

  Arrived arrived_;
  std::function<void()> lost_;
  std::filesystem::path folderDir_;
  Watch new_, cur_;
  std::set<std::string> writing_;  // created and not closed yet
  bool watching_ = true;
};

}  // namespace qb::maildir
