#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "forms/Form.h"
#include "forms/Forms.h"
#include "forms/WindowFlags.h"
#include "host/AddinState.h"
#include "host/platform/Clipboard.h"
#include "host/platform/CodePage.h"
#include "host/platform/Error.h"
#include "host/platform/ErrorReporter.h"
#include "host/platform/EventLoop.h"
#include "host/platform/FileDigest.h"
#include "host/platform/HostWindows.h"
#include "host/platform/KeyState.h"
#include "host/platform/KnownFolders.h"
#include "host/platform/Locale.h"
#include "host/platform/Outlook.h"
#include "host/platform/Printers.h"
#include "host/platform/Registry.h"
#include "host/platform/SafeOutlook.h"
#include "host/platform/Shell.h"
#include "settings/Settings.h"

namespace qb {

// The platform services the add-in calls on, supplied by the host that loads it.
struct PlatformServices {
  Registry& registry;
  const Locale& locale;
  KnownFolders& knownFolders;
  KeyState& keys;
  HostWindows& windows;
  safe::SafeComponents& components;
  forms::UserInterface& ui;
  // Obtains the error reporter at connection; it may give nullptr (no reporter installed).
  std::function<Ref<ErrorReporter>()> createErrorReporter;
  // The add-in's own file version ("1.5.2.0").
  std::string fileVersion;
  Shell& shell;
  FileDigest& digest;
  EventLoop& eventLoop;
  CodePage& codePage;  // the 8-bit code page of the files written for other tools
  Printers& printers;
  Clipboard& clipboard;
};

// The window-open flags live in the settings, section "General", keyed by the dialog's name.
class SettingsWindowFlags : public forms::WindowFlags {
 public:
  explicit SettingsWindowFlags(settings::Settings& settings) : settings_(settings) {}
  std::string get(const std::string& formName) override {
    return settings_.get("General", formName);
  }
  void set(const std::string& formName, const std::string& value) override {
    settings_.set("General", formName, value);
  }

 private:
  settings::Settings& settings_;
};

class AddinContext;

// What an upper layer keeps in the context (the folder watchers and their arrivals for as long
// as the add-in runs, the processing run's index of file names for the run): the context only
// owns it, and drops it before the host's objects go.
struct Subsystem {
  virtual ~Subsystem() = default;
};

// The commands of the upper layers that a dialog of a lower one offers as a button: the
// processing run's dialog opens the settings, whose command belongs with the manual commands.
// ComAddIn fills them in; one left empty does nothing.
struct UpperCommands {
  std::function<void(AddinContext&, const Ref<ol::Inspector>&)> Setup_Click;
  // The filing path editor for saving e-mails, owned by the dialog that opens it.
  std::function<void(AddinContext&, forms::Form*)> ShowPathSettingsForEmails;
  // The data-file size warning, once the check at start has stored what it found.
  std::function<void(AddinContext&)> ShowStoreWarning;
};

// Everything a procedure of the add-in reaches: the platform, the settings and the process-wide
// state. One instance, owned by ComAddIn and passed down.
class AddinContext {
 public:
  explicit AddinContext(PlatformServices& services)
      : platform(services),
        store(services.registry),
        settings(store, services.locale),
        windowFlags(settings),
        forms(services.ui, windowFlags) {}
  AddinContext(const AddinContext&) = delete;
  AddinContext& operator=(const AddinContext&) = delete;

  PlatformServices& platform;
  settings::SettingsStore store;
  settings::Settings settings;
  SettingsWindowFlags windowFlags;
  forms::Forms forms;  // the loaded dialogs and the user interface they are shown through
  // Dialogs shown without blocking, by name: they live until replaced or the add-in goes
  // (declared after forms, so they are gone before it).
  std::map<std::string, std::unique_ptr<forms::Form>> modelessForms;
  AddinState state;
  UpperCommands commands;
  Ref<ol::Application> application;
  Ref<ErrorReporter> errorReporter;
  Ref<safe::RDOSession> rdoSession;                   // made on first need (StartRDOSession)
  Ref<safe::OutlookSecurityManager> securityManager;  // made on first need (SetSecurity)
  // The mail the print dialog and the choice of attachments to send back work on; released
  // when the add-in winds down.
  Ref<ol::OutlookItem> rememberedMail;
  std::unique_ptr<Subsystem> monitoring;  // the folder watchers (src/monitor)
  // The names of the folders the running processing run files into (engine/ExistingFiles.h);
  // empty outside a run.
  std::unique_ptr<Subsystem> freeNames;

  const char* text(const char* german, const char* english) const {
    return state.text(german, english);
  }

  // Hands an error to the error reporter as the add-in's procedures do; answers whether the
  // procedure should end. Without a reporter the procedure ends.
  bool ReportError(const std::string& source, const std::exception& error, long line) {
    long number = 0;
    if (auto* platformError = dynamic_cast<const PlatformError*>(&error)) {
      number = platformError->number();
    }
    if (!errorReporter) return true;
    return errorReporter->ErrHandler(source, error.what(), number, line);
  }
};

}  // namespace qb
