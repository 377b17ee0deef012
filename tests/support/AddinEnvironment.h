#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/ScriptedAnswers.h"
#include "host/AddinContext.h"
#include "linux/desktop/GLibEventLoop.h"
#include "linux/desktop/GioShell.h"
#include "linux/desktop/HostKeyState.h"
#include "linux/desktop/IconvCodePage.h"
#include "linux/desktop/OpenSslDigest.h"
#include "linux/desktop/XdgKnownFolders.h"
#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/SafeOutlookImpl.h"
#include "linux/maildir/Session.h"
#include "linux/registry/SqliteRegistry.h"
#include "support/TempDir.h"

namespace qb::test {

// No host windows: the add-in code under test never looks for one.
class NoHostWindows : public HostWindows {
 public:
  std::vector<TopWindow> topWindows() override { return {}; }
  bool hookClose(long, CloseHook) override { return false; }
  void unhookClose() override {}
  long hookedWindow() const override { return 0; }
};

// Records what the add-in reports instead of showing it; a report ends the procedure.
class RecordingReporter : public ErrorReporter {
 public:
  bool ErrHandler(const std::string& source, const std::string& description, long, long) override {
    reports.push_back(source + ": " + description);
    return true;
  }
  void ShowAboutInfo(const std::string&) override {}
  std::vector<std::string> reports;
};

// The add-in's whole environment in a temporary folder: a real SQLite registry (with the
// machine-wide values of machine.reg, written by the test before the first use), a Maildir++
// store opened as the host's session, the XDG folders pointing into the folder, the real code
// page, digest and event loop, and scripted answers as the user interface.
class AddinEnvironment : public ::testing::Test {
 protected:
  AddinEnvironment() {
    std::filesystem::create_directories(dir / "Documents");
    std::filesystem::create_directories(mailRoot() / "cur");
    setenv("XDG_DOCUMENTS_DIR", (dir / "Documents").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
  }

  std::filesystem::path mailRoot() const { return dir / "Mail"; }

  // Opens the session and the context; call after the test has written its fixtures.
  AddinContext& start(const std::string& language = "English") {
    maildir::Profile profile;
    profile.name = "test profile";
    profile.languageId = language == "German" ? 1031 : 1033;
    maildir::StoreConfig store;
    store.name = "Personal Folders";
    store.path = mailRoot();
    profile.stores.push_back(store);
    session = maildir::Session::open(profile);
    application = std::make_shared<maildir::MaildirApplication>(session);
    components = std::make_unique<maildir::MaildirSafeComponents>(session);
    registry = std::make_unique<registry::SqliteRegistry>(dir / "registry.db", dir / "machine.reg");
    services = std::make_unique<PlatformServices>(PlatformServices{
        *registry, locale, knownFolders, keys, windows, *components, answers,
        [this] { return reporter; }, "1.0.0.0", shell, digest, eventLoop, codePage});
    ctx = std::make_unique<AddinContext>(*services);
    ctx->state.language = language;
    ctx->application = application;
    ctx->errorReporter = reporter;
    return *ctx;
  }

  // Delivers an RFC 5322 message into a folder of the store, named as Maildir++ names it
  // ("" the Inbox, ".Sent Items", ".INBOX.Sub"), and gives it back as the host's mail item.
  // The file's mtime is the mail's received time (default 9 March 2009, 12:00 UTC).
  Ref<ol::MailItem> deliver(const std::string& bytes, const std::string& maildirName = "",
                            std::time_t received = 1236600000) {
    std::filesystem::path base = maildirName.empty() ? mailRoot() : mailRoot() / maildirName;
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(base / sub);
    const std::string name = "msg" + std::to_string(++delivered_) + ".host:2,S";
    writeFile(base / "cur" / name, bytes);
    std::filesystem::last_write_time(
        base / "cur" / name,
        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(received)));
    Ref<ol::Folder> target = maildirName.empty() ? session->GetDefaultFolder(ol::olFolderInbox)
                                                 : session->GetFolderFromID(maildirName, "");
    Ref<ol::Items> items = target->Items();
    for (long i = items->Count(); i >= 1; --i) {
      auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
      if (mail && mail->Subject() == subjectOf(bytes)) return mail;
    }
    throw std::runtime_error("delivered message not found");
  }

  TempDir dir;
  FixedLocale locale = FixedLocale::english();
  desktop::XdgKnownFolders knownFolders;
  desktop::HostKeyState keys;
  NoHostWindows windows;
  forms::ScriptedAnswers answers;
  desktop::IconvCodePage codePage;
  desktop::GioShell shell;
  desktop::OpenSslDigest digest;
  desktop::GLibEventLoop eventLoop;
  std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
  Ref<maildir::Session> session;
  Ref<maildir::MaildirApplication> application;
  std::unique_ptr<maildir::MaildirSafeComponents> components;
  std::unique_ptr<registry::SqliteRegistry> registry;
  std::unique_ptr<PlatformServices> services;
  std::unique_ptr<AddinContext> ctx;

 private:
  static std::string subjectOf(const std::string& bytes) {
    auto at = bytes.find("Subject: ");
    if (at == std::string::npos) return "";
    auto end = bytes.find_first_of("\r\n", at);
    return bytes.substr(at + 9, end - at - 9);
  }
  int delivered_ = 0;
};

}  // namespace qb::test
