#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "host/AddinContext.h"
#include "host/ComAddIn.h"
#include "linux/common/WrittenDigests.h"
#include "linux/console/AnswerPolicy.h"
#include "linux/console/ConsoleAnswers.h"
#include "linux/desktop/CupsPrinters.h"
#include "linux/desktop/EnvironmentLocale.h"
#include "linux/desktop/GLibEventLoop.h"
#include "linux/desktop/GioShell.h"
#include "linux/desktop/HostKeyState.h"
#include "linux/desktop/IconvCodePage.h"
#include "linux/desktop/MemoryClipboard.h"
#include "linux/desktop/OpenSslDigest.h"
#include "linux/desktop/XdgKnownFolders.h"
#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/MaildirWindows.h"
#include "linux/maildir/SafeOutlookImpl.h"
#include "linux/maildir/StoreRunLock.h"
#include "linux/registry/SqliteRegistry.h"

namespace qb::app {

struct HostOptions {
  std::optional<std::string> store;  // a Maildir++ root to use as the profile's only store
  std::optional<std::string> lang;   // "de" or "en": the host's interface language
  console::AnswerPolicy answer = console::AnswerPolicy::Default;
  // Set for a command that changes the stores: the host holds their run lock from before it
  // opens them until it is gone, waiting this long for another process's run to end.
  std::optional<std::chrono::seconds> runLockPatience;
};

// Plays Outlook's part for one run: loads the profile, creates the application, loads the add-in
// and connects it as Outlook does, and opens one explorer on the Inbox. stop() closes that
// window as a user would, so the add-in winds down, and shuts the add-in down.
class HostProgram {
 public:
  HostProgram(const HostOptions& options, std::ostream& err);
  ~HostProgram();

  void start();
  // False when the add-in kept the main window open; the host then ends the session anyway.
  bool stop();

  maildir::MaildirApplication& application() { return *application_; }
  ComAddIn& addin() { return *addin_; }
  const Ref<ol::Explorer>& explorer() const { return explorer_; }
  maildir::MaildirWindows& windows() { return *windows_; }
  desktop::HostKeyState& keys() { return keys_; }
  maildir::MaildirSafeComponents& components() { return *components_; }
  Registry& registry() { return registry_; }
  Shell& shell() { return shell_; }
  // How many errors the add-in has reported (each printed on stderr) since it was loaded.
  long errorReports() const { return *errorReports_; }

 private:
  maildir::Profile loadProfile(const HostOptions& options);
  void lockStores(const maildir::Profile& profile, std::chrono::seconds patience);

  std::ostream& err_;
  std::unique_ptr<maildir::StoreRunLock> runLock_;  // let go only after everything else
  registry::SqliteRegistry registry_;
  desktop::EnvironmentLocale locale_;
  desktop::XdgKnownFolders folders_;
  desktop::HostKeyState keys_;
  console::ConsoleAnswers ui_;
  desktop::GioShell shell_;
  linux_::WrittenDigests writtenDigests_;  // filled by the session, read by digest_
  desktop::OpenSslDigest digest_{&writtenDigests_};
  desktop::GLibEventLoop eventLoop_;
  desktop::IconvCodePage codePage_;
  desktop::CupsPrinters printers_;
  desktop::MemoryClipboard clipboard_;
  Ref<maildir::MaildirApplication> application_;
  std::unique_ptr<maildir::MaildirWindows> windows_;
  std::unique_ptr<maildir::MaildirSafeComponents> components_;
  std::unique_ptr<PlatformServices> services_;
  std::unique_ptr<ComAddIn> addin_;
  Ref<ol::Explorer> explorer_;
  bool connected_ = false;
  std::shared_ptr<long> errorReports_ = std::make_shared<long>(0);
};

}  // namespace qb::app
