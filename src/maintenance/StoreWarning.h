#pragma once

#include "host/AddinContext.h"

namespace qb {

// The data-file size check at start; it warns about nothing until it is built.
inline void ExtrasCheckStoreSize(AddinContext&) {}

// Empties a Deleted Items folder for good; it removes nothing until it is built.
inline void ExtrasEmptyTrash(AddinContext&, const Ref<ol::Folder>&) {}

// Opens the host's data-file management; nothing until it is built.
inline void ExtrasOpenPstManagement(AddinContext&) {}

// The empty-subject check box was cleared: offers the host's own warning instead.
inline void ExtrasWarnEmptySubject(AddinContext&) {}

}  // namespace qb
