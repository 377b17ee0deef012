#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/ScriptedAnswers.h"
#include "host/AddinContext.h"
#include "host/ComAddIn.h"
#include "host/platform/Locale.h"
#include "linux/desktop/GLibEventLoop.h"
#include "linux/desktop/GioShell.h"
#include "linux/desktop/HostKeyState.h"
#include "linux/desktop/OpenSslDigest.h"
#include "linux/desktop/XdgKnownFolders.h"
#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/SafeOutlookImpl.h"
#include "linux/maildir/Session.h"
#include "linux/registry/SqliteRegistry.h"
#include "support/TempDir.h"

namespace qb::test {

// Sets an environment variable for the life of the object, restoring the old value after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The real shell for file operations; what it would open on the desktop is recorded instead,
// as no desktop runs here. A hook lets a test play the host's part for a type (the host shows
// an opened vCard as a contact window).
class RecordingShell : public Shell {
 public:
  std::vector<std::string> opened;
  std::function<bool(const std::string&)> onOpen;  // true: the host handled it

  void open(const std::string& path) override {
    opened.push_back(path);
    if (onOpen) onOpen(path);
  }
  void copyFile(const std::string& from, const std::string& to) override {
    real_.copyFile(from, to);
  }
  void moveFolderContents(const std::string& from, const std::string& to) override {
    real_.moveFolderContents(from, to);
  }
  void moveToTrash(const std::string& path) override { real_.moveToTrash(path); }
  void deleteFile(const std::string& path) override { real_.deleteFile(path); }
  bool fileExists(const std::string& path) override { return real_.fileExists(path); }
  void setFileTimes(const std::string& path, int which,
                    std::chrono::system_clock::time_point when) override {
    real_.setFileTimes(path, which, when);
  }
  std::string shortPath(const std::string& path) override { return real_.shortPath(path); }

 private:
  desktop::GioShell real_;
};

// The host's top-level windows as the Maildir host shows them: one main window per explorer,
// captioned as the explorer. A test asks to close the hooked one as the user would.
class ExplorerWindows : public HostWindows {
 public:
  explicit ExplorerWindows(Ref<ol::Application> application)
      : application_(std::move(application)) {}
  std::vector<TopWindow> topWindows() override {
    std::vector<TopWindow> out;
    Ref<ol::Explorers> explorers = application_->Explorers();
    for (long i = 1; i <= explorers->Count(); ++i)
      out.push_back({i, "rctrl_renwnd32", explorers->Item(i)->Caption()});
    return out;
  }
  bool hookClose(long handle, CloseHook hook) override {
    if (handle < 1 || handle > application_->Explorers()->Count()) return false;
    hooked_ = handle;
    hook_ = std::move(hook);
    return true;
  }
  void unhookClose() override {
    hooked_ = 0;
    hook_ = {};
  }
  long hookedWindow() const override { return hooked_; }
  // The user closes the hooked window: true when it may close.
  bool requestClose() { return !hook_.queryClose || hook_.queryClose(); }

 private:
  Ref<ol::Application> application_;
  long hooked_ = 0;
  CloseHook hook_;
};

struct EnvironmentOptions {
  int languageId = 1033;
  std::string version = "14.0";
};

// A whole add-in installation in a temporary folder: HOME and the XDG folders point into it,
// the registry is a real SQLite file, the mail store a real Maildir, the user interface a
// script. connect() does what the host does at start; attach() only hands the add-in the host
// application, for tests of single procedures.
class AddinEnvironment {
 public:
  explicit AddinEnvironment(EnvironmentOptions options = {})
      : options_(std::move(options)),
        home_("HOME", dir.path().string()),
        config_("XDG_CONFIG_HOME", (dir / ".config").string()),
        data_("XDG_DATA_HOME", (dir / ".local/share").string()),
        documents_("XDG_DOCUMENTS_DIR", (dir / "Documents").string()),
        registry(dir / "registry.db", writeMachineReg()),
        application(
            std::make_shared<maildir::MaildirApplication>(maildir::Session::open(profile()))),
        windows(application),
        components(application->session()),
        services{registry, locale,     folders, keys,
                 windows,  components, ui,      [] { return Ref<ErrorReporter>(); },
                 "1.0.0",  shell,      digest,  eventLoop},
        addin(services) {
    std::filesystem::create_directories(dir / "Documents");
  }

  void connect() {
    addin.OnConnection(application);
    addin.OnStartupComplete();
  }
  void attach() {
    ctx().application = application;
    ctx().state.hostMajorVersion = std::atoi(options_.version.c_str());
    ctx().state.language = options_.languageId == 1031 ? "German" : "English";
  }
  Ref<ol::Explorer> openExplorer(int defaultFolder = ol::olFolderInbox) {
    return application->Explorers()->Add(application->Session()->GetDefaultFolder(defaultFolder));
  }
  AddinContext& ctx() { return addin.context(); }
  maildir::Session& session() { return *application->session(); }
  std::filesystem::path storeRoot() const { return dir / "Mail"; }

  TempDir dir;

 private:
  EnvironmentOptions options_;
  ScopedEnv home_, config_, data_, documents_;

  // The installer's machine-wide values: the installed version and the program folder.
  std::filesystem::path writeMachineReg() {
    std::filesystem::create_directories(dir / "program");
    writeFile(dir / "machine.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Quillbox\\Settings]\r\n"
              "\"UpdateVersion\"=\"1.0.0\"\r\n\"InstallPath\"=\"" +
                  (dir / "program").string() + "/\"\r\n");
    return dir / "machine.reg";
  }
  maildir::Profile profile() const {
    maildir::Profile profile;
    profile.name = "Test";
    profile.languageId = options_.languageId;
    profile.version = options_.version;
    profile.userName = "Erika Mustermann";
    maildir::StoreConfig store;
    store.name = "Mail";
    store.path = dir / "Mail";
    profile.stores.push_back(store);
    return profile;
  }

 public:
  registry::SqliteRegistry registry;
  FixedLocale locale = FixedLocale::english();
  desktop::XdgKnownFolders folders;
  desktop::HostKeyState keys;
  forms::ScriptedAnswers ui;
  RecordingShell shell;
  desktop::OpenSslDigest digest;
  desktop::GLibEventLoop eventLoop;
  Ref<maildir::MaildirApplication> application;
  ExplorerWindows windows;
  maildir::MaildirSafeComponents components;
  PlatformServices services;
  ComAddIn addin;
};

}  // namespace qb::test
