#include "engine/Filing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "commands/CommandFunctions.h"
#include "dialogs/Pickers.h"
#include "engine/AttachmentRecords.h"
#include "engine/FileNames.h"
#include "engine/FileOperations.h"
#include "engine/LongPaths.h"
#include "engine/PathTemplate.h"
#include "engine/Utf8Text.h"
#include "host/Messages.h"
#include "maintenance/TempFolders.h"
#include "settings/WellKnownFolders.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using forms::vbCancel;
using forms::vbCritical;
using forms::vbDefaultButton2;
using forms::vbExclamation;
using forms::vbNo;
using forms::vbYes;
using forms::vbYesNoCancel;

constexpr char kSeparator = '/';
constexpr std::size_t kMaxPath = 255;
constexpr long kDefaultTimeOutSteps = 30000;
const char* const kCrLf = "\r\n";

// What sits at a path, looked at without following a link.
enum class Entry { None, File, Other };

Entry entryAt(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return Entry::None;
  return fs::is_regular_file(status) ? Entry::File : Entry::Other;
}

std::int64_t fileSize(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

std::optional<long long> wholeNumber(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(' ');
  long long value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  auto [stop, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != kSeparator) folder += kSeparator;
  return folder;
}

std::string userFolder(AddinContext& ctx) {
  return settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
}

// The name with `extension` in place of whatever follows its last dot.
std::string withExtension(const std::string& name, const std::string& extension) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + "." + extension;
  return name.substr(0, dot + 1) + extension;
}

void setCancel(AddinContext& ctx) {
  ctx.state.cancel = true;
}

// The MD5 of the attachment's content, from a copy in the private temporary folder that is
// deleted again at once; "" when no copy could be made.
std::string attachmentDigest(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                             const std::string& name) {
  std::string copy;
  std::string digest;
  try {
    copy = GetTempFolder(ctx) + "~~~" + name;
    attachment->SaveAsFile(copy);
    digest = ctx.platform.digest.md5OfFile(copy);
  } catch (const std::exception&) {
    digest.clear();
  }
  std::error_code error;
  if (!copy.empty()) fs::remove(copy, error);
  return digest;
}

// The place the user picks in the save dialog, asked again until its folder takes a file.
// False when the user cancels.
bool askForPlace(AddinContext& ctx, std::string& name, std::string& folder) {
  for (;;) {
    const std::string last = ctx.settings.get("General", "LastSavedAttachment");
    std::string start = FolderOf(last);
    if (start.empty()) start = userFolder(ctx);
    start = withSeparator(start);
    const std::string extension = GetExtension(name);
    const std::string filter = "*." + extension + "|*." + extension;
    const std::string answer =
        BrowseForFile(ctx, ctx.text("Bitte Speicherort auswählen:", "Please select a folder:"),
                      filter, start + name, true);
    if (answer.empty()) {
      setCancel(ctx);
      return false;
    }
    // The content stays what it is, so the name keeps the attachment's type.
    std::string chosen = FileNameOf(answer);
    if (!extension.empty() && GetExtension(chosen) != extension)
      chosen = withExtension(chosen, extension);
    folder = FolderOf(answer);
    if (FolderIsWritable(ctx, folder, true)) {
      name = chosen;
      return true;
    }
  }
}

int askWithoutTemplatePath(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                           const std::string& base) {
  std::string display;
  try {
    display = attachment->DisplayName();
  } catch (const std::exception&) {
  }
  const std::string prompt =
      ctx.text("Fehler beim Ermitteln des Outlook-Pfads.",
               "Error when retrieving the Outlook path.") +
      std::string(kCrLf) + kCrLf +
      ctx.text("Soll die Anlage", "Do you want to save the attachment") + " \"" + display + "\"" +
      ctx.text(" ohne Outlook-Pfad gespeichert werden?", " without Outlook path?") + kCrLf + kCrLf +
      ctx.text("Pfad: ", "Path: ") + base;
  return MsgBox(ctx, prompt, vbYesNoCancel + vbExclamation + vbDefaultButton2);
}

