#include "engine/SwapOut.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "commands/PrinterUtilities.h"
#include "engine/AttachmentComment.h"
#include "engine/FileNames.h"
#include "engine/Filing.h"
#include "engine/ItemTests.h"
#include "engine/MailFilings.h"
#include "engine/MovedItem.h"
#include "engine/PathTemplate.h"
#include "engine/ProcessAttachment.h"
#include "engine/SkippedAttachments.h"
#include "engine/SwapOutSteps.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "host/platform/SafeOutlook.h"
#include "settings/ListText.h"
#include "settings/RecipientSettings.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

using namespace forms;
using swapout::Contains;

constexpr const char* kSource = "basSwapOut.SwapOut";
// Where the user reads how to bring back an info file the host would not let us attach.
constexpr const char* kInfoFileHelpPage = "https://www.korvex.de/quillbox/help/infofile.html";

// What stays fixed while one mail's attachments are walked.
struct Walk {
  Ref<ol::MailItem> mail;
  std::string profile;
  bool ignore = false;
  bool shift = false;
  bool ctrl = false;
  bool automatic = false;  // a folder watcher's: the first failed attachment ends the walk
  bool manualSave = false;
  bool listActive = false;
  int format = ol::olFormatUnspecified;  // the body's
  std::vector<std::string> doNotProcess;
};

// The do-not-process list as the user types it: ".msg, exe" and "msg;exe" mean the same.
std::vector<std::string> DoNotProcessList(const std::string& text) {
  std::string list;
  for (char c : text) {
    if (c == '.' || c == ' ' || c == '\t') continue;
    list += c == ',' ? ';' : c;
  }
  return settings::SplitList(list);
}

// The mail as an error entry names it: its subject and its folder.
std::string MailName(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  std::string subject;
  std::string folder;
  try {
    subject = mail->Subject();
    if (Ref<ol::Folder> parent = mail->Parent()) folder = parent->FolderPath();
  } catch (const std::exception&) {
  }
  return ctx.text("E-Mail \"", "E-mail \"") + subject + "\"" +
         (folder.empty() ? "" : " in " + folder);
}

