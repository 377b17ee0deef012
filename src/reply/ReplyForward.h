#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookItems.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The reply and forward handling: what a new reply or forward carries of the original's
// attachments. The mark it reads ("QuillboxCheck", "QuillboxRecipients", "QuillboxAction") is
// written by SaveAction and removed before this runs.

// The decision and dispatch for one new mail: which of the original's attachments and stored
// files it carries, by the recipient's reply or forward settings.
void CheckAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                      const std::string& recipients, const std::string& action);
// The mail being answered, by "General" "OriginalMailEntryID" and "OriginalMailStoreID";
// nullptr when there is none (any more).
Ref<ol::MailItem> GetOriginalMail(AddinContext& ctx, const Ref<ol::MailItem>& mail);
// The recipient entry whose reply ("Reply", "ReplyAll") or forward settings decide: the
// recipient's own, then its domain's, then the default entry.
std::string ReplySettingsEntry(AddinContext& ctx, const std::string& recipients,
                               const std::string& action);
// The recipient text as the settings are keyed: a single recipient shown by name is taken by
// its (decoded) address; anything else stays as it is.
std::string RecipientAddressText(const Ref<ol::MailItem>& mail, const std::string& recipients);

// The mail's To line as the host gives it, with ";" appended when it has two or more
// recipients, so that any text with a ";" stands for several.
std::string GetRecipients(AddinContext& ctx, const Ref<ol::MailItem>& mail);
// True for a mail that carries no mark (any more).
bool MailIsProcessed(AddinContext& ctx, const Ref<ol::MailItem>& mail);
// True for a mail the add-in built and saved itself (listed in section "EntryIDs").
bool IsProgramMail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

// True when Word edits the mail: always on hosts above version 11 (Word is their only editor),
// otherwise when the mail's own window uses Word (editor type 4 and Word mail).
bool WordIsEditor(AddinContext& ctx, const Ref<ol::MailItem>& mail);
// The window test of WordIsEditor for one item window; false without a window.
bool IsWordEditorWindow(const Ref<ol::Inspector>& inspector);

}  // namespace qb
