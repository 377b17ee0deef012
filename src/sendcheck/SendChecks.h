#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/OutlookItems.h"
#include "sendcheck/frmMsgBox.h"

namespace qb {

// The checks before a mail, appointment or meeting item goes out: a mail whose new text speaks
// of an attachment but carries none, blocked file types, an empty subject or location.

// True cancels the send. `isMail` is false for appointments and meeting items.
bool CheckBeforeSend(AddinContext& ctx, const Ref<ol::OutlookItem>& item, bool isMail);
// What the checks find in the item, without asking anything: the message of the unsafe-file
// or missing-attachment check and whether subject or location are missing.
SendFindings CollectSendFindings(AddinContext& ctx, const Ref<ol::OutlookItem>& item, bool isMail);
// Puts a single blank into the empty subject and location of a new item, so that the host's
// own empty-subject warning stays out of the way of the add-in's.
void InsertBlanks(AddinContext& ctx, const Ref<ol::OutlookItem>& item);

// True when the mail's new text holds one of the phrases (the first found goes to `found`)
// and the mail carries no attachment but own vCards and pictures of its HTML body.
bool WarnAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                     const std::vector<std::string>& phrases, std::string& found);
// True for an own vCard ("Name.vcf" where Name is a card of the signature folder).
bool IsVcardOfArray(AddinContext& ctx, const std::string& fileName);
// "Without;" (German "Ohne;") and the names of the vCards in the signature folder.
std::string GetVcards(AddinContext& ctx);
// True when an attachment's type is one the host blocks; the names go to `list`, one a line.
bool CheckUnsafeFiles(const Ref<ol::Attachments>& attachments, std::string& list);

// The phrase list of a language as stored (its defaults when the key is absent), and its
// defaults.
std::vector<std::string> StoredPhrases(AddinContext& ctx, bool german);
std::string DefaultPhrases(bool german);

}  // namespace qb
