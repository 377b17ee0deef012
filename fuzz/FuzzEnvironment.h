/*
 * Builds, once per process, a private mail setup for fuzz targets that drive the add-in's
 * procedures directly, plus a base64 helper that turns raw fuzz bytes into a MIME body. The
 * Environment constructor first makes a temporary folder under /dev/shm and points HOME and the
 * XDG variables at it. It then builds the registry, the Linux services and a Maildir session over
 * that folder, and binds them into one AddinContext. deliver() empties the Inbox and writes one
 * message, so the store lists exactly one item. The destructor deletes the whole folder.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "forms/ScriptedAnswers.h"
#include "host/AddinContext.h"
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

namespace qb::fuzz {

// The add-in's context over the real Linux services, a real SQLite registry and a real Maildir
// store, in a private folder of memory-backed storage (so that the store's syncs cost little),
// without the add-in's composition on top: the procedures under test are called directly.
// One per process; each input delivers one mail and clears the Inbox after it.
class Environment {
 public:
  // Members are built in declaration order, and dir_ is declared before all of them, so makeDir()
  // has already set the environment variables and written machine.reg before any service is
  // constructed; moving dir_ lower would break that.
  Environment()
      : dir_(makeDir()),
        registry(dir_ / "registry.db", dir_ / "machine.reg"),
        printers((dir_ / "no-print-server.sock").string()),
        application(
            std::make_shared<maildir::MaildirApplication>(maildir::Session::open(profile(dir_)))),
        windows(application->Explorers()),
        components(application->session()),
        services{registry, locale,     folders,  keys,
                 windows,  components, ui,       [] { return Ref<ErrorReporter>(); },
                 "1.0.0",  shell,      digest,   eventLoop,
                 codePage, printers,   clipboard},
        ctx(services) {
    // These assignments need the fully built application and context, so they come after the
    // initializer list.
    application->useClipboard(clipboard);
    ctx.application = application;
    ctx.state.hostMajorVersion = 16;
    ctx.state.language = "English";
  }
  ~Environment() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Puts the message into the Inbox and gives it back as the host's mail item.
  Ref<ol::MailItem> deliver(const std::string& bytes) {
    // Emptying the Inbox first leaves the new message as the only item, which is why Item(1) below
    // is the one just written.
    clearInbox();
    // The ":2,S" suffix is Maildir's info part, marking the message as seen in cur.
    std::ofstream(inbox() / "cur" / "fuzz.host:2,S", std::ios::binary) << bytes;
    Ref<ol::Items> items = application->session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    // If the store does not list the file, the caller gets null.
    if (items->Count() < 1) return nullptr;
    // The cast also yields null when the first item is not a mail item.
    return std::dynamic_pointer_cast<ol::MailItem>(items->Item(1));
  }

  void clearInbox() {
    for (const char* sub : {"cur", "new", "tmp"}) {
      std::error_code ignored;
      // With the error_code overload, a missing subfolder gives an empty loop instead of throwing.
      for (const auto& entry : std::filesystem::directory_iterator(inbox() / sub, ignored))
        std::filesystem::remove(entry.path(), ignored);
    }
  }

  std::filesystem::path inbox() const { return dir_ / "Mail"; }
  std::filesystem::path documents() const { return dir_ / "Documents"; }

 private:
  static std::filesystem::path makeDir() {
    std::string path = "/dev/shm/quillbox-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place; without a folder nothing can run, so the process
    // aborts.
    if (!::mkdtemp(path.data())) std::abort();
    const std::filesystem::path dir = path;
    ::setenv("HOME", path.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / ".local/share").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (dir / "Documents").c_str(), 1);
    std::filesystem::create_directories(dir / "Documents");
    for (const char* sub : {"cur", "new", "tmp"})
      std::filesystem::create_directories(dir / "Mail" / sub);
    // Windows .reg syntax with CR LF line ends; InstallPath gets a trailing slash.
    std::ofstream(dir / "machine.reg")
        << "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Quillbox\\Settings]\r\n"
           "\"UpdateVersion\"=\"1.0.0\"\r\n\"InstallPath\"=\""
        << (dir / "program").string() << "/\"\r\n";
    return dir;
  }
  static maildir::Profile profile(const std::filesystem::path& dir) {
    maildir::Profile profile;
    profile.name = "Fuzz";
    profile.languageId = 1033;
    profile.version = "16.0";
    profile.userName = "Erika Mustermann";
    maildir::StoreConfig store;
    store.name = "Mail";
    store.path = dir / "Mail";
    profile.stores.push_back(store);
    return profile;
  }

  std::filesystem::path dir_;

 public:
  registry::SqliteRegistry registry;
  FixedLocale locale = FixedLocale::english();
  desktop::XdgKnownFolders folders;
  desktop::HostKeyState keys;
  forms::ScriptedAnswers ui;
  desktop::GioShell shell;
  desktop::OpenSslDigest digest;
  desktop::GLibEventLoop eventLoop;
  desktop::IconvCodePage codePage;
  desktop::CupsPrinters printers;
  desktop::MemoryClipboard clipboard;
  Ref<maildir::MaildirApplication> application;
  maildir::MaildirWindows windows;
  maildir::MaildirSafeComponents components;
  PlatformServices services;
  AddinContext ctx;
};

// The bytes as one base64 text in lines of 76, for a MIME part that carries any bytes.
inline std::string base64Lines(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out, line;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Up to three bytes are packed into 24 bits, and missing bytes count as zero. For "Ma": n =
    // 0x4D6100, giving T, W, E and one '=', so "TWE=".
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
    line += alphabet[(n >> 18) & 63];
    line += alphabet[(n >> 12) & 63];
    line += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
    line += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    // Each group adds four characters, so a line is flushed after exactly 19 groups (76
    // characters).
    if (line.size() >= 76) {
      out += line + "\n";
      line.clear();
    }
  }
  // The final partial line always ends with a newline, so empty input gives "\n".
  return out + line + "\n";
}

}  // namespace qb::fuzz
