/*
 * Decides which of the original mail's attachments and stored files a new reply or forward
 * carries. CheckAttachments finds the original through IDs kept in the settings, reads its
 * attachments and records into a ReplyCheck, and picks the recipient entry whose option applies.
 * dispatch then calls one SendBack builder. The option "AskUser" shows a dialog whose answer, read
 * back from the settings, is dispatched again. The re-attach guard stays set for the whole check.
 */
#include <exception>
#include <string>

#include "commands/CommandFunctions.h"
#include "engine/AttachmentComment.h"
#include "engine/ItemTests.h"
#include "maintenance/TempFolders.h"
#include "reply/ReplyCheck.h"
#include "reply/ReplyForward.h"
#include "reply/SendBack.h"
#include "reply/frmAskUser.h"
#include "settings/RecipientSettings.h"

// The decision which attachments a new reply or forward carries, and its dispatch.
namespace qb {

namespace {

// Holds the re-attach guard for the whole check, whichever way it ends.
class GuardedCheck {
 public:
  explicit GuardedCheck(AddinState& state) : state_(state) { state_.reattachGuard = true; }
  ~GuardedCheck() { state_.reattachGuard = false; }
  GuardedCheck(const GuardedCheck&) = delete;
  GuardedCheck& operator=(const GuardedCheck&) = delete;

