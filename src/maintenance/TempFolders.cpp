/*
 * Handles Outlook's temporary attachment folder and related registry values. The Security key is
 * built from the running application's version, and its OutlookSecureTempFolder value locates the
 * attachment folder. ExtrasAttachmentsFolderEmpty deletes files there by an age limit, with an
 * optional confirmation and a progress window. SecureAttachments writes or clears the unblocked
 * type list, once per change of state. A private "~tmp" folder beside the documents folder is
 * created by GetTempFolder and removed by DeleteTempFolder, and the warning switches write a
 * number under the stored major version's key only when it differs.
 */
#include "maintenance/TempFolders.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/TempFiles.h"
#include "maintenance/frmProgress.h"

namespace qb {

namespace {

namespace fs = std::filesystem;
using namespace forms;

// The "%" is replaced by the version number, giving for example ...\Office\14.0\Outlook\Security.
constexpr const char* kSecureKeyTemplate = "Software\\Microsoft\\Office\\%.0\\Outlook\\Security";
constexpr const char* kTempFolderValue = "OutlookSecureTempFolder";
constexpr const char* kUnblockValue = "Level1Remove";
constexpr std::size_t kProgressAbove = 21;
// Upper bound on how many times DeleteTempFolder's wait condition may run.
constexpr int kDeleteRounds = 100000;

std::string versionKey(AddinContext& ctx, const std::string& tail) {
  return "Software\\Microsoft\\Office\\" + std::to_string(ctx.state.hostMajorVersion) + ".0\\" +
         tail;
}

// Writes a value outside the system's own settings; failures are ignored, as Outlook's keys
// may be locked by policy.
void writeValue(AddinContext& ctx, const std::string& key, const std::string& name,
                const RegValue& value) {
  try {
    ctx.platform.registry.setValue(RegRoot::CurrentUser, key, name, value);
  } catch (const std::exception&) {
  }
}

// Returns false both when the value already equals target and when reading or writing throws, so
// callers learn only whether a write went through.
bool switchNumber(AddinContext& ctx, const std::string& key, const std::string& name,
                  std::uint32_t target) {
  try {
    auto current = ctx.platform.registry.getValue(RegRoot::CurrentUser, key, name);
    if (current && *current == RegValue::fromNumber(target)) return false;
    ctx.platform.registry.setValue(RegRoot::CurrentUser, key, name, RegValue::fromNumber(target));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The age limit in days: from the expert dialog's controls while it asks (mode 0) and it is
// open, else from the stored options.
long ageLimit(AddinContext& ctx, int mode) {
  if (mode == 0) {
    if (Form* expert = ctx.forms.find("frmSetupExpert")) {
      auto* days =
          dynamic_cast<CheckBox*>(expert->find("ExtrasCheckBoxAttachmentsFolderEmptyDays"));
      auto* number =
          dynamic_cast<TextBox*>(expert->find("ExtrasTextBoxAttachmentsFolderEmptyDays"));
      // An unchecked box means no limit (0); atol turns text that is not a number into 0 as well,
      // which also means no limit.
      if (days && number) return days->value() ? std::atol(number->text().c_str()) : 0;
    }
  }
  if (!ctx.settings.getBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyDays")) return 0;
  return std::atol(ctx.settings.get("Options", "ExtrasTextBoxAttachmentsFolderEmptyDays").c_str());
}

bool olderThan(const fs::path& file, long days) {
  std::error_code error;
  auto written = fs::last_write_time(file, error);
  if (error) return true;  // a file whose age cannot be read goes
  auto age = std::chrono::system_clock::now() - std::chrono::file_clock::to_sys(written);
  // Strictly older: with days 2, a file written 47 hours ago stays and one written 49 hours ago
  // goes.
  return age > std::chrono::hours(24) * days;
}

std::string confirmText(AddinContext& ctx) {
  return std::string(ctx.text("Soll der Ordner für temporäre Anlagen jetzt geleert werden?",
                              "Do you want to empty the folder for temporar attachments now?")) +
         "\r\n\r\n" +
         ctx.text("Achtung: Wenn Sie noch Anlagen von ungesendeten E-Mails in",
                  "Attention: If you have changed attachments in unsent e-mails") +
         "\r\n" +
         ctx.text("Bearbeitung haben, gehen diese unter Umständen verloren!",
                  "your changes may get lost!");
}

// Parent of the documents folder with a trailing "/": "/home/u/Documents/" loses its last "/", the
// cut falls at the remaining last "/", giving "/home/u/". An empty path or one without any "/"
// gives "".
std::string documentsParent(AddinContext& ctx) {
  std::string documents = ctx.platform.knownFolders.documents();
  while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
  std::size_t cut = documents.rfind('/');
  if (documents.empty() || cut == std::string::npos) return "";
  return documents.substr(0, cut + 1);
}

}  // namespace

std::string BlockedFileTypeList() {
  std::string list;
  // Types {a, b} give "a;b"; no types give "".
  for (const std::string& type : BlockedFileTypes()) list += (list.empty() ? "" : ";") + type;
  return list;
}

std::string GetSecureRegistryKey(AddinContext& ctx) {
  std::string key = kSecureKeyTemplate;
  std::string version;
  try {
    // Only the first two characters are kept: "14.0.1" gives "14", "9.0" gives "9.".
    version = ctx.application ? ctx.application->Version().substr(0, 2) : "";
  } catch (const std::exception&) {
  }
  std::string number;
  if (version == "9.") number = "9";
  // Only 9, 10, 11, 12 and 14 are mapped; any other version, or a failed read, leaves "%" in the
  // key.
  if (version == "10" || version == "11" || version == "12" || version == "14") number = version;
  if (!number.empty()) key.replace(key.find('%'), 1, number);
  return key;
}

std::string GetSecureTempFolder(AddinContext& ctx) {
  try {
    auto value = ctx.platform.registry.getValue(RegRoot::CurrentUser, GetSecureRegistryKey(ctx),
                                                kTempFolderValue);
    // A missing value, or one of any type but text, yields "".
    return value && value->type == RegType::Text ? value->text : "";
  } catch (const std::exception&) {
    return "";
  }
}

std::string GetTempFolder(AddinContext& ctx) {
  std::string parent = documentsParent(ctx);
  if (parent.empty())
    throw PlatformError(ErrPathNotFound, "Path not found: the documents folder is unknown");
  // For example "/home/u/~tmp/", beside the documents folder rather than inside it.
  std::string folder = parent + "~tmp/";
  EnsurePrivateFolder(folder);
  return folder;
}

void SecureAttachments(AddinContext& ctx, bool unlock) {
  // The stored flag records the last state written, so repeating the same request neither writes
  // nor shows a message.
  if (ctx.settings.getBool("Options", "Unlocked") == unlock) return;
  std::string key = GetSecureRegistryKey(ctx);
  // Locking writes an empty list rather than removing the value.
  writeValue(ctx, key, kUnblockValue, RegValue::fromText(unlock ? BlockedFileTypeList() : ""));
  ctx.settings.setBool("Options", "Unlocked", unlock);
  std::string shown;
  for (const std::string& type : BlockedFileTypes()) shown += (shown.empty() ? "" : "; ") + type;
  std::string head =
      unlock
          ? ctx.text("Alle Anlagen wurden entsperrt:", "All attachments were unlocked:")
          : ctx.text("Alle Anlagen wurden wieder gesperrt:", "All attachments were locked again:");
  MsgBox(ctx,
         head + "\r\n\r\n" + shown + "\r\n\r\n" +
             ctx.text("Diese Änderungen werden erst nach einem Neustart von Outlook wirksam.",
                      "This changes take effect after an Outlook restart."),
         vbInformation);
}

void AttachmentsFolderUnknown(AddinContext& ctx) {
  MsgBox(ctx,
         std::string(ctx.text("Der Anlagen-Ordner konnte nicht ermittelt werden.\r\n"
                              "Bitte öffnen Sie eine Anlage in einer E-Mail und\r\n"
                              "versuchen Sie es danach noch einmal.",
                              "The attachments folder could not determined.\r\n"
                              "Please open an attachment in an email and try it again.")),
         vbCritical);
}

bool ExtrasAttachmentsFolderEmpty(AddinContext& ctx, int mode) {
  // Cleared first so a cancel left over from an earlier run cannot stop this one.
  ctx.state.cancel = false;
  const std::string folder = GetSecureTempFolder(ctx);
  if (folder.empty()) return false;
  std::vector<fs::path> files = PlainFiles(folder);
  // On closing, an empty folder ends quietly; from the dialog an empty folder goes on to the "no
  // files found" message.
  if (mode == -1 && files.empty()) return false;

  const long days = ageLimit(ctx, mode);
  std::vector<fs::path> taken;
  for (const fs::path& file : files) {
    // A limit below 1 takes every file; otherwise only files older than the limit are taken.
    if (days < 1 || olderThan(file, days)) taken.push_back(file);
  }
  if (taken.empty()) {
    if (mode == 0) {
      MsgBox(ctx,
             ctx.text("Es wurden keine Dateien gefunden, die den Einstellungen entsprechen.",
                      "No files found which match the settings."),
             vbCritical);
    }
    return false;
  }

  if (ctx.settings.getBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyConfirm")) {
    // Only the closing case offers Cancel, which returns true so the caller keeps the main window
    // open; No returns false and deletes nothing.
    int buttons = mode == -1 ? vbYesNoCancel : vbYesNo;
    int answer = MsgBox(ctx, confirmText(ctx), buttons + vbExclamation + vbDefaultButton2);
    if (answer == vbCancel) return true;
    if (answer != vbYes) return false;
  }

  std::unique_ptr<frmProgress> progress;
  if (taken.size() > kProgressAbove) {
    progress =
        std::make_unique<frmProgress>(ctx, ctx.text("Lösche... ", "Deleting... "), taken.size());
    progress->show(ShowMode::Modeless);
  }
  bool failed = false;
  for (std::size_t i = 0; i < taken.size() && !ctx.state.cancel; ++i) {
    if (!DeleteFileForcibly(taken[i])) failed = true;
    if (progress) {
      progress->Step(i + 1);
    } else {
      // Without a progress window the event loop is still run after each file so the host keeps
      // handling events.
      ctx.platform.eventLoop.processEvents();
    }
  }
  if (progress && progress->loaded()) progress->unload();
  // Released before any message box so the progress window is gone while the user reads the
  // result.
  progress.reset();

  if (failed) {
    // While closing, the folder is opened without asking so the user can deal with what is left.
    if (mode == -1) {
      OpenInFileManager(ctx, folder);
    } else if (MsgBox(ctx,
                      ctx.text("Es wurden nicht alle Anlagen gelöscht.\r\n"
                               "Möchten Sie den Anlagen-Ordner öffnen?",
                               "Not all attachment were deleted.\r\n"
                               "Do you want to open the attachments folder?"),
                      vbYesNo + vbExclamation) == vbYes) {
      OpenInFileManager(ctx, folder);
    }
  } else if (mode == 0) {
    MsgBox(ctx, ctx.text("Anlagen wurden gelöscht.", "Attachments were deleted."), vbInformation);
  }
  // True comes only from Cancel at the confirmation; every other path gives false.
  return false;
}

void ExtasAttachmentsFolderOpen(AddinContext& ctx) {
  std::string folder = GetSecureTempFolder(ctx);
  if (folder.empty()) return AttachmentsFolderUnknown(ctx);
  OpenInFileManager(ctx, folder);
}

void DeleteTempFolder(AddinContext& ctx) {
  try {
    std::string parent = documentsParent(ctx);
    if (parent.empty()) return;
    const fs::path folder = parent + "~tmp";
    std::error_code error;
    // symlink_status is used so that a link named ~tmp is not taken for a directory and nothing
    // behind a link is touched.
    if (!fs::is_directory(fs::symlink_status(folder, error))) return;
    for (const fs::path& file : PlainFiles(folder.string(), true)) DeleteFileForcibly(file);
    int rounds = 0;
    // Waits until PlainFiles finds nothing or the predicate has run kDeleteRounds times, with five
    // seconds handed to waitUntil.
    ctx.platform.eventLoop.waitUntil(
        [&] { return PlainFiles(folder.string(), true).empty() || ++rounds >= kDeleteRounds; },
        std::chrono::seconds(5));
    // fs::remove deletes only an empty folder, so with sub-folders or files still inside the
    // folder stays; the error is kept in error and not reported.
    fs::remove(folder, error);
  } catch (const std::exception&) {
  }
}

bool DisableHyperlinkWarning(AddinContext& ctx) {
  // The four switches share switchNumber: the hyperlink pair writes 1 or 0, the attachment pair 0
  // or 20480, each reporting whether it wrote.
  return switchNumber(ctx, versionKey(ctx, "Common\\Security"), "DisableHyperlinkWarning", 1);
}
bool EnableHyperlinkWarning(AddinContext& ctx) {
  return switchNumber(ctx, versionKey(ctx, "Common\\Security"), "DisableHyperlinkWarning", 0);
}
bool DisableAttachmentWarning(AddinContext& ctx) {
  return switchNumber(ctx, versionKey(ctx, "Outlook\\Preferences"), "MaximumAttachmentSize", 0);
}
bool EnableAttachmentWarning(AddinContext& ctx) {
  return switchNumber(ctx, versionKey(ctx, "Outlook\\Preferences"), "MaximumAttachmentSize", 20480);
}

}  // namespace qb
