#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/Outlook.h"

// Small tests and lookups on mails, attachments and files that the engine and many dialogs
// share: sensitive and signed mails, embedded and real attachments, sizes, body formats, file
// digests, and the lookups of folders and items by path or identifiers.
namespace qb {

// True when the mail is to be skipped as personal. A mail whose sensitivity or message class
// cannot be read counts as personal; with ask the user decides.
bool SensitivityMail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, bool ask);
// True for S/MIME mails, and for mails whose message class cannot be read.
bool IsSignedMail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);
// The message class read through the store-access library; "" when it cannot be read.
std::string GetMessageClass(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);

// True for an item embedded as an object (not an attached .msg or .eml) and for a picture that
// an HTML body shows through "cid:". False on any failure.
bool IsEmbedded(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                const Ref<ol::Attachment>& attachment);
// A file or attached message the user attached: not embedded, and not the info file.
bool IsRealAttachment(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                      const Ref<ol::Attachment>& attachment);
// True when an entry of the list, in lower case, equals the extension (entries not trimmed).
bool DoNotProcess(const std::string& extension, const std::vector<std::string>& list);

// The attachment's size in bytes as the store records it. Failures reach the caller.
std::int64_t GetAttachmentSize(AddinContext& ctx, const Ref<ol::Attachment>& attachment);
// 0 unknown, 1 plain text, 2 HTML, 3 rich text.
int GetBodyFormat(AddinContext& ctx, const Ref<ol::OutlookItem>& mail);
// Turns a rich-text mail into an HTML mail when "Settings" "CheckBoxRTF2HTML" asks for it.
void CheckRTF(AddinContext& ctx, Ref<ol::OutlookItem>& mail);

// The file's digest as upper-case hexadecimal digits (algorithm "MD5"); "" when the file does
// not exist or cannot be read.
std::string GetHashFromFile(AddinContext& ctx, const std::string& path,
                            const std::string& algorithm = "MD5");

// Imports an attached vCard into the entry's contacts folder (when the entry asks for it).
// A card whose contact window does not appear is left alone for the rules to handle.
void SaveVcard(AddinContext& ctx, const std::string& entry, const std::string& profileName,
               const Ref<ol::Attachment>& attachment);
// The "FN:" of a vCard file; "" when it has none or cannot be read.
std::string GetVcardName(const std::string& path);
// Undoes the encodings of German letters and a few quoted-printable codes in a vCard line.
std::string DecodeVCF(const std::string& text);

// The folder of an Outlook folder path ("\\Store\Inbox\Sub"); missing levels are created.
// nullptr when the store does not exist or a level cannot be made.
Ref<ol::Folder> GetFolderFromFolderPath(AddinContext& ctx, const std::string& path);
// By entry and store id, then by entry id alone; nullptr when both fail.
Ref<ol::Folder> GetOutlookFolder(AddinContext& ctx, const std::string& entryID,
                                 const std::string& storeID);
Ref<ol::OutlookItem> GetItem(AddinContext& ctx, const std::string& entryID,
                             const std::string& storeID);
// Deletes an item for good, past Deleted Items; the reference is released in every case.
bool DestroyItem(AddinContext& ctx, Ref<ol::OutlookItem>& item);
// Sorts ascending without regard to letter case (the first 501 entries take part).
void SortArray(std::vector<std::string>& list);
// Whether "Korvex" "Temp" marks the item as a template.
bool IsTemplate(AddinContext& ctx, const std::string& entryID);

}  // namespace qb
