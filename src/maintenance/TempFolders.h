#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/BlockedFileTypes.h"

// Outlook's temporary attachment folder, the file types it blocks, two of its warnings, and the
// system's own temporary folder.
namespace qb {

// The blocked types joined by ";".
std::string BlockedFileTypeList();

// "Software\Microsoft\Office\<n>\Outlook\Security" by the host's version; a version outside the
// known ones keeps the "%" placeholder.
std::string GetSecureRegistryKey(AddinContext& ctx);
// Outlook's temporary attachment folder; "" until Outlook has first set it.
std::string GetSecureTempFolder(AddinContext& ctx);
// The system's own temporary folder with a trailing separator, created (private to the user)
// when missing.
std::string GetTempFolder(AddinContext& ctx);
// Writes (unlock) or clears the list of unblocked types; each only once in a row.
void SecureAttachments(AddinContext& ctx, bool unlock);

// Mode 0: asked for from the expert dialog; mode -1: the last main window is closing. Answers
// true to keep the window open.
bool ExtrasAttachmentsFolderEmpty(AddinContext& ctx, int mode);
void ExtasAttachmentsFolderOpen(AddinContext& ctx);
// Tells the user that Outlook has not yet said where its attachments folder is.
void AttachmentsFolderUnknown(AddinContext& ctx);
void DeleteTempFolder(AddinContext& ctx);

// Each writes only when the value differs; true when it wrote.
bool DisableHyperlinkWarning(AddinContext& ctx);
bool EnableHyperlinkWarning(AddinContext& ctx);
bool DisableAttachmentWarning(AddinContext& ctx);
bool EnableAttachmentWarning(AddinContext& ctx);

}  // namespace qb
