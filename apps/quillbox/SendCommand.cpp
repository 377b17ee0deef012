/*
 * Sends a stored mail from its window, or checks a message file without sending it. check-send
 * relies on a store that holds that one file, so its Inbox must list exactly one item.
 */
#include "SendCommand.h"

#include <ostream>

#include "ReplyCommand.h"
#include "linux/maildir/MaildirUserActions.h"
#include "sendcheck/SendChecks.h"

namespace qb::app {

namespace {

// The message as lines for a terminal: CR LF becomes LF.
std::string terminalText(std::string text) {
  // After each erase the LF moves into the found position, so the next search starts there:
  // "a\r\nb\r\n" becomes "a\nb\n".
  for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  return text;
}

}  // namespace

int RunSendCommand(const CommandLine& line, HostProgram& host, std::ostream& out) {
  if (line.words.size() != 2) throw UsageError("usage: quillbox send ENTRYID");
  Ref<ol::MailItem> mail = MailOfEntryId(host, line.words[1]);
  // The window comes first, because sendFromWindow works on its inspector.
  mail->Display();
  if (!maildir::sendFromWindow(mail->GetInspector())) {
    out << "not sent: the check before sending stopped it\n";
    return kExitCancelled;
  }
  // The folder named is the one that holds the mail after sending.
  out << "sent to " << mail->Parent()->Name() << "\n";
  return host.errorReports() > 0 ? kExitErrors : kExitOk;
}

int RunCheckSendCommand(const CommandLine& line, HostProgram& host, std::ostream& out) {
  if (line.words.size() != 2) throw UsageError("usage: quillbox check-send FILE.eml");
  auto inbox = host.application().Session()->GetDefaultFolder(ol::olFolderInbox);
  auto items = inbox->Items();
  if (items->Count() != 1) throw UsageError("cannot read " + line.words[1]);
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(1));
  if (!mail) throw UsageError(line.words[1] + " is no mail");
  AddinContext& ctx = host.addin().context();
  const SendFindings findings = CollectSendFindings(ctx, mail, true);
  bool stop = false;
  if (!findings.message.empty()) {
    out << terminalText(findings.message) << "\n";
    stop = true;
  }
  // Both findings may be printed, and either one alone gives kExitFindings.
  if (findings.askSubject) {
    out << ctx.text("Die E-Mail hat keinen Betreff.", "The e-mail has no subject.") << "\n";
    stop = true;
  }
  return stop ? kExitFindings : kExitOk;
}

}  // namespace qb::app