// Ends the entries appended to the error text since `from` with the mail's name, so that the
// error log says which mail a failed filing belongs to.
void NameMailInErrors(AddinContext& ctx, const Ref<ol::MailItem>& mail, std::size_t from) {
  std::string& text = ctx.state.errorText;
  if (text.size() <= from) return;
  while (text.size() > from && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  text += "\r\n" + MailName(ctx, mail) + "\r\n\r\n";
}

void AddMailError(AddinContext& ctx, const Ref<ol::MailItem>& mail, const std::string& what) {
  ctx.state.errorText += what + "\r\n" + MailName(ctx, mail) + "\r\n\r\n";
}

// Whether the walk passes an attachment by for what it is rather than its name: listed types,
// and what the modifier keys leave out (Ctrl: only embedded pictures and items; neither key:
// only attached files and messages; Shift: everything).
bool LeftOutByKind(AddinContext& ctx, const Walk& walk, const Ref<ol::Attachment>& attachment,
                   const std::string& ext) {
  if (!walk.ignore && walk.listActive && DoNotProcess(ext, walk.doNotProcess)) return true;
  const int type = attachment->Type();
  const bool fileOrItem = type == ol::olByValue || type == ol::olEmbeddeditem;
  if (walk.ctrl) return fileOrItem && !IsEmbedded(ctx, walk.mail, attachment);
  if (!walk.shift) return !fileOrItem || IsEmbedded(ctx, walk.mail, attachment);
  return false;
}

// Whether the mail carries this program's attachment comment: then its info file is ours.
bool CarriesComment(const Walk& walk) {
  try {
    const std::string body =
        walk.format == ol::olFormatHTML ? walk.mail->HTMLBody() : walk.mail->Body();
    return Contains(AsciiLower(body), "quillbox");
  } catch (const std::exception&) {
    return false;
  }
}

// Whether the walk passes an attachment by: for its name (the info file, link files without
// content of their own, names without an extension) or for its kind. An attachment that only
// its name keeps in the mail is noted for the summary.
bool PassedBy(AddinContext& ctx, const Walk& walk, const Ref<ol::Attachment>& attachment,
              const std::string& name, const std::string& ext) {
  const bool infoFileName = AsciiLower(name) == AsciiLower(kInfoFileName);
  const NameSkip skip = SkippedForName(name, ext, infoFileName && CarriesComment(walk));
  if (skip == NameSkip::None) return LeftOutByKind(ctx, walk, attachment, ext);
  if (skip != NameSkip::Quietly && !LeftOutByKind(ctx, walk, attachment, ext)) {
    NoteSkippedAttachment(ctx, walk.mail, name, skip);
  }
  return true;
}

// The result words of one attachment.
std::string Process(AddinContext& ctx, const Walk& walk, const Ref<ol::Attachment>& attachment,
                    const std::string& name) {
  if (!walk.manualSave) return ProcessAttachment(ctx, attachment);
  std::string rule;
  return SaveAttachment(ctx, attachment, name, "", false, -1, ctx.state.entry, rule, false)
             ? "Delete;"
             : "Error;";
}

// Whether a change of the mail can be saved. A store that cannot write a message back without
// altering the rest of it says so before anything of the mail is filed; a host that does not
// tell lets the save decide.
bool CanSaveChanges(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  std::string access;
  try {
    Ref<safe::SecureMail> secure = ctx.platform.components.CreateSecureMail();
    secure->SetItem(mail);
    access = secure->Fields(safe::PR_ACCESS);
  } catch (const std::exception&) {
    return true;
  }
  const long rights = swapout::LeadingNumber(access);
  return access.empty() || (rights & safe::MAPI_ACCESS_MODIFY) != 0;
}

// Walks the attachments from the last to the first; what was filed or deleted leaves the mail.
// False, before anything is done, when the walk meets an attachment to work on in a mail whose
// changes cannot be saved (the error names the mail).
bool WalkAttachments(AddinContext& ctx, const Walk& walk) {
  Ref<ol::Attachments> attachments = walk.mail->Attachments();
  bool saveChecked = false;
  for (long i = attachments->Count(); i >= 1; --i) {
    Ref<ol::Attachment> attachment = attachments->Item(i);
    const std::string name = attachment->FileName();
    const std::string ext = GetExtension(name);
    if (PassedBy(ctx, walk, attachment, name, ext)) continue;
    if (!saveChecked && !CanSaveChanges(ctx, walk.mail)) {
      AddMailError(ctx, walk.mail,
                   ctx.text("Die E-Mail kann nicht geändert werden, ohne ihren übrigen Inhalt zu "
                            "verändern; ihre Anlagen bleiben in ihr.",
                            "The e-mail cannot be changed without altering the rest of it; its "
                            "attachments stay in it."));
      return false;
    }
    saveChecked = true;
    if (!walk.ignore && ext == "vcf") SaveVcard(ctx, ctx.state.entry, walk.profile, attachment);
    const std::size_t errors = ctx.state.errorText.size();
    const std::string result = Process(ctx, walk, attachment, name);
    NameMailInErrors(ctx, walk.mail, errors);
    // Filed content is removed before the walk may stop, so that the mail and its records agree.
    if (Contains(result, "Delete")) attachment->Delete();
    if ((Contains(result, "Error") && walk.automatic) || ctx.state.cancel) break;
  }
  return true;
}

bool HasInfoFile(const Ref<ol::MailItem>& mail) {
  Ref<ol::Attachments> attachments = mail->Attachments();
  for (long i = attachments->Count(); i >= 1; --i) {
    if (AsciiLower(attachments->Item(i)->FileName()) == AsciiLower(kInfoFileName)) return true;
  }
  return false;
}

// Why the info file is missing. When it could not even be written to disk, the system's
// reason says what to do; the advice on the temporary attachments folder is for a file that was
// written but could not be attached.
std::string MissingInfoFileReason(AddinContext& ctx) {
  const std::error_code& error = ctx.state.infoFileError;
  if (error == std::errc::no_space_on_device || error.value() == EDQUOT)
    return ctx.state.text("Datenträger voll\r\n", "Disk full\r\n");
  if (error) return error.message() + "\r\n";
  return ctx.state.text(
      "Bitte leeren Sie den Ordner für temporäre Anlagen\r\n"
      "(siehe Expertenmodus -> Register \"Extras\")\r\n",
      "Please empty the temporary attachments folder\r\n(see expert mode -> tab \"Extras\")\r\n");
}

void ReportMissingInfoFile(AddinContext& ctx) {
  const std::string prompt =
      ctx.state.text("Die Infodatei \"Quillbox.txt\" konnte nicht erstellt werden!\r\n\r\n",
                     "The info file \"Quillbox.txt\" could not be created!\r\n\r\n") +
      MissingInfoFileReason(ctx) +
      ctx.state.text("Mehr Informationen anzeigen?", "Show more information?");
  if (MsgBox(ctx, prompt, vbYesNo + vbCritical) == vbYes) {
    // A help page that cannot be shown (no browser) is no failure of the mail.
    try {
      ctx.platform.shell.open(kInfoFileHelpPage);
    } catch (const std::exception&) {
    }
  }
  ctx.state.cancel = true;
}

// Writes the comment and the info file; false when the info file did not make it into the
// mail (the run is then cancelled). `stored` tells whether the mail was saved with its comment,
// and so without the attachments that were filed.
bool WriteRecords(AddinContext& ctx, const Ref<ol::MailItem>& mail, int format, bool& stored) {
  if (ctx.state.recordBuffer.empty()) return true;
  stored = InsertComment(ctx, mail, RecordBufferText(ctx.state), format);
  if (stored && !HasInfoFile(mail)) {
    ReportMissingInfoFile(ctx);
    return false;
  }
  return true;
}

void RestoreDefaultPrinter(AddinContext& ctx) {
  try {
    if (!ctx.state.defaultPrinter) return;  // nothing was printed: nothing to put back
    const std::string remembered = *ctx.state.defaultPrinter;
    if (!remembered.empty() && GetDefaultPrinter(ctx) != remembered) SetPrinter(ctx, remembered);
  } catch (const std::exception&) {
  }
}

// Walks and saves the mail; false when the work on it ends here. A mail that is not saved keeps
// every attachment, so whatever was filed for it is taken back and the failure is reported with
// the mail's name.
bool FileAndSave(AddinContext& ctx, Walk& walk, int format, long& line, bool& changed) {
  MailFilings filings(ctx, ctx.state.entry);
  bool stored = false;
  try {
    bool done = WalkAttachments(ctx, walk);
    if (done) {
      line = 130;
      done = WriteRecords(ctx, walk.mail, format, stored);
      if (!done) {
        // Listed with the mail, so that the run ends as one with an error, not as one cancelled.
        AddMailError(ctx, walk.mail,
                     ctx.text("Die Infodatei \"Quillbox.txt\" konnte nicht erstellt werden: ",
                              "The info file \"Quillbox.txt\" could not be created: ") +
                         MissingInfoFileReason(ctx));
        changed = stored;
      }
    }
    if (done) {
      changed = !ctx.state.recordBuffer.empty();
      line = 140;
      if (!walk.mail->Saved()) {
        changed = true;
        walk.mail->Save();
      }
    }
    // What was filed stays filed unless taken back below.
    filings.Keep();
    if (!done) return false;
  } catch (const std::exception& error) {
    if (stored) {
      // The mail is saved without the filed attachments and links to their files: taking the
      // files back now would lose them.
      filings.Keep();
      AddMailError(ctx, walk.mail, error.what());
      changed = true;
      return false;
    }
    filings.TakeBack();
    AddMailError(ctx, walk.mail,
                 std::string(error.what()) + "\r\n" +
                     ctx.text("Die E-Mail wurde nicht geändert; ihre Anlagen bleiben in ihr.",
                              "The e-mail was not changed; its attachments stay in it."));
    changed = false;
    return false;
  }
  return true;
}

// Why the user folder could not be made below the documents folder ("" when that is unknown).
std::string UserFolderProblem(AddinContext& ctx) {
  const std::string documents = ctx.platform.knownFolders.documents();
  if (documents.empty()) return "";
  const std::string path = documents + (documents.back() == '/' ? "" : "/") + "Korvex/Quillbox/";
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return error ? path + ": " + error.message() : "";
}

// Without a user folder nothing can be filed: the run stops, and as nothing went as asked, the
// reason goes into the error text as well (a full or read-only disk is no cancel by the user).
bool UserFolderReady(AddinContext& ctx) {
  settings::FolderResult folder =
      settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language);
  if (!folder.path.empty()) return true;
  if (!folder.error.empty()) {
    MsgBox(ctx, folder.error, vbCritical);
    const std::string problem = UserFolderProblem(ctx);
    ctx.state.errorText += folder.error + (problem.empty() ? "" : "\r\n" + problem) + "\r\n\r\n";
  }
  return false;
}