// The base folder plus the rule's template sub-path. False when the user declines or the path
// grows too long.
bool templateFolder(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                    const Ref<ol::Attachment>& attachment, const std::string& base,
                    const std::string& entry, const std::string& rule, std::string& folder) {
  const std::string sub = GetOutlookPath(ctx, mail, base, entry, rule);
  if (sub.empty()) {
    folder = base;
    return true;
  }
  if (sub == kTemplateError) {
    const int answer = askWithoutTemplatePath(ctx, attachment, base);
    if (answer == vbYes) {
      folder = base;
      return true;
    }
    if (answer != vbNo) setCancel(ctx);
    return false;
  }
  if (Utf8Length(base + sub) <= kMaxPath) {
    folder = base + sub;
    return true;
  }
  MsgBox(ctx,
         ctx.text("Der ermittelte Ordnerpfad ist länger als 255 Zeichen. Bitte\r\n"
                  "ändern Sie die Ablageeinstellungen, um den Pfad zu verkürzen.",
                  "The retrieved folder path is longer than 255 characters.\r\n"
                  "Please change the filing settings to get a shorter path."),
         vbCritical);
  setCancel(ctx);
  return false;
}

bool replaceFile(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& path,
                 const std::string& recorded) {
  // The new content is renamed over the old file in one step, so a failed write keeps the old
  // one and a link at the name is replaced, never followed.
  return SaveFileToDisk(ctx, attachment, path, "replaced", recorded);
}

bool numberFile(AddinContext& ctx, const Ref<ol::Attachment>& attachment, std::string& path,
                const std::string& action, const std::string& recorded) {
  GetFreeFileName(ctx, path);
  if (Utf8Length(path) <= kMaxPath) return SaveFileToDisk(ctx, attachment, path, action, recorded);
  MsgBox(ctx,
         ctx.text("Der Dateiname ist länger als 255 Zeichen\r\n"
                  "und kann daher nicht gespeichert werden.\r\n"
                  "Bitte ändern Sie die Einstellungen für die Ablage.",
                  "Saving is not possible because the filename\r\n"
                  "is larger than 255 charachters.\r\n"
                  "Please change the settings for the filing."),
         vbCritical);
  setCancel(ctx);
  return false;
}

bool askToReplace(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                  const Ref<ol::Attachment>& attachment, const std::string& path,
                  const std::string& recorded) {
  const std::string prompt =
      std::string(ctx.text("Die Datei", "The file")) + " \"" + FileNameOf(path) + "\"" +
      ctx.text(" existiert bereits!", " already exists!") + kCrLf +
      ctx.text("Möchten Sie die Datei ersetzen?", "Do you want to replace it?");
  const int answer =
      ShowMessage(ctx, mail, prompt, vbYesNoCancel + vbExclamation + vbDefaultButton2);
  if (answer == vbYes) return replaceFile(ctx, attachment, path, recorded);
  if (answer == vbCancel) setCancel(ctx);
  return false;
}

// Files the attachment at path, which may already be taken.
bool fileAt(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
            const Ref<ol::Attachment>& attachment, std::string& path, const std::string& recorded,
            bool link, int policy, bool copy) {
  const Entry existing = entryAt(path);
  if (existing == Entry::None)
    return SaveFileToDisk(ctx, attachment, path, copy ? "copied" : "saved", recorded);

  // Only a plain file is compared or pointed to: a link or folder at the name is nothing the
  // add-in filed.
  if (existing == Entry::File && link) {
    const std::string old = ctx.platform.digest.md5OfFile(path);
    const std::string fresh = attachmentDigest(ctx, attachment, FileNameOf(path));
    if (!old.empty() && old == fresh) {
      AddAttachmentInfo(ctx, "linked", path, fileSize(path), "", recorded, ctx.state.entry);
      return true;
    }
  }
  if (copy) {
    if (existing != Entry::File) return numberFile(ctx, attachment, path, "copied", recorded);
    AddAttachmentInfo(ctx, "copied", path, fileSize(path), "", recorded, ctx.state.entry);
    return true;
  }
  switch (policy) {
    case kPolicySkip:
      return false;
    case kPolicyReplace:
      return replaceFile(ctx, attachment, path, recorded);
    case kPolicyNumber:
      return numberFile(ctx, attachment, path, "numbered", recorded);
    default:
      return askToReplace(ctx, mail, attachment, path, recorded);
  }
}

