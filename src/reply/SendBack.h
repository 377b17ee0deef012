#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookItems.h"
#include "reply/ReplyCheck.h"

// The four ways of building a new reply's or forward's attachment list from the original mail
// and its stored files. Each saves the new mail (entering it in the register of mails the
// add-in saved itself) before and after its work, with the saving flag set meanwhile.
namespace qb {

void SendBackNoAttachments(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail);
void SendBackChangedAttachments(AddinContext& ctx, ReplyCheck& check,
                                const Ref<ol::MailItem>& mail);
void SendBackAllAttachments(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail);
void SendBackChoosedAttachments(AddinContext& ctx, ReplyCheck& check,
                                const Ref<ol::MailItem>& mail);

// Saves the new mail when it has unsaved changes and enters its EntryID in section "EntryIDs".
void SaveProgramMail(AddinContext& ctx, const Ref<ol::MailItem>& mail);

}  // namespace qb
