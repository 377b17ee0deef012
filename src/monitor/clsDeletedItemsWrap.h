#pragma once

#include "host/AddinContext.h"
#include "host/platform/OutlookFolders.h"
#include "host/platform/Signal.h"

namespace qb {

// The watcher of one Deleted Items folder: a mail deleted with swapped-out attachments offers
// to delete their stored files too.
class clsDeletedItemsWrap {
 public:
  clsDeletedItemsWrap(AddinContext& ctx, Ref<ol::Items> items);
  clsDeletedItemsWrap(const clsDeletedItemsWrap&) = delete;
  clsDeletedItemsWrap& operator=(const clsDeletedItemsWrap&) = delete;

  void Items_ItemAdd(const Ref<ol::OutlookItem>& item);

 private:
  AddinContext& ctx_;
  Ref<ol::Items> Items;
  Connection itemAdd_;
};

}  // namespace qb