void advanceRunningNumber(AddinContext& ctx, const std::string& entry, const std::string& rule) {
  const std::string section = FilingSchemeSection(entry, rule);
  if (auto start = wholeNumber(ctx.settings.get(section, "TextBoxStart")))
    ctx.settings.set(section, "TextBoxStart", std::to_string(*start + 1));
}

}  // namespace

bool SaveAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                    const std::string& name, const std::string& baseFolder, bool fixedFolder,
                    int existingPolicy, const std::string& entry, std::string& rule, bool copy) {
  bool result = false;
  long line = 0;
  try {
    line = 10;
    const Ref<ol::OutlookItem> mail = attachment->Parent();
    std::string fileName = name;
    InvalidFileName(fileName, false);
    const std::string recorded = fileName;
    const bool link = ctx.settings.getBool("Options", "OptionsCheckBoxLinkAttachments");

    line = 20;
    bool numberUsed = false;
    if (!rule.empty()) {
      fileName = GetOutlookFileName(ctx, mail, fileName, numberUsed, entry, rule);
      InvalidFileName(fileName, false);
    }
    line = 30;
    std::erase(fileName, '\'');

    line = 40;
    std::string folder;
    if (!fixedFolder) {
      if (!askForPlace(ctx, fileName, folder)) return false;
    } else {
      line = 50;
      const std::string base = withSeparator(baseFolder.empty() ? userFolder(ctx) : baseFolder);
      if (!templateFolder(ctx, mail, attachment, base, entry, rule, folder)) return false;
    }

    line = 60;
    InvalidPath(folder);
    std::string path = folder + fileName;
    if (!CheckFolderPath(ctx, folder)) {
      // Said with its reason (a read-only or full disk, a file in the way), rather than by the
      // write into a folder that is not there.
      std::error_code error;
      fs::create_directories(folder, error);
      ctx.state.errorText +=
          ctx.text("Der Ordner kann nicht angelegt werden", "Cannot create the folder") +
          std::string(error ? ": " + error.message() : "") + kCrLf + path + kCrLf + kCrLf;
      return false;
    }
    line = 70;
    if (!ShortenLongPath(ctx, folder, fileName, path)) return false;

    line = 90;
    if (!fileAt(ctx, mail, attachment, path, recorded, link, existingPolicy, copy)) return false;
    result = true;

    // Only a filing that happened moves these on: a failed one must neither use up a running
    // number nor send the next save dialog somewhere nothing was written.
    line = 120;
    if (ctx.state.lastSavedOfMail) {
      *ctx.state.lastSavedOfMail = path;
    } else {
      ctx.settings.set("General", "LastSavedAttachment", path);
    }
    if (numberUsed) advanceRunningNumber(ctx, entry, rule);
  } catch (const std::exception& error) {
    ctx.ReportError("basSwapOut.SaveAttachment", error, line);
  }
  return result;
}

bool SaveFileToDisk(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                    const std::string& path, const std::string& action,
                    const std::string& recordedName) {
  long steps = kDefaultTimeOutSteps;
  if (auto configured = wholeNumber(ctx.settings.get("Settings", "TextBoxTimeOut")))
    steps = static_cast<long>(std::clamp<long long>(*configured, 0, 1L << 30));

  // Only a file this step creates may be taken back when the mail cannot be saved; a replaced
  // one is never removed.
  const bool created = entryAt(path) == Entry::None;
  try {
    attachment->SaveAsFile(path);
    NoteCreatedFile(ctx, path);
    if (created) ctx.state.filedFiles.push_back(path);
  } catch (const std::exception& error) {
    ctx.state.errorText += std::string(error.what()) + kCrLf + path + kCrLf + kCrLf;
    return false;
  }

  // Some file systems show a new file only after a while. The host handles its events
  // meanwhile; the count, not a clock, bounds the wait.
  // Each step counts before it looks, so a count of 0 or below times out at once.
  bool visible = false;
  for (long count = 0;;) {
    ctx.platform.eventLoop.processEvents();
    if (++count > steps) break;
    if ((visible = entryAt(path) == Entry::File)) break;
  }
  if (!visible) {
    ctx.state.errorText +=
        ctx.text("Timeout beim Speichern der Anlage ", "Timeout when saving attachment ") + path +
        kCrLf;
    return false;
  }
  AddAttachmentInfo(ctx, action, path, fileSize(path), "", recordedName, ctx.state.entry);
  return true;
}

}  // namespace qb
