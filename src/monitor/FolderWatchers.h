#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// Folder monitoring: the watchers of the monitored folders and of the Deleted Items folders.
// Until monitoring is built these start and stop nothing.
inline void WatchFolders(AddinContext&) {}
inline void StopWatchingFolders(AddinContext&) {}
inline void WatchDeletedItemsFolders(AddinContext&) {}
inline void StopWatchingDeletedItemsFolders(AddinContext&) {}

}  // namespace qb
