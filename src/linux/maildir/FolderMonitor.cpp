/*
 * Watches new/ and cur/ of one folder with two GIO directory monitors that share one handler, and
 * turns their events into calls of arrived_ with a completed message's path or of lost_ when a
 * watched directory goes away or is unmounted. Files created under their final name wait in
 * writing_ until a changes-done hint, while linked-in, moved-in and renamed files are reported at
 * once. If either monitor cannot be created, watching_ becomes false.
 */
#include "linux/maildir/FolderMonitor.h"

#include <sys/stat.h>

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(GFile* file) {
  if (!file) return {};
  linux_::GCharPtr path(g_file_get_path(file));
  return path ? fs::path(path.get()) : fs::path();
}

// A name that a delivery agent linked into place (tmp/ to new/ by link and unlink) is complete
// when it appears; a file created under its final name is complete when it is closed.
bool isLinkedIn(const fs::path& path) {
  struct stat st {};
  // lstat does not follow symbolic links, and a link count above 1 means another name still points
  // at the file, such as its tmp/ name before the unlink.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

}  // namespace

FolderMonitor::FolderMonitor(const fs::path& folderDir, Arrived arrived, std::function<void()> lost)
    : arrived_(std::move(arrived)), lost_(std::move(lost)), folderDir_(folderDir) {
  start(new_, folderDir / "new");
  start(cur_, folderDir / "cur");
}

FolderMonitor::~FolderMonitor() {
  for (Watch* watch : {&new_, &cur_}) {
    if (!watch->monitor) continue;
    g_signal_handler_disconnect(watch->monitor.get(), watch->handler);
    g_file_monitor_cancel(watch->monitor.get());
  }
}

void FolderMonitor::start(Watch& watch, const fs::path& dir) {
  // A directory that does not exist yet is watched for its creation: watching creates nothing.
  auto file = linux_::GObjectRef<GFile>::adopt(g_file_new_for_path(dir.c_str()));
  linux_::GErrorPtr error;
  // Set before connecting, because the callback receives only the Watch and reaches the monitor
  // through it.
  watch.owner = this;
  watch.monitor = linux_::GObjectRef<GFileMonitor>::adopt(
      g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, error.out()));
  if (!watch.monitor) {
    // A failure marks the whole monitor as not watching, even when the other directory's watch
    // runs; the GError is discarded.
    watching_ = false;
    return;
  }
  watch.handler = g_signal_connect(watch.monitor.get(), "changed", G_CALLBACK(onChanged), &watch);
}

bool FolderMonitor::isWatchedDirectory(const fs::path& path) const {
  return path == folderDir_ / "new" || path == folderDir_ / "cur";
}

void FolderMonitor::onChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event,
                              gpointer data) {
  static_cast<Watch*>(data)->owner->changed(file, other, event);
}

void FolderMonitor::changed(GFile* file, GFile* other, GFileMonitorEvent event) {
  fs::path path = pathOf(file);
  switch (event) {
    case G_FILE_MONITOR_EVENT_CREATED:
      if (isLinkedIn(path))
        arrived_(path);
      else
        writing_.insert(path.native());
      break;
    case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
      // Only files entered at CREATED are reported on the hint, so edits to files already present
      // report nothing.
      if (writing_.erase(path.native())) arrived_(path);
      break;
    case G_FILE_MONITOR_EVENT_MOVED_IN:
      arrived_(path);
      break;
    case G_FILE_MONITOR_EVENT_RENAMED:
      writing_.erase(path.native());
      // `file` is the old name and `other` the new one; the message is reported under its new
      // name.
      arrived_(pathOf(other));
      break;
    case G_FILE_MONITOR_EVENT_DELETED:
    case G_FILE_MONITOR_EVENT_MOVED_OUT:
      writing_.erase(path.native());
      // A deleted or moved-out message is only forgotten; lost_ fires only when new/ or cur/
      // itself goes.
      if (isWatchedDirectory(path)) lost_();
      break;
    case G_FILE_MONITOR_EVENT_UNMOUNTED:
      lost_();
      break;
    default:
      break;
  }
}

}  // namespace qb::maildir
