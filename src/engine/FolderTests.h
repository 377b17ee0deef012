#pragma once

#include <string>

#include "engine/Utf8Text.h"
#include "host/AddinContext.h"
#include "host/platform/OutlookFolders.h"

namespace qb {

// True when the folder is named like the default Deleted Items folder: the first seven
// characters of the names agree, so "Deleted Items 2" counts too. Errors give false.
inline bool IsDeletedItemsFolder(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  try {
    if (!folder || !ctx.application) return false;
    const std::string deleted =
        ctx.application->Session()->GetDefaultFolder(ol::olFolderDeletedItems)->Name();
    return SameFirstCharacters(folder->Name(), deleted, 7);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qb
