#pragma once

#include <string>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// Records from the link attachments that three other attachment tools leave in mails: the
// records carry only the stored file (field 2) and "name;link attachment name" (field 3).
namespace qb {

// Link files "name-ext.drv" of Dravimo.
void GetDRVAttachments(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                       AttachmentRecords& records);
// Text notes (".txt") and shortcuts of Tessaro.
void GetTSRAttachments(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                       AttachmentRecords& records);
// Shortcuts of Brindle.
void GetBKAttachments(AddinContext& ctx, const Ref<ol::Attachments>& attachments,
                      AttachmentRecords& records);

// Saves the attachment as a shortcut file in `folder` and reads its target ("" when it is no
// shortcut); `name` becomes the original file name + ";" + the display name.
void GetLink(AddinContext& ctx, const Ref<ol::Attachment>& attachment, const std::string& folder,
             std::string& target, std::string& name);
// Reads "Original file name: " and "File saved to: " from a text note of Tessaro.
void GetLinkFromTextFile(AddinContext& ctx, const Ref<ol::Attachment>& attachment,
                         const std::string& folder, std::string& path, std::string& name);

// Appends the folders listed in Dravimo's "DRVRUN.TXT" (in the Windows folder) to "Options"
// "SearchPathes".
void GetDRVSearchPathes(AddinContext& ctx);

// The uninstall keys by which the three tools are recognised.
inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr const char* kDravimoUninstall = "Dravimu_is1";
inline constexpr const char* kTessaroUninstall = "{6F1D2C7A-4B8E-4E52-9A3D-2C5B7E91F0A4}";
inline constexpr const char* kBrindleUninstall = "{B3E8A215-7C4F-4D96-8E02-51A9C6D3F7B8}";

}  // namespace qb
