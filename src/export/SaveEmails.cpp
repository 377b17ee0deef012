/*
 * Saves one mail as a file. SaveEmail reads the root folder, the existing-file policy and the
 * format from the "SaveEmails" settings. It builds the file name from the subject through the
 * filing scheme, fits it into one folder entry, and adds the scheme's sub-path to the root. After
 * the folder check and ShortenLongPath, writeByPolicy decides whether and where SaveMailToDisk
 * writes. Problems either ask the user, set ctx.state.cancel to stop the run, or append lines to
 * ctx.state.errorText, which offerErrors offers at the end.
 */
#include "export/SaveEmails.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "commands/CommandFunctions.h"
#include "engine/ExistingFiles.h"
#include "engine/FileNames.h"
#include "engine/FileOperations.h"
#include "engine/LongPaths.h"
#include "engine/PathTemplate.h"
#include "engine/ShowErrors.h"
#include "engine/Utf8Text.h"
#include "export/EmailFormats.h"
#include "export/SaveMailToDisk.h"
#include "host/Messages.h"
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
using forms::vbYesNo;
using forms::vbYesNoCancel;

constexpr char kSeparator = '/';
// The longest name one folder entry may have here, counted in bytes.
constexpr std::size_t kMaxNameBytes = 255;
const char* const kCrLf = "\r\n";

// An empty folder stays empty, so an unset folder never turns into a bare "/".
std::string withSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != kSeparator) folder += kSeparator;
  return folder;
}

// symlink_status looks at the link itself rather than its target, so a dangling link at the path
// also counts as taken.
bool taken(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The name cut at a character boundary so that it and its extension make one folder entry.
// The 255-character rule counts characters; the file system counts bytes.
std::string fittingEntry(const std::string& name, const std::string& extension) {
  // One byte is kept for the dot. With extension "msg", room is 255 - 3 - 1 = 251; a 300-byte name
  // is cut to at most 251 bytes.
  const std::size_t room = kMaxNameBytes - extension.size() - 1;
  if (name.size() <= room) return name;
  // If the byte at the cut is a UTF-8 continuation byte, the cut moves back to that character's
  // lead byte. substr then keeps only whole characters.
  std::size_t cut = room;
  while (cut > 0 && IsUtf8Continuation(name[cut])) --cut;
  std::string shortened = name.substr(0, cut);
  // A cut name ends in neither a blank nor a dot, which some file systems drop.
  while (shortened.size() > 1 && (shortened.back() == ' ' || shortened.back() == '.'))
    shortened.pop_back();
  return shortened;
}

// The file name of the mail by the e-mail filing scheme, safe as one folder entry.
std::string fileNameFor(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, bool& numberUsed) {
  // The subject is cleaned both before and after the scheme. Both the subject fed into
  // GetOutlookFileName and whatever the scheme adds around it pass through InvalidFileName.
  // GetOutlookFileName sets numberUsed when the name takes the running number.
  std::string name = mail->Subject();
  InvalidFileName(name, false);
  name = GetOutlookFileName(ctx, mail, name, numberUsed, "", "");
  InvalidFileName(name, false);
  std::erase(name, '\'');
  // A mail without a subject still gets a visible name rather than a hidden ".eml".
  if (name.empty()) name = ctx.text("Ohne Betreff", "No subject");
  return name;
}

// The root plus the scheme's sub-path. False when the mail is not to be saved.
bool saveFolder(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, const std::string& root,
                std::string& folder) {
  // GetOutlookPath has three outcomes: an empty sub-path saves straight into root, kTemplateError
  // asks the user, and anything else is appended to root.
  std::string sub = GetOutlookPath(ctx, mail, root, "", "");
  std::erase(sub, '\'');
  if (sub.empty()) {
    folder = root;
    return true;
  }
  if (sub == kTemplateError) {
    const std::string prompt =
        ctx.text("Fehler beim Ermitteln des Outlook-Pfads.",
                 "Error when retrieving the Outlook path.") +
        std::string(kCrLf) + kCrLf + ctx.text("Soll die E-Mail", "Do you want to save the email") +
        " \"" + mail->Subject() + "\"" +
        ctx.text(" ohne Outlook-Pfad gespeichert werden?", " without Outlook path?") + kCrLf +
        kCrLf + ctx.text("Pfad: ", "Path: ") + root;
    // Yes saves into root. No skips only this mail. Cancel, or any other answer, also sets the
    // cancel flag for the rest of the run.
    const int answer = MsgBox(ctx, prompt, vbYesNoCancel + vbExclamation + vbDefaultButton2);
    if (answer == vbYes) {
      folder = root;
      return true;
    }
    if (answer != vbNo) ctx.state.cancel = true;
    return false;
  }
  // The joined path may be at most 255 characters. For example, a 200-character root plus a
  // 60-character sub-path gives 260, so the user is told and the run is cancelled.
  if (Utf8Length(root + sub) < 256) {
    folder = root + sub;
    return true;
  }
  MsgBox(ctx,
         ctx.text("Der ermittelte Ordnerpfad ist länger als 255 Zeichen.\r\n"
                  "Bitte ändern Sie die Ablageeinstellungen, um den Pfad zu verkürzen.",
                  "The retrieved folder path is longer than 255 characters.\r\n"
                  "Please change the filing settings to get a shorter path."),
         vbCritical);
  ctx.state.cancel = true;
  return false;
}

// Writes the mail at path, which may be taken, by the existing-file policy.
bool writeByPolicy(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, std::string& path,
                   const EmailFormat& format, int policy) {
  // A free path is written at once; the policy is consulted only when the path is taken. path is
  // passed by reference, so a numbered or fallback name reaches the caller.
  if (!taken(path)) return SaveMailToDisk(ctx, mail, path, format);
  switch (policy) {
    case kPolicySkip:
      return false;
    case kPolicyReplace:
      // The new file is renamed over the old one in one step: a failed write keeps the old.
      return SaveMailToDisk(ctx, mail, path, format);
    case kPolicyNumber:
      // GetFreeFileName changes path in place to a free numbered name. That name can grow past the
      // limit, which is why the length is checked again afterwards.
      GetFreeFileName(ctx, path);
      if (Utf8Length(path) < 256) return SaveMailToDisk(ctx, mail, path, format);
      MsgBox(ctx,
             ctx.text("Der Dateiname ist länger als 255 Zeichen\r\n"
                      "und kann daher nicht gespeichert werden.\r\n"
                      "Bitte ändern Sie die Einstellungen für die Ablage.",
                      "Saving is not possible because the filename\r\n"
                      "is larger than 255 charachters.\r\n"
                      "Please change the settings for the filing."),
             vbCritical);
      ctx.state.cancel = true;
      return false;
    // Covers "Ask user" and any policy value not matched above. No skips only this file; Cancel
    // also stops the run.
    default: {
      const std::string prompt =
          std::string(ctx.text("Die Datei", "The file")) + " \"" + FileNameOf(path) + "\"" +
          ctx.text(" existiert bereits!", " already exists!") + kCrLf +
          ctx.text("Möchten Sie die Datei ersetzen?", "Do you want to replace it?");
      const int answer =
          ShowMessage(ctx, mail, prompt, vbYesNoCancel + vbExclamation + vbDefaultButton2);
      if (answer == vbYes) return SaveMailToDisk(ctx, mail, path, format);
      if (answer == vbCancel) ctx.state.cancel = true;
      return false;
    }
  }
}

// The running number advances only when the whole setting parses as an integer: "41" becomes "42".
// Empty text, "41a" or a value out of range for long long leaves it unchanged.
void advanceRunningNumber(AddinContext& ctx) {
  const std::string text = ctx.settings.get("SaveEmails", "TextBoxStart");
  long long start = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), start);
  if (ec == std::errc() && end == text.data() + text.size())
    ctx.settings.set("SaveEmails", "TextBoxStart", std::to_string(start + 1));
}

