/*
 * Decides, before an item is sent, whether to ask the user about a missing subject or location,
 * unsafe attachments, or attachments the text mentions that the mail lacks. CheckBeforeSend trims
 * the item, gathers SendFindings through CollectSendFindings and shows them in frmMsgBox.
 * Afterwards it copies the values left in "General" "NewSubject" and "NewLocation" back into the
 * item. The phrase list, own-vCard list and blocked-extension list feed the attachment checks, and
 * the shared cancel flag carries the dialog's outcome.
 */
#include "sendcheck/SendChecks.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands/CommandFunctions.h"
#include "commands/ReplyText.h"
#include "engine/ItemTests.h"
#include "engine/Utf8Text.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "host/platform/BlockedFileTypes.h"
#include "sendcheck/frmMsgBox.h"
#include "settings/KeyInventory.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

// Only spaces, tabs and line breaks are stripped, and a text made of nothing else becomes empty.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

bool endsWithAnyCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         AsciiLower(text.substr(text.size() - tail.size())) == AsciiLower(tail);
}

// The quoted mail begins at the first of these, searched in this order.
// Where the host keeps the user's signatures and own vCards.
std::string signatureFolder(AddinContext& ctx) {
  // An empty application-data path yields an empty folder, which GetVcards reports as an error.
  const std::string data = ctx.platform.knownFolders.applicationData();
  return data.empty() ? "" : data + "/quillbox/Signatures/";
}

// A bare reply prefix ("AW:", "RE:") is no subject.
bool subjectMissing(const std::string& subject) {
  // Only the first colon counts. "AW:" is missing (colon at the last index, 2), "Re: Hi" is not,
  // and neither is "a:b:", because its first colon is at 1.
  return subject.empty() || subject.find(':') == subject.size() - 1;
}

// The location of an appointment, or of the appointment a meeting item stands for; nothing
// when the item has none that can be read.
Ref<ol::AppointmentItem> appointmentOf(const Ref<ol::OutlookItem>& item) {
  if (auto appointment = std::dynamic_pointer_cast<ol::AppointmentItem>(item)) return appointment;
  if (auto meeting = std::dynamic_pointer_cast<ol::MeetingItem>(item)) {
    try {
      return meeting->GetAssociatedAppointment(false);
    } catch (const std::exception&) {
    }
  }
  return nullptr;
}

std::vector<std::string> splitPhrases(const std::string& text) {
  std::vector<std::string> phrases;
  // Phrases are lowercased here so that they match the lowercased body in WarnAttachments. For
  // example, "Anlage;;Attached;" gives {"anlage","attached"}.
  const std::string lower = LowerCase(text);
  std::size_t start = 0;
  while (start <= lower.size()) {
    std::size_t end = lower.find(';', start);
    if (end == std::string::npos) end = lower.size();
    // An empty phrase would be found in every text.
    if (end > start) phrases.push_back(lower.substr(start, end - start));
    start = end + 1;
  }
  return phrases;
}

}  // namespace

std::string DefaultPhrases(bool german) {
  return settings::DefaultOf(settings::kAppQuillbox, "Options", german ? "PhrasesDE" : "PhrasesEN");
}

std::vector<std::string> StoredPhrases(AddinContext& ctx, bool german) {
  return splitPhrases(ctx.settings.get("Options", german ? "PhrasesDE" : "PhrasesEN"));
}

std::string GetVcards(AddinContext& ctx) {
  const std::string folder = signatureFolder(ctx);
  if (folder.empty()) {
    MsgBox(ctx,
           ctx.text("Fehler beim Ermitteln des Ordners für Signaturen.",
                    "Error while retrieving folder for signatures."),
           forms::vbCritical);
    return ctx.text("Ohne", "Without");
  }
  std::string list;
  std::error_code error;
  int seen = 0;
  // The iterator takes an error code, so a missing or unreadable folder ends the loop with an
  // empty list instead of throwing. At most 1001 entries of any kind are examined.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (++seen > 1001) break;
    const std::string name = it->path().filename().string();
    if (endsWithAnyCase(name, ".vcf")) list += ";" + name.substr(0, name.size() - 4);
  }
  while (list.find(";;") != std::string::npos) list.replace(list.find(";;"), 2, ";");
  // With the ";;" collapsing above, these trims leave single separators. Cards Me.vcf and Work.vcf
  // give "Without;Me;Work" in directory order, and a folder without cards gives just "Without;".
  if (!list.empty() && list.front() == ';') list.erase(0, 1);
  if (!list.empty() && list.back() == ';') list.pop_back();
  return std::string(ctx.text("Ohne;", "Without;")) + list;
}