// Steps from the choice of the entry to the saved mail; true when the mail was changed.
bool SwapOutAttachments(AddinContext& ctx, Walk& walk, long& line) {
  bool changed = false;
  const int format = GetBodyFormat(ctx, walk.mail);
  if (format == ol::olFormatRichText || format == ol::olFormatUnspecified) return false;
  walk.format = format;
  line = 70;
  settings::ReceiveSet set = settings::ChooseReceiveSet(
      ctx.settings, GetSenderAddress(ctx, walk.mail), ctx.state.language);
  ctx.state.entry = set.entry;
  const std::string section = swapout::ReceiveSection(set.entry);
  if (set.inEffect) {
    line = 90;
    if (!walk.ignore) {
      walk.doNotProcess =
          DoNotProcessList(ctx.settings.get(section, "ReceiveOptionsTextBoxDoNotProcess"));
      walk.listActive = ctx.settings.getBool(section, "ReceiveOptionsCheckBoxDoNotProcess");
    }
    if (IsSignedMail(ctx, walk.mail)) return false;
    line = 110;
    if (!walk.manualSave && ctx.settings.getBool(section, "ReceiveOptionsCheckBoxMoveMailBefore")) {
      walk.mail = GetMovedItem(ctx, walk.mail, walk.profile, walk.ignore);
    }
    line = 120;
    swapout::TempFolder(ctx);
    if (!FileAndSave(ctx, walk, format, line, changed)) return false;
  }
  line = 150;
  if (!ctx.state.cancel && ctx.settings.getBool(section, "ReceiveOptionsCheckBoxMoveMailAfter")) {
    walk.mail = GetMovedItem(ctx, walk.mail, walk.profile, walk.ignore);
  }
  return changed;
}

