#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/OutlookFolders.h"
#include "linux/maildir/MessageList.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

class Session;

// A filter of Items.Restrict and Items.Find.
struct ItemFilter {
  enum Kind { All, WithAttachments, SubjectEquals, Email1Equals, Nothing } kind = All;
  std::string value;
  // "[Attachment] > 0", "[Anlage] > 0", "[Subject] = 'text'", "[Email1Address] = '...'" (a
  // contact's address, kept as its From). Throws PlatformError otherwise.
  static ItemFilter parse(const std::string& text);
};

// A view on a folder's messages: listed from the directory (no message is parsed for Count,
// Item or a sort by ReceivedTime, which is the file's mtime), sorted and filtered on demand. It
// follows the store's own changes, so a message moved or deleted through the object model drops
// out and a saved one keeps its place under its new file name.
class MaildirItems : public ol::Items, public std::enable_shared_from_this<MaildirItems> {
 public:
  MaildirItems(Ref<Session> session, Ref<Store> store, std::string folder);

  long Count() override;
  Ref<ol::OutlookItem> Item(long index) override;
  void Sort(const std::string& property, bool descending) override;
  Ref<ol::Items> Restrict(const std::string& filter) override;
  Ref<ol::OutlookItem> Find(const std::string& filter) override;
  Ref<ol::OutlookItem> FindNext() override;
  Ref<ol::OutlookItem> Add(int itemType) override;
  void Remove(long index) override;
  ol::ItemsEvents& Events() override;

 private:
  void load();
  void follow();
  void relist();
  void applySort();
  bool matches(const MessageFile& file, const ItemFilter& filter);
  Ref<ol::OutlookItem> itemAt(std::size_t position);

  Ref<Session> session_;
  Ref<Store> store_;
  std::string folder_;
  MessageList entries_;  // compact: a view may hold every message of a large folder
  bool loaded_ = false;
  bool restricted_ = false;
  std::optional<ItemFilter> filter_;  // a restricted view's, to list its folder again
  std::size_t cursor_ = 0;
  std::string sortProperty_;
  bool descending_ = false;
  std::optional<ItemFilter> findFilter_;
  std::size_t findNext_ = 0;
  std::optional<std::size_t> lastHanded_;  // the position Item() gave last
  ol::ItemsEvents events_;
  bool listening_ = false;
};

}  // namespace qb::maildir
