/*
 * Answers or forwards one stored mail the way a user would. MailOfEntryId turns the EntryID into a
 * mail, and RunReplyCommand opens that mail's window and has maildir::respond build the new mail.
 * It then waits for the add-in's timer, saves the result and prints its EntryID.
 */
#include "ReplyCommand.h"

#include <chrono>
#include <ostream>

#include "linux/maildir/MaildirUserActions.h"

namespace qb::app {

Ref<ol::MailItem> MailOfEntryId(HostProgram& host, const std::string& entryId) {
  Ref<ol::OutlookItem> item;
  try {
    item = host.application().Session()->GetItemFromID(entryId, "");
  } catch (const std::exception&) {
  }
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  // An unknown EntryID (the lookup throws) and an item that is not a MailItem both end here as a
  // usage error.
  if (!mail) throw UsageError("no mail with the EntryID " + entryId);
  return mail;
}

int RunReplyCommand(const CommandLine& line, HostProgram& host, std::ostream& out) {
  const bool forward = line.words[0] == "forward";
  // words must hold only the command and the EntryID. forward must name --to and refuses --all;
  // reply refuses --to.
  if (line.words.size() != 2 || (forward && !line.has("--to")) || (forward && line.has("--all")) ||
      (!forward && line.has("--to"))) {
    throw UsageError(forward ? "usage: quillbox forward ENTRYID --to ADDRESS"
                             : "usage: quillbox reply ENTRYID [--all]");
  }
  Ref<ol::MailItem> original = MailOfEntryId(host, line.words[1]);
  AddinContext& ctx = host.addin().context();
  // Answered from its own window, as a user would: its wrapper marks the new mail.
  original->Display();
  const auto kind = forward             ? maildir::Response::Forward
                    : line.has("--all") ? maildir::Response::ReplyAll
                                        : maildir::Response::Reply;
  Ref<ol::MailItem> response = maildir::respond(original, kind);
  if (!response) throw std::runtime_error("the host did not create the new mail");
  if (forward) response->SetTo(line.option("--to"));
  // waitUntil's result is not checked: after ten seconds the steps go on even if the timer still
  // runs.
  ctx.platform.eventLoop.waitUntil([&ctx] { return ctx.state.timerId == 0; },
                                   std::chrono::seconds(10));
  // Saved by the user now, so it stays in Drafts when its window closes.
  response->Save();
  const std::string entryId = response->EntryID();
  ctx.settings.remove("EntryIDs", entryId);
  response->Close(ol::olSave);
  original->Close(ol::olDiscard);
  out << entryId << "\n";
  return host.errorReports() > 0 ? kExitErrors : kExitOk;
}

}  // namespace qb::app
