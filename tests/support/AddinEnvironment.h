#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "linux/desktop/CupsPrinters.h"
#include "linux/desktop/GLibEventLoop.h"
#include "linux/desktop/GioShell.h"
#include "linux/desktop/HostKeyState.h"
#include "linux/desktop/IconvCodePage.h"
#include "linux/desktop/MemoryClipboard.h"
#include "linux/desktop/OpenSslDigest.h"
#include "linux/desktop/XdgKnownFolders.h"
#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/MaildirWindows.h"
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
// as no desktop runs here. A hook lets a test play the host's part for what is opened.
class RecordingShell : public Shell {
 public:
  std::vector<std::string> opened;
  std::function<void(const std::string&)> onOpen;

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
  bool setDocumentOrigin(const std::string& path, const DocumentOrigin& origin) override {
    return real_.setDocumentOrigin(path, origin);
  }
  std::string shortPath(const std::string& path) override { return real_.shortPath(path); }

 private:
  desktop::GioShell real_;
};

// How the environment is set up: the host's profile and the installer's machine-wide values.
struct EnvironmentOptions {
  int languageId = 1033;
  // The mail profile's name.
  std::string profileName = "Test";
  std::string version = "16.0";
  // HKEY_LOCAL_MACHINE\SOFTWARE\Korvex\Quillbox\Settings; InstallPath defaults to a "program"
  // folder inside the environment.
  std::map<std::string, std::string> machineValues = {{"UpdateVersion", "1.0.0"}};
  std::string fileVersion = "1.0.0";
  // Further sections of machine.reg, as other programs leave them ("[HKEY_LOCAL_MACHINE\...]"
  // lines and their values); "" none.
  std::string otherMachineKeys;
  // The CUPS server the printers come from (a test's private scheduler); "" none: the
  // machine's own printers are never reached from a test.
  std::string printServer;
  // Stores opened after the default one "Mail", each in a folder of its name; none unless set.
  std::vector<std::string> moreStores;
};

// A whole add-in installation in a temporary folder: HOME and the XDG folders point into it,
// the registry is a real SQLite file, the mail store a real Maildir, the user interface a
// script, and the host application is the Maildir host with its windows. The add-in is created
// but not connected; connect() does what the host does at start.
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
        windows(application->Explorers()),
        components(application->session()),
        services{registry,
                 locale,
                 folders,
                 keys,
                 windows,
                 components,
                 ui,
                 [] { return Ref<ErrorReporter>(); },
                 options_.fileVersion,
                 shell,
                 digest,
                 eventLoop,
                 codePage,
                 printers,
                 clipboard},
        addin(services) {
    application->useClipboard(clipboard);
    std::filesystem::create_directories(dir / "Documents");
  }

  // OnConnection and OnStartupComplete, as the host calls them at start.
  void connect() {
    addin.OnConnection(application);
    addin.OnStartupComplete();
  }
  // Hands the add-in the host application without connecting, for tests of single procedures.
  void attach() {
    ctx().application = application;
    ctx().state.hostMajorVersion = std::atoi(options_.version.c_str());
    ctx().state.language = options_.languageId == 1031 ? "German" : "English";
  }
  Ref<ol::Explorer> openExplorer(int defaultFolder = 6 /* Inbox */) {
    return application->Explorers()->Add(application->Session()->GetDefaultFolder(defaultFolder));
  }
  AddinContext& ctx() { return addin.context(); }
  maildir::Session& session() { return *application->session(); }
  std::filesystem::path storeRoot() const { return dir / "Mail"; }
  std::filesystem::path programFolder() const { return dir / "program"; }

  TempDir dir;

 private:
  EnvironmentOptions options_;
  ScopedEnv home_, config_, data_, documents_;

  std::filesystem::path writeMachineReg() {
    std::filesystem::create_directories(programFolder());
    std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Quillbox\\Settings]\r\n";
    auto values = options_.machineValues;
    values.try_emplace("InstallPath", programFolder().string() + "/");
    for (const auto& [name, value] : values) text += "\"" + name + "\"=\"" + value + "\"\r\n";
    text += "\r\n" + options_.otherMachineKeys;
    writeFile(dir / "machine.reg", text);
    return dir / "machine.reg";
  }
  maildir::Profile profile() const {
    maildir::Profile profile;
    profile.name = options_.profileName;
    profile.languageId = options_.languageId;
    profile.version = options_.version;
    profile.userName = "Erika Mustermann";
    maildir::StoreConfig store;
    store.name = "Mail";
    store.path = dir / "Mail";
    profile.stores.push_back(store);
    for (const std::string& name : options_.moreStores) {
      store.name = name;
      store.path = dir / name;
      profile.stores.push_back(store);
    }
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
  desktop::IconvCodePage codePage;
  desktop::CupsPrinters printers{options_.printServer.empty()
                                     ? (dir / "no-print-server.sock").string()
                                     : options_.printServer};
  desktop::MemoryClipboard clipboard;
  Ref<maildir::MaildirApplication> application;
  maildir::MaildirWindows windows;
  maildir::MaildirSafeComponents components;
  PlatformServices services;
  ComAddIn addin;
};

}  // namespace qb::test