bool IsVcardOfArray(AddinContext& ctx, const std::string& fileName) {
  if (!ctx.settings.getBool("Options", "OptionsCheckBoxIgnoreOwnVcards")) return false;
  if (!endsWithAnyCase(fileName, ".vcf")) return false;
  // The name without ".vcf" is trimmed and compared exactly, case included, with each trimmed
  // entry of GetVcards, which reads the signature folder on every call.
  const std::string name = trimmed(fileName.substr(0, fileName.size() - 4));
  const std::string cards = GetVcards(ctx);
  std::size_t start = 0;
  while (start <= cards.size()) {
    std::size_t end = cards.find(';', start);
    if (end == std::string::npos) end = cards.size();
    if (trimmed(cards.substr(start, end - start)) == name) return true;
    start = end + 1;
  }
  return false;
}

bool CheckUnsafeFiles(const Ref<ol::Attachments>& attachments, std::string& list) {
  list.clear();
  bool found = false;
  for (long i = 1; i <= attachments->Count(); ++i) {
    try {
      const std::string name = attachments->Item(i)->FileName();
      const auto dot = name.rfind('.');
      if (dot == std::string::npos) continue;
      const std::string extension = AsciiLower(name.substr(dot + 1));
      // Only the lowercased text after the last dot counts, so "report.PDF.js" gives "js". A tail
      // longer than 10 characters, or one containing ?, & or =, is not treated as an extension.
      if (extension.size() > 10 || extension.find_first_of("?&=") != std::string::npos) continue;
      const auto& blocked = BlockedFileTypes();
      if (std::find(blocked.begin(), blocked.end(), extension) == blocked.end()) continue;
      if (!list.empty()) list += "\r\n";
      list += "-> " + name;
      found = true;
    } catch (const std::exception&) {
    }
  }
  return found;
}

bool WarnAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                     const std::vector<std::string>& phrases, std::string& found) {
  const std::string text = LowerCase(GetReply(mail->Body()));
  for (const std::string& phrase : phrases) {
    // Only the first phrase found decides the result: it is reported in found, and later phrases
    // are not tested.
    if (phrase.empty() || text.find(phrase) == std::string::npos) continue;
    found = phrase;
    auto attachments = mail->Attachments();
    for (long i = 1; i <= attachments->Count(); ++i) {
      Ref<ol::Attachment> attachment = attachments->Item(i);
      // One attachment that is neither an own vCard nor embedded makes the result false. A mail
      // with no attachments, or only such ones, gives true.
      if (!IsVcardOfArray(ctx, attachment->FileName()) && !IsEmbedded(ctx, mail, attachment))
        return false;
    }
    return true;
  }
  return false;
}

void InsertBlanks(AddinContext& ctx, const Ref<ol::OutlookItem>& item) {
  try {
    // Nothing is filled in when the host's own no-subject warning is chosen, or for an item that
    // already has an EntryID.
    if (ctx.settings.getBool("Options", "UseOutlookNoSubjectWarning")) return;
    if (!item->EntryID().empty()) return;
    if (item->Subject().empty()) item->SetSubject(" ");
    if (auto appointment = std::dynamic_pointer_cast<ol::AppointmentItem>(item)) {
      if (appointment->Location().empty()) appointment->SetLocation(" ");
    }
  } catch (const std::exception&) {
  }
}