// From the records of the mail to its end; true when the mail was changed.
bool SwapOutMail(AddinContext& ctx, Walk& walk, const Ref<ol::MailItem>& mail, long& line) {
  Ref<ol::OutlookItem> item = mail;
  CheckRTF(ctx, item);
  walk.mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  if (!walk.mail) return false;
  line = 30;
  Ref<ol::Attachments> attachments;
  AttachmentRecords records;
  if (!GetAttachments(ctx, walk.mail, attachments, records, walk.shift)) return false;
  line = 40;
  ctx.state.recordBuffer.clear();
  walk.ignore = walk.manualSave || ctx.settings.getBool("Settings", "CheckBoxIgnoreOptions");
  walk.profile = ctx.application->Session()->CurrentProfileName();
  return SwapOutAttachments(ctx, walk, line);
}

}  // namespace

SwapOutOutcome SwapOut(AddinContext& ctx, const Ref<ol::MailItem>& mail, bool automatic,
                       bool manualSave) {
  SwapOutOutcome outcome;
  long line = 10;
  // The run's error text collects every mail's entries; the outcome has this mail's own.
  const std::size_t errorsBefore = ctx.state.errorText.size();
  try {
    ctx.state.cancel = false;
    // A printer remembered for an earlier mail must not be put back for this one.
    ctx.state.defaultPrinter.reset();
    if (UserFolderReady(ctx)) {
      line = 20;
      Walk walk;
      walk.automatic = automatic;
      walk.shift = ctx.settings.getBool("General", "SHIFT");
      walk.ctrl = ctx.settings.getBool("General", "CTRL");
      walk.manualSave = manualSave;
      outcome.changed = SwapOutMail(ctx, walk, mail, line);
    } else {
      ctx.state.cancel = true;
    }
  } catch (const std::exception& error) {
    ctx.ReportError(kSource, error, line);
  }
  RestoreDefaultPrinter(ctx);
  outcome.cancelled = ctx.state.cancel;
  if (ctx.state.errorText.size() > errorsBefore) {
    outcome.errors = ctx.state.errorText.substr(errorsBefore);
  }
  return outcome;
}

}  // namespace qb
