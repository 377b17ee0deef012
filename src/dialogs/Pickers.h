#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/Outlook.h"
#include "host/platform/SafeOutlook.h"

// The shared pickers for disk folders, files and Outlook folders, with the write tests that go
// with them.
namespace qb {

// Write test: creates, closes and deletes "~writetest.txt" in the folder. With showMessage a
// refusal is explained to the user.
bool FolderIsWritable(AddinContext& ctx, const std::string& path, bool showMessage);
// The common open or save dialog; the chosen path, "" when cancelled.
std::string BrowseForFile(AddinContext& ctx, const std::string& title, const std::string& filter,
                          const std::string& startPath, bool save);
// The part up to and including the last separator; "" when there is none.
std::string GetPath(const std::string& path);
// The text up to its first NUL.
std::string StripNulls(const std::string& text);
// The folder dialog in its usual form, repeated until the user cancels ("") or picks a folder
// that takes a test file; the pick comes with a trailing separator.
std::string BrowseForWritableFolder(AddinContext& ctx, const std::string& prompt,
                                    const std::string& startFolder);

// The address book for choosing recipients: several at once, names resolved. The chosen
// addresses in their order; none when the user cancels.
std::vector<std::string> ChooseRecipientAddresses(AddinContext& ctx);

// The store's folder picker, repeated until the pick holds items of the class and may be
// written; entry id + ";" + store id, or "" when cancelled.
std::string PickFolder(AddinContext& ctx, const std::string& messageClass,
                       const std::string& description, const Ref<ol::Folder>& startFolder);
// PickFolder, then the folder as the object model has it; nullptr when cancelled or failed.
Ref<ol::Folder> PickOutlookFolder(AddinContext& ctx, const std::string& messageClass,
                                  const std::string& description,
                                  const Ref<ol::Folder>& startFolder);
// The same folder in the store-access library; nullptr when it cannot be had.
Ref<safe::RDOFolder> GetRDOFolder(AddinContext& ctx, const Ref<ol::Folder>& folder);
// The Exchange rights test (switched off by "Korvex" "Settings" "DisableFolderCheck").
bool WritableFolder(AddinContext& ctx, const Ref<safe::RDOFolder>& folder);
// 0 none, 1 read, 2 read and edit, 3 also create and delete.
int GetUserRights(AddinContext& ctx, const std::string& folderPath);
int CheckUserRights(const Ref<safe::RDOACE>& entry);
// The logged-on user's name in proper case; "" when unknown.
std::string GetCurrentUserName(AddinContext& ctx);
// True when every character is a digit (the empty text too).
bool IsNumber(const std::string& text);

}  // namespace qb
