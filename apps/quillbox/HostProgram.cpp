/*
 * Builds the host in a fixed order. First the profile (with --store and --lang), then the optional
 * store run lock and the Maildir session. Next come the application, windows, safe components and
 * the services bundle, and last the add-in. start() connects the add-in and opens an Inbox
 * explorer. stop() closes that window and shuts the add-in down, and the destructor calls stop()
 * if it is still connected. Every error log the services create shares one counter, which
 * errorReports() reads.
 */
#include "HostProgram.h"

#include <filesystem>
#include <ostream>

#include "CommandLine.h"
#include "host/ErrorLog.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/Session.h"

#ifndef QUILLBOX_VERSION
// The build may define the version; otherwise this one is reported.
#define QUILLBOX_VERSION "0.0.0"
#endif

namespace qb::app {
namespace {

namespace fs = std::filesystem;

// The error log, counting what it reports: a command that printed an error must not end as a
// success.
class CountedErrorLog : public ErrorLog {
 public:
  CountedErrorLog(KnownFolders& folders, forms::UserInterface& ui, std::ostream& err,
                  std::shared_ptr<long> count)
      : ErrorLog(folders, ui, err, QUILLBOX_VERSION), count_(std::move(count)) {}

  bool ErrHandler(const std::string& source, const std::string& description, long number,
                  long line) override {
    // Every call is counted before the base log prints it, whatever the base handler returns.
    ++*count_;
    return ErrorLog::ErrHandler(source, description, number, line);
  }

 private:
  // Shared, so every log the services create and the HostProgram all add to and read one counter.
  std::shared_ptr<long> count_;
};

}  // namespace

HostProgram::HostProgram(const HostOptions& options, std::ostream& err)
    : err_(err), locale_(desktop::EnvironmentLocale::fromEnvironment()), ui_(err, options.answer) {
  // The profile comes first because the lock needs its store paths.
  maildir::Profile profile = loadProfile(options);
  // Before the stores are opened: what they read at opening must not change under the run.
  if (options.runLockPatience) lockStores(profile, *options.runLockPatience);
  Ref<maildir::Session> session = maildir::Session::open(std::move(profile));
  // The session records the digests it writes into writtenDigests_, which digest_ was built to
  // read.
  session->keepWrittenDigests(&writtenDigests_);
  application_ = std::make_shared<maildir::MaildirApplication>(std::move(session));
  application_->useClipboard(clipboard_);
  windows_ = std::make_unique<maildir::MaildirWindows>(application_->Explorers());
  components_ = std::make_unique<maildir::MaildirSafeComponents>(application_->session());
  services_ = std::unique_ptr<PlatformServices>(new PlatformServices{
      registry_, locale_, folders_, keys_, *windows_, *components_, ui_,
      [this]() -> Ref<ErrorReporter> {
        // Each request gets a new log, and each log adds to the same errorReports_.
        return std::make_shared<CountedErrorLog>(folders_, ui_, err_, errorReports_);
      },
      QUILLBOX_VERSION, shell_, digest_, eventLoop_, codePage_, printers_, clipboard_});
  addin_ = std::make_unique<ComAddIn>(*services_);
}

HostProgram::~HostProgram() {
  if (connected_) stop();
}

maildir::Profile HostProgram::loadProfile(const HostOptions& options) {
  maildir::Profile profile = maildir::loadProfile(maildir::profileFile());
  if (options.store) {
    const fs::path root = fs::absolute(*options.store);
    // Only an existing Maildir++ root: never turn an arbitrary folder into one.
    if (!fs::is_directory(root / "cur")) {
      throw UsageError("not a Maildir++ folder (it has no cur/): " + root.string());
    }
    maildir::StoreConfig store;
    store.name = root.filename().string();
    store.path = root;
    // The given store replaces every store the profile file listed.
    profile.stores = {store};
  }
  // "de" maps to 1031 and any other value to 1033; the parser lets only "de" and "en" through.
  if (options.lang) profile.languageId = *options.lang == "de" ? 1031 : 1033;
  return profile;
}

void HostProgram::lockStores(const maildir::Profile& profile, std::chrono::seconds patience) {
  std::vector<fs::path> roots;
  for (const maildir::StoreConfig& store : profile.stores) {
    // A new profile's store is created when it opens; its folder must hold the lock before.
    std::error_code ec;
    // A failure to create the folder is ignored; the path is still added to the roots to lock.
    fs::create_directories(store.path, ec);
    roots.push_back(store.path);
  }
  // The callback prints a waiting note for each store root whose lock is held by another run.
  runLock_ = std::make_unique<maildir::StoreRunLock>(roots, patience, [this](const fs::path& root) {
    err_ << "quillbox: waiting for another Quillbox run on this store (" << root.string() << ")…\n"
         << std::flush;
  });
}

void HostProgram::start() {
  addin_->OnConnection(application_);
  addin_->OnStartupComplete();
  // This is set right after the add-in is connected, so if opening the explorer throws, the
  // destructor still shuts the add-in down.
  connected_ = true;
  explorer_ = application_->Explorers()->Add(
      application_->Session()->GetDefaultFolder(6 /* olFolderInbox */));
  explorer_->Activate();
}

bool HostProgram::stop() {
  bool closed = true;
  // A handle of 0 means the window is already gone, so there is nothing to close.
  if (explorer_ && windows_->handleOf(explorer_) != 0) {
    closed = windows_->requestClose(explorer_);
    if (!closed) {
      err_ << "quillbox: the main window was kept open; ending the session\n";
      // The add-in refused the close, so the session is ended by force. stop() still answers
      // false.
      windows_->endSession();
    }
  }
  explorer_.reset();
  // connected_ is cleared, so a second stop() or the destructor does not shut the add-in down
  // twice.
  if (connected_) {
    addin_->OnBeginShutdown();
    addin_->OnDisconnection();
    connected_ = false;
  }
  return closed;
}

}  // namespace qb::app
