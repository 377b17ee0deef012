#pragma once

#include <string>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// The two traces a processed mail carries: the attachment comment at the top of its body and
// the info file "Quillbox.txt" among its attachments; their writers, removers and readers.
namespace qb {

// The info file's bytes: the 8-bit code page when every character fits, otherwise UTF-8 behind
// a byte-order mark, so that no name is lost. The reader accepts both.
std::string EncodeInfoText(AddinContext& ctx, const std::string& utf8);
std::string DecodeInfoText(AddinContext& ctx, const std::string& bytes);
// Appends one line (CR LF) to a text file kept as EncodeInfoText keeps it; a file in the code
// page is turned into UTF-8 first when the new line does not fit.
void AppendInfoLine(AddinContext& ctx, const std::string& path, const std::string& line);

// Merges the mail's earlier records with the new ones, writes the comment at the top of the
// body (1 plain text, 2 HTML; no comment for other formats) and the info file into the mail.
// True when the mail had to be saved.
bool InsertComment(AddinContext& ctx, const Ref<ol::MailItem>& mail, const std::string& newRecords,
                   int bodyFormat);

// Writes the records (without their final CR LF, then one) as "Quillbox.txt" and attaches it
// at position 1 while the re-attach guard is set.
void InsertAttachmentsInfos(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                            const std::string& recordsText);

// Removes the comment from the body (by the body format) and every "Quillbox.txt" from the
// mail. The result is that of the body's remover (false for other formats).
bool RemoveComment(AddinContext& ctx, const Ref<ol::MailItem>& mail);
bool RemoveTextComment(AddinContext& ctx, const Ref<ol::MailItem>& mail);
bool RemoveHTMLComment(AddinContext& ctx, const Ref<ol::MailItem>& mail);

// Appends the records of the attachments' info file (without "deleted" records), then those
// of the compatibility reader in force.
void GetInfosFromAttachmentFile(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                                AttachmentRecords& records);

// The mail's attachments and records. True when there is a record, or else when the mail has
// an attachment other than the info file (embedded ones only with includeEmbedded).
bool GetAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                    Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                    bool includeEmbedded);

// As GetAttachments, but true only when a record or an attachment names a picture.
bool GetPictureAttachments(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           Ref<ol::Attachments>& attachments, AttachmentRecords& records,
                           bool excludeEmbedded);

// True when the mail's info file holds a "deleted" record; `folder` takes the temporary copy.
bool IsDeletedComment(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                      const std::string& folder);

// Rebuilds a missing info file from the comment in the body; problems go to "~Error.txt" in
// the user folder. True when an info file was written.
bool RestoreTxt(AddinContext& ctx, const Ref<ol::MailItem>& mail);

// Appends text + ";" + the mail's subject + ";" + its folder path to the log file.
void WriteError(AddinContext& ctx, const std::string& logPath, const std::string& text,
                const Ref<ol::OutlookItem>& mail);

}  // namespace qb