// The collected errors are offered only when there are any. They are not cleared here.
void offerErrors(AddinContext& ctx) {
  if (ctx.state.errorText.empty()) return;
  const int answer = MsgBox(ctx,
                            ctx.text("Es sind Fehler aufgetreten, möchten Sie diese anzeigen?",
                                     "Do you want to see the errors?"),
                            vbYesNo + vbExclamation);
  if (answer == vbYes) ShowErrors(ctx, ctx.state.errorText);
}

}  // namespace

// When "ComboBoxSaveFolder" is empty, the user's known folder for the current language is used
// instead.
std::string EmailSaveFolder(AddinContext& ctx) {
  std::string root = ctx.settings.get("SaveEmails", "ComboBoxSaveFolder");
  if (root.empty())
    root = settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
  return withSeparator(root);
}

// line records the step reached, so that ReportError can name where an exception came from.
bool SaveEmail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, bool showErrors) {
  bool result = false;
  long line = 10;
  try {
    const std::string root = EmailSaveFolder(ctx);
    const int policy =
        ExistingFilePolicyOf(ctx.settings.get("SaveEmails", "ReceiveSwapOutComboBoxExistingFiles"));
    // Items that are not MailItem have no body format, so GetEmailFormat gets olFormatUnspecified
    // for them.
    auto asMail = std::dynamic_pointer_cast<ol::MailItem>(mail);
    const EmailFormat format =
        GetEmailFormat(ctx.settings.get("SaveEmails", "Format"),
                       asMail ? asMail->BodyFormat() : ol::olFormatUnspecified);
    line = 20;
    bool numberUsed = false;
    // The name is fitted to the format's extension before the folder is known. A path still too
    // long is left to ShortenLongPath.
    std::string name = fittingEntry(fileNameFor(ctx, mail, numberUsed), format.extension);

    line = 30;
    std::string folder;
    if (saveFolder(ctx, mail, root, folder)) {
      line = 40;
      InvalidPath(folder);
      // Apostrophes are removed from the whole path, as they already were from the name and the
      // sub-path.
      std::string path = folder + name + "." + format.extension;
      std::erase(path, '\'');
      // When CheckFolderPath fails, this call writes nothing. The folder is created if possible,
      // and an error line naming the path is added, with the system's message when creation
      // failed.
      if (!CheckFolderPath(ctx, folder)) {
        std::error_code error;
        fs::create_directories(folder, error);
        ctx.state.errorText +=
            ctx.text("Der Ordner kann nicht angelegt werden", "Cannot create the folder") +
            std::string(error ? ": " + error.message() : "") + kCrLf + path + kCrLf;
      } else if (line = 60; ShortenLongPath(ctx, folder, name, path)) {
        line = 70;
        result = writeByPolicy(ctx, mail, path, format, policy);
        // The running number advances only for a file actually written with a name that used it.
        // Skipped or failed mails keep the number free.
        if (result && numberUsed) advanceRunningNumber(ctx);
      }
    }
  } catch (const std::exception& error) {
    // When ReportError returns false, the function returns at once and the error offer is skipped.
    // Otherwise the result is forced to false and errors are offered as usual.
    if (!ctx.ReportError("basSaveEmails.SaveEmail", error, line)) return result;
    result = false;
  }
  if (showErrors) offerErrors(ctx);
  return result;
}

}  // namespace qb
