/*
 * Each item added to a watched Deleted Items folder that is a mail has its swapped-out attachments
 * checked, the user asked, and then their stored files deleted.
 */
#include "monitor/clsDeletedItemsWrap.h"

#include "reply/DeletionCheck.h"

namespace qb {

clsDeletedItemsWrap::clsDeletedItemsWrap(AddinContext& ctx, Ref<ol::Items> items)
    : ctx_(ctx), Items(std::move(items)) {
  itemAdd_ =
      Connect(Items->Events().ItemAdd, [this](Ref<ol::OutlookItem> item) { Items_ItemAdd(item); });
}

void clsDeletedItemsWrap::Items_ItemAdd(const Ref<ol::OutlookItem>& item) {
  // Failures at any step are swallowed, so none reaches the host's event.
  try {
    if (!item || item->Class() != ol::olMail) return;
    AttachmentRecords records;
    bool sharedFiles = false;
    if (!CheckDeleteAttachments(ctx_, item, records, sharedFiles)) return;
    bool deleteShared = false;
    if (!GetUserConfirmation(ctx_, sharedFiles, deleteShared)) return;
    DeleteSwappedOutAttachments(ctx_, records, deleteShared);
  } catch (const std::exception&) {
  }
}

}  // namespace qb
