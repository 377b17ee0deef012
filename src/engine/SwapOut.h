#pragma once

#include <string>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// One mail of a processing run: the recipient entry, its rules and their actions.
namespace qb {

// One mail of a run by the run's action; count grows by one when the mail was changed.
void ProcessItem(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, long& count);
// Swaps out the attachments of one mail; true when the mail was changed. The mail's error
// entries are added to the run's error text and given in errorText.
bool SwapOut(AddinContext& ctx, const Ref<ol::MailItem>& mail, bool automatic,
             std::string& errorText, bool& manualSave);
// Applies the entry's rules to one attachment: "Delete;", "Error;", "FileTooSmall;" words.
std::string ProcessAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment);
bool PrintAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                     const std::string& name, const std::string& folder, std::string printer);
bool DeleteAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                       const Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                       bool includeEmbedded);
bool DeleteAttachment(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                      const std::string& name, const std::string& tempFolder);
Ref<ol::MailItem> GetMovedItem(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                               const std::string& profile, bool ignoreOptions);
bool CheckPattern(const std::string& pattern, const std::string& name);
void ChangeName(const std::string& pattern, std::string& name, bool starMode);
void DeleteSentItems(AddinContext& ctx, const Ref<ol::Folder>& folder);
void ProcessSentItems(AddinContext& ctx, bool processSent, bool emptyTrash);

}  // namespace qb
