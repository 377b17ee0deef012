#pragma once

#include <chrono>
#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookFolders.h"

namespace qb {

// Folder monitoring: the watchers of the monitored folders, which process each mail that
// arrives in them, and of the Deleted Items folders, which offer to delete a deleted mail's
// stored files.

// Watches every folder of "WatchedFolders" (the default Inbox when the key is missing) when
// "OptionsCheckBoxWatchInBox" is on; a path that cannot be resolved is reported and skipped.
void WatchFolders(AddinContext& ctx);
// Adds a watcher for the folder; a folder added twice is watched twice.
void AddFolder(AddinContext& ctx, const Ref<ol::Folder>& folder);
// Ends every folder watcher. Arrivals queued while a mail was processed are dropped with them.
void StopWatchingFolders(AddinContext& ctx);
// Watches the Deleted Items folder of every open store, once.
void WatchDeletedItemsFolders(AddinContext& ctx);
void StopWatchingDeletedItemsFolders(AddinContext& ctx);

// How long Delay waits: "TextBoxDelay" seconds (1 to 60, else 2) when "CheckBoxDelayProcess"
// is on, else nothing.
std::chrono::seconds DelayTime(AddinContext& ctx);
// Waits DelayTime while the host's events go on.
void Delay(AddinContext& ctx);

// The number of folder and Deleted Items watchers now (for the settings dialog and tests).
std::size_t WatchedFolderCount(AddinContext& ctx);
std::size_t WatchedDeletedItemsFolderCount(AddinContext& ctx);

}  // namespace qb
