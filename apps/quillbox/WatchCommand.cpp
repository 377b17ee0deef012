/*
 * Runs the host without windows until SIGTERM or SIGINT. StopSignals turns the signals into a
 * flag, WatchLock keeps a second watcher off the same profile, and the monitoring callbacks log
 * one line per processed mail and per lost folder. The main loop dispatches GLib events inside a
 * DeferredSync batch and checks the flag after each turn. Objects are built in the order signals,
 * lock, host, so the host is stopped and destroyed while the lock is still held.
 */
#include "WatchCommand.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "host/platform/Error.h"
#include "linux/common/DeferredSync.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/Session.h"
#include "linux/maildir/Store.h"
#include "monitor/FolderWatchers.h"
#include "monitor/Monitoring.h"

namespace qb::app {
namespace {

namespace fs = std::filesystem;

// "watch.lock" in the profile's data folder, held (flock) for as long as the watcher runs: the
// kernel lets go when the process ends, however it ends. It names the holder's process id.
class WatchLock {
 public:
  WatchLock() {
    const fs::path dir = maildir::defaultStorePath().parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / "watch.lock";
    // O_NOFOLLOW refuses a symbolic link at the lock path. O_CLOEXEC keeps started programs from
    // inheriting the descriptor, and with it the lock.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throw UsageError("cannot open " + file.string() + ": " + g_strerror(errno));
    // LOCK_NB makes a held lock fail at once instead of waiting for the other watcher to end.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      char holder[32] = {};
      // At most 31 bytes are read, leaving the closing zero of holder. An empty or unreadable file
      // gives no process id in the message.
      ssize_t n = ::pread(fd_, holder, sizeof holder - 1, 0);
      std::string pid = n > 0 ? std::string(holder, static_cast<std::size_t>(n)) : "";
      while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
      ::close(fd_);
      throw UsageError("another quillbox watch already runs on this profile" +
                       (pid.empty() ? std::string() : " (process " + pid + ")") +
                       "; stop it first (" + file.string() + ")");
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first keeps a shorter id from leaving digits of an older one: "789\n" written
    // over "123456\n" would read "789\n56\n". A failed write is ignored, and the lock holds
    // without the id.
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
  }
  ~WatchLock() { ::close(fd_); }
  WatchLock(const WatchLock&) = delete;
  WatchLock& operator=(const WatchLock&) = delete;

 private:
  int fd_ = -1;
};

// SIGTERM and SIGINT, taken from the moment the watcher starts: they end the main loop instead
// of the process, so the wind-down runs.
class StopSignals {
 public:
  StopSignals() {
    for (int signal : {SIGTERM, SIGINT})
      sources_[count_++] = g_unix_signal_add(signal, onSignal, this);
  }
  ~StopSignals() {
    for (int i = 0; i < count_; ++i) g_source_remove(sources_[i]);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool stopped() const { return stopped_; }

 private:
  static gboolean onSignal(gpointer self) {
    static_cast<StopSignals*>(self)->stopped_ = true;
    // The source stays, so a second signal is taken by it again instead of ending the process.
    return G_SOURCE_CONTINUE;
  }
  guint sources_[2] = {};
  int count_ = 0;
  bool stopped_ = false;
};

std::string folderOf(const Ref<ol::MailItem>& mail) {
  try {
    return mail->Parent()->FolderPath();
  } catch (const std::exception&) {
    // A mail whose folder cannot be read still gets its log line.
    return "?";
  }
}

template <typename Read>
std::string orEmpty(Read read) {
  try {
    return read();
  } catch (const std::exception&) {
    return "";
  }
}

void logProcessed(std::ostream& err, bool verbose, const Ref<ol::MailItem>& mail,
                  const SwapOutOutcome& outcome) {
  const std::string subject = orEmpty([&] { return mail->Subject(); });
  const std::string sender = orEmpty([&] { return mail->SenderEmailAddress(); });
  std::string errors = outcome.errors;
  // One line per mail: the error text's own lines are joined.
  std::string joined;
  for (char c : errors) {
    if (c == '\r') continue;
    if (c == '\n')
      joined += "; ";
    else
      joined += c;
  }
  // Example: "disk full\r\nretry later\n" becomes "disk full; retry later; " and then loses the
  // trailing separator.
  while (joined.size() >= 2 && joined.compare(joined.size() - 2, 2, "; ") == 0)
    joined.resize(joined.size() - 2);
  errors = joined;
  err << "quillbox: " << (errors.empty() ? "processed" : "could not process") << " \"" << subject
      << "\" from " << (sender.empty() ? "(unknown sender)" : sender) << " in " << folderOf(mail);
  if (errors.empty())
    err << (outcome.changed ? ": attachments handled" : ": nothing to do");
  else
    err << ": " << errors;
  if (verbose) err << " [entry " << orEmpty([&] { return mail->EntryID(); }) << "]";
  err << "\n" << std::flush;
}

}  // namespace

int RunWatchCommand(const CommandLine& line, const HostOptions& options, std::ostream& err) {
  const bool verbose = line.has("--verbose");
  StopSignals signals;
  WatchLock lock;
  HostProgram host(options, err);
  AddinContext& ctx = host.addin().context();
  if (!ctx.settings.getBool("Options", "OptionsCheckBoxWatchInBox"))
    throw UsageError(
        "folder monitoring is switched off; switch it on with\n"
        "  quillbox settings set Options OptionsCheckBoxWatchInBox True");
  // Each mail is processed within a batch (group commit, linux/common/DeferredSync.h) and made
  // to last before it is reported: a failing sync is this mail's error.
  monitoring(ctx).processed = [&err, verbose](const Ref<ol::MailItem>& mail,
                                              const SwapOutOutcome& outcome) {
    // The outcome is copied so that a failed sync can be added to this mail's errors; the mail is
    // then logged as "could not process".
    SwapOutOutcome lasting = outcome;
    try {
      linux_::syncDeferred();
    } catch (const PlatformError& error) {
      lasting.errors += error.what();
    }
    logProcessed(err, verbose, mail, lasting);
  };
  for (const Ref<maildir::Store>& store : host.application().session()->stores())
    store->onFolderLost([&err, name = store->name()](const std::string& folder) {
      err << "quillbox: the watched folder \"" << (folder.empty() ? "Inbox" : folder) << "\" of \""
          << name
          << "\" is gone (deleted, renamed or unreadable); the other folders are watched on\n"
          << std::flush;
    });
  host.start();
  const std::size_t folders = WatchedFolderCount(ctx);
  // Zero means no folder could be watched. The host is stopped before the usage error so that its
  // wind-down still runs.
  if (folders == 0) {
    host.stop();
    throw UsageError(
        "no folder is monitored (Options WatchedFolders names none that could be found)");
  }
  err << "quillbox: watching " << folders << (folders == 1 ? " folder" : " folders")
      << " for new mail\n"
      << std::flush;
  while (!signals.stopped()) {
    linux_::DeferredSync batch;
    // This call blocks until at least one event is dispatched. A stop signal is such an event, so
    // the flag is seen right after it.
    g_main_context_iteration(nullptr, TRUE);
    try {
      batch.finish();
    } catch (const PlatformError& error) {
      // A failed batch sync is logged, and the watcher keeps running.
      err << "quillbox: " << error.what() << "\n" << std::flush;
    }
  }
  if (verbose) err << "quillbox: stopping\n";
  host.stop();
  if (verbose) err << "quillbox: stopped\n" << std::flush;
  return kExitOk;
}

}  // namespace qb::app
