#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/AddinContext.h"

// The data-file size warning and the clean-up it offers. A store's data file is its Maildir
// root, and its size the total of the files below it.
namespace qb {

// The data-file size check at start: every store (or only the default one) whose files take
// more than "ExtrasTextBoxStoreWarningSize" megabytes is listed in "General\StoreWarning", and
// the warning dialog shows them. After a warning the check rests for three days.
// The warning dialog belongs to a level above this one (its actions use the processing run):
// the add-in hands its opener down as `ctx.commands.ShowStoreWarning`; without one the check
// shows nothing.
void ExtrasCheckStoreSize(AddinContext& ctx);

// Empties a Deleted Items folder for good: every mail, and every sub-folder except one named
// like the default Deleted Items folder. No folder: the default Deleted Items folder.
void ExtrasEmptyTrash(AddinContext& ctx, const Ref<ol::Folder>& folder);
// Removes every item of the folder, for good, from the last to the first.
void DeleteItems(const Ref<safe::RDOFolder>& folder);
// Deletes every folder of the collection, with its sub-folders, except one named keepName.
void DeleteFolders(const Ref<safe::RDOFolders>& folders, const std::string& keepName);

// Opens the host's data-file management: its menu command where the main window has the
// classic menu bar, else the default store's folder in the file manager.
void ExtrasOpenPstManagement(AddinContext& ctx);

// The empty-subject check box was cleared: offers the host's own warning instead.
void ExtrasWarnEmptySubject(AddinContext& ctx);

// The size of everything below the folder in bytes, walked one entry at a time; links are
// counted as links, never followed. Nothing when the folder cannot be read.
std::optional<std::uintmax_t> StoreSize(const std::string& folder);
// Today's day number (days since 30 December 1899), by the local calendar.
long TodayDayNumber();
// A number as the user writes it: up to `decimals` places, the locale's decimal separator.
std::string FormatNumber(AddinContext& ctx, double value, int decimals);

}  // namespace qb