 private:
  AddinState& state_;
};

// True at the first attachment (indexes from 1) that IsRealAttachment accepts; one whose test
// throws counts as not real, and no attachment list gives false.
bool holdsRealAttachment(AddinContext& ctx, const ReplyCheck& check) {
  if (!check.originalAttachments) return false;
  for (long i = 1; i <= check.originalAttachments->Count(); ++i) {
    try {
      if (IsRealAttachment(ctx, check.original, check.originalAttachments->Item(i))) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

// Declared ahead because askUser and dispatch call each other.
void dispatch(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail,
              const std::string& option);

// The user decides; the answer is dispatched as if the settings had said it.
void askUser(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail) {
  // With neither a real attachment nor a record there is nothing to choose from, so there is no
  // question and no dispatch.
  if (!holdsRealAttachment(ctx, check) && check.records.empty()) return;
  // The action goes into the key the answer is read back from, so a dialog that leaves it
  // unchanged yields none of the four answers and nothing is dispatched.
  ctx.settings.set("General", "AttachmentsAskUser", check.action);
  Ref<ol::Inspector> inspector;
  try {
    inspector = mail->GetInspector();
  } catch (const std::exception&) {
  }
  MinimizeWindow(ctx, inspector);
  {
    frmAskUser dialog(ctx);
    dialog.show();
  }
  const std::string answer = ctx.settings.get("General", "AttachmentsAskUser");
  if (answer != "Choosed") RestoreWindow(ctx);  // the choice dialog restores it later
  if (answer == "Changed") dispatch(ctx, check, mail, "SendBackChangedAttachments");
  if (answer == "All") dispatch(ctx, check, mail, "SendBackAllAttachments");
  if (answer == "Choosed") dispatch(ctx, check, mail, "SendBackChoosedAttachments");
  if (answer == "None") dispatch(ctx, check, mail, "None");
}

// The option strings are distinct, so at most one branch runs; an unknown or empty option does
// nothing.
void dispatch(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail,
              const std::string& option) {
  if (option == "None") SendBackNoAttachments(ctx, check, mail);
  if (option == "SendBackChangedAttachments") SendBackChangedAttachments(ctx, check, mail);
  if (option == "SendBackAllAttachments") SendBackAllAttachments(ctx, check, mail);
  if (option == "SendBackChoosedAttachments") {
    ctx.rememberedMail = check.original;
    SendBackChoosedAttachments(ctx, check, mail);
  }
  if (option == "AskUser") askUser(ctx, check, mail);
}

// Nothing to send back: the mail loses what it quotes of the original's records.
void removeTraces(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  ctx.state.saving = true;
  SaveProgramMail(ctx, mail);
  try {
    auto attachments = mail->Attachments();
    // Walked from the last index down so a deletion leaves the indexes still to visit in place:
    // with three attachments, deleting item 3 leaves items 1 and 2 where they were.
    for (long i = attachments->Count(); i >= 1; --i) {
      if (attachments->Item(i)->FileName() == kInfoFileName) attachments->Item(i)->Delete();
    }
  } catch (const std::exception&) {
  }
  RemoveComment(ctx, mail);
  SaveProgramMail(ctx, mail);
  ctx.state.saving = false;
}

}  // namespace

// The mail argument is not read. An empty entry ID, a lookup that throws or an item that is not a
// mail all give nullptr.
Ref<ol::MailItem> GetOriginalMail(AddinContext& ctx, const Ref<ol::MailItem>&) {
  const std::string entryId = ctx.settings.get("General", "OriginalMailEntryID");
  if (entryId.empty()) return nullptr;
  try {
    auto item = GetItem(ctx, entryId, ctx.settings.get("General", "OriginalMailStoreID"));
    return std::dynamic_pointer_cast<ol::MailItem>(item);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Text that is empty, holds ";" or holds "@" comes back unchanged. Otherwise the first recipient
// whose name equals it gives its address: "Sales" with a recipient named "Sales" gives that
// address. No match returns the text as it came.
std::string RecipientAddressText(const Ref<ol::MailItem>& mail, const std::string& recipients) {
  if (recipients.empty() || recipients.find(';') != std::string::npos ||
      recipients.find('@') != std::string::npos) {
    return recipients;
  }
  try {
    auto list = mail->Recipients();
    for (long i = 1; i <= list->Count(); ++i) {
      auto recipient = list->Item(i);
      if (recipient->Name() == recipients) return recipient->Address();
    }
  } catch (const std::exception&) {
  }
  return recipients;
}

// An entry counts only when its section holds a non-empty option value. Empty or several
// recipients go straight to the default entry; otherwise the recipient's own entry is tried, then
// the one settings::DomainOf names.
std::string ReplySettingsEntry(AddinContext& ctx, const std::string& recipients,
                               const std::string& action) {
  const std::string fallback = settings::DefaultEntryName(ctx.state.language);
  if (recipients.empty() || recipients.find(';') != std::string::npos) return fallback;
  const bool forward = action == "Forward";
  const char* sub = forward ? "ForwardSettings" : "ReplySettings";
  const char* key = forward ? "ForwardOptionButtonAttachments" : "ReplyOptionButtonAttachments";
  auto defines = [&](const std::string& entry) {
    if (entry.empty()) return false;
    const auto value = ctx.settings.find(settings::RecipientSection(entry, sub), key);
    return value && !value->empty();
  };
  if (defines(recipients)) return recipients;
  const std::string domain = settings::DomainOf(recipients);
  if (defines(domain)) return domain;
  return fallback;
}

void CheckAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                      const std::string& recipients, const std::string& action) {
  // Holds the last step reached, passed to ReportError.
  long line = 10;
  ReplyCheck check;
  check.action = action;
  try {
    ctx.settings.set("General", "SendBackAction", action);
    GuardedCheck guard(ctx.state);
    line = 20;
    check.original = GetOriginalMail(ctx, mail);
    if (!check.original) return;
    line = 30;
    check.secureTempFolder = GetSecureTempFolder(ctx);
    check.tempFolder = GetTempFolder(ctx);
    const std::string addresses = RecipientAddressText(mail, recipients);
    line = 40;
    // A reply to all goes on only when GetRecipientSetting accepts the addresses; otherwise the
    // mail is left untouched.
    if (action == "ReplyAll" &&
        !settings::GetRecipientSetting(ctx.settings, addresses, ctx.state.language)) {
      return;
    }
    line = 50;
    if (!GetAttachments(ctx, check.original, check.originalAttachments, check.records, false)) {
      removeTraces(ctx, mail);
      return;
    }
    line = 60;
    const std::string entry = ReplySettingsEntry(ctx, addresses, action);
    const bool forward = action == "Forward";
    const std::string option = ctx.settings.get(
        settings::RecipientSection(entry, forward ? "ForwardSettings" : "ReplySettings"),
        forward ? "ForwardOptionButtonAttachments" : "ReplyOptionButtonAttachments");
    line = 70;
    dispatch(ctx, check, mail, option);
  } catch (const std::exception& error) {
    // So an error inside a builder or removeTraces cannot leave the saving flag set.
    ctx.state.saving = false;
    ctx.ReportError("basSwapReply1.CheckAttachments", error, line);
  }
  // Reached after every dispatch and after any error; the early returns all come before dispatch
  // could set it.
  ctx.rememberedMail = nullptr;
}

}  // namespace qb