SendFindings CollectSendFindings(AddinContext& ctx, const Ref<ol::OutlookItem>& item, bool isMail) {
  SendFindings findings;
  std::string subject;
  try {
    subject = trimmed(item->Subject());
  } catch (const std::exception&) {
  }
  const bool warnEmpty = ctx.settings.getBool("Options", "ExtrasCheckBoxWarnEmptySubject");
  // Subject and location are judged only when the empty-subject warning option is on.
  if (warnEmpty) {
    findings.askSubject = subjectMissing(subject);
    findings.subject = subject;
    if (!isMail) {
      findings.askLocation = true;  // unreadable counts as missing
      try {
        // Items that are neither appointments nor meeting items keep askLocation true, and so do
        // those whose location cannot be read.
        if (auto withLocation = appointmentOf(item)) {
          findings.location = trimmed(withLocation->Location());
          findings.askLocation = findings.location.empty();
        }
      } catch (const std::exception&) {
      }
    }
  }
  if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item); isMail && mail) {
    bool unsafe = false;
    try {
      std::string list;
      if (ctx.settings.getBool("Options", "OptionsCheckBoxUnlockUnsafeFiles") &&
          ctx.settings.getBool("Options", "OptionsCheckBoxWarnUnsafeFiles") &&
          CheckUnsafeFiles(mail->Attachments(), list)) {
        unsafe = true;
        findings.message = std::string(ctx.text("Achtung: Sie möchten unsichere Anlagen senden!",
                                                "Attention: You are going to send unsafe files!")) +
                           "\r\n" + list + "\r\n" +
                           ctx.text("Der Empfänger kann diese im Normalfall nicht öffnen.",
                                    "The recipient normally can not see them.");
      }
    } catch (const std::exception&) {
    }
    try {
      std::string phrase;
      // The missing-attachments check runs only when no unsafe warning was built, so message holds
      // at most one of the two texts.
      if (!unsafe && ctx.settings.getBool("Options", "OptionsCheckBoxWarnMissingAttachments") &&
          WarnAttachments(ctx, mail, StoredPhrases(ctx, ctx.state.german()), phrase)) {
        findings.message = std::string(ctx.text("Sollte die E-Mail nicht Anlagen enthalten?",
                                                "Should the e-mail not contain attachments?")) +
                           "\r\n" + ctx.text("Im Text gefunden: ", "Found in the text: ") + "\"" +
                           phrase + "\"";
      }
    } catch (const std::exception&) {
    }
  }
  return findings;
}

bool CheckBeforeSend(AddinContext& ctx, const Ref<ol::OutlookItem>& item, bool isMail) {
  ctx.settings.set("General", "NewSubject", "");
  ctx.settings.set("General", "NewLocation", "");
  ctx.state.cancel = false;
  auto appointment = std::dynamic_pointer_cast<ol::AppointmentItem>(item);
  std::string subject;
  try {
    // Unsaved changes are saved before anything is read, and a failed save does not stop the
    // check.
    if (!item->Saved()) item->Save();
  } catch (const std::exception&) {
  }
  try {
    subject = trimmed(item->Subject());
    // The trimmed subject and location are written back, so the later checks and the send see them
    // without surrounding blanks.
    item->SetSubject(subject);
    if (appointment) appointment->SetLocation(trimmed(appointment->Location()));
  } catch (const std::exception&) {
  }
  // Holding Shift skips all checks and lets the send go on, after the trimming above has already
  // been done.
  if (GetShiftKey(ctx)) return false;

  SendFindings findings = CollectSendFindings(ctx, item, isMail);
  const bool warnEmpty = ctx.settings.getBool("Options", "ExtrasCheckBoxWarnEmptySubject");
  if (findings.message.empty() && !findings.askSubject && !findings.askLocation) return false;

  // The ask flags are copied because findings is moved into the dialog below.
  const bool askedSubject = findings.askSubject, askedLocation = findings.askLocation;
  Ref<ol::Inspector> inspector;
  try {
    inspector = item->GetInspector();
  } catch (const std::exception&) {
  }
  MinimizeWindow(ctx, inspector);
  {
    frmMsgBox dialog(ctx, std::move(findings));
    if (!dialog.show()) ctx.state.cancel = true;  // a check already open: this send waits
  }
  // Cancelling returns true, which stops the send. Blank placeholders go back into an empty
  // subject or location under the same option as in InsertBlanks, and the cancel flag is reset for
  // the next check.
  if (ctx.state.cancel) {
    RestoreWindow(ctx);
    try {
      if (warnEmpty && !ctx.settings.getBool("Options", "UseOutlookNoSubjectWarning")) {
        if (item->Subject().empty()) item->SetSubject(" ");
        if (appointment && appointment->Location().empty()) appointment->SetLocation(" ");
      }
    } catch (const std::exception&) {
    }
    ctx.state.cancel = false;
    return true;
  }
  try {
    // Only the fields that were asked about are overwritten, each with the value the setting holds
    // after the dialog; that value was cleared to empty at the start.
    if (askedSubject) item->SetSubject(ctx.settings.get("General", "NewSubject"));
    if (askedLocation) {
      if (auto withLocation = appointmentOf(item))
        withLocation->SetLocation(ctx.settings.get("General", "NewLocation"));
    }
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace qb
