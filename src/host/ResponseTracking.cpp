#include "host/ResponseTracking.h"

#include "commands/CommandFunctions.h"
#include "host/platform/OutlookFolders.h"
#include "host/platform/OutlookUi.h"
#include "reply/ReplyForward.h"

namespace qb {

namespace {

// The add-in runs one timer of its own; its identifier on the host's loop.
constexpr EventLoop::TimerId kCheckTimer = 0x51424348;

// The host refuses to add a property a mail already carries, and the mark's steps ignore that,
// so a mark already on the mail stays as it was.
void addProperty(const Ref<ol::MailItem>& mail, const std::string& name, const std::string& value) {
  auto properties = mail->UserProperties();
  if (properties->Find(name)) return;
  properties->Add(name, ol::olText)->SetValue(value);
}

std::string propertyValue(const Ref<ol::MailItem>& mail, const std::string& name) {
  auto property = mail->UserProperties()->Find(name);
  return property ? property->Value() : std::string();
}

void removeProperty(const Ref<ol::MailItem>& mail, const std::string& name) {
  if (auto property = mail->UserProperties()->Find(name)) property->Delete();
}

}  // namespace

bool SaveAction(AddinContext& ctx, const Ref<ol::MailItem>& response,
                const Ref<ol::MailItem>& source, const std::string& action) {
  if (GetShiftKey(ctx)) return false;
  // A response is marked by its original's event and again when its window opens; the first
  // mark, which knows the action, stays.
  addProperty(response, "QuillboxCheck", "New");
  if (source) {
    ctx.settings.set("General", "OriginalMailEntryID", source->EntryID());
    auto folder = source->Parent();
    ctx.settings.set("General", "OriginalMailStoreID", folder ? folder->StoreID() : "");
  }
  addProperty(response, "QuillboxAction", action);
  addProperty(response, "QuillboxRecipients", GetRecipients(ctx, response));
  return true;
}

bool EnableTimer(AddinContext& ctx, std::chrono::milliseconds interval) {
  EventLoop& loop = ctx.platform.eventLoop;
  if (ctx.state.timerId != 0 && loop.timerPending(kCheckTimer)) return false;
  try {
    loop.startTimer(kCheckTimer, interval, [&ctx] { CheckInspectors(ctx); });
  } catch (const std::exception&) {
    ctx.state.timerId = 0;
    return false;
  }
  ctx.state.timerId = static_cast<long>(kCheckTimer);
  return true;
}

void DisableTimer(AddinContext& ctx) {
  try {
    ctx.platform.eventLoop.killTimer(kCheckTimer);
  } catch (const std::exception&) {
  }
  ctx.state.timerId = 0;
}

bool GetProperties(AddinContext& ctx, const Ref<ol::MailItem>& mail, std::string& recipients,
                   std::string& action) {
  if (propertyValue(mail, "QuillboxCheck").empty()) return false;
  recipients = propertyValue(mail, "QuillboxRecipients");
  action = propertyValue(mail, "QuillboxAction");
  if (action == "Forward") recipients = GetRecipients(ctx, mail);
  // Removed before the handling runs, so a mail is handled once whatever happens in it.
  removeProperty(mail, "QuillboxCheck");
  removeProperty(mail, "QuillboxRecipients");
  removeProperty(mail, "QuillboxAction");
  return true;
}

void CheckInspectors(AddinContext& ctx) {
  DisableTimer(ctx);
  if (!ctx.application) return;
  std::vector<Ref<ol::MailItem>> mails;
  try {
    auto inspectors = ctx.application->Inspectors();
    for (long i = 1; i <= inspectors->Count(); ++i) {
      auto item = inspectors->Item(i)->CurrentItem();
      if (item && item->Class() == ol::olMail)
        if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item)) mails.push_back(mail);
    }
  } catch (const std::exception&) {
  }
  for (const auto& mail : mails) {
    try {
      std::string recipients, action;
      if (!GetProperties(ctx, mail, recipients, action)) continue;
      if (action == "Reply" || action == "ReplyAll" || action == "Forward")
        CheckAttachments(ctx, mail, recipients, action);
    } catch (const std::exception&) {
      // A mail whose properties cannot be read is skipped.
    }
  }
}

}  // namespace qb
