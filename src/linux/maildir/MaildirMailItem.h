#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/platform/OutlookItems.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/Store.h"

namespace qb::linux_ {
class WrittenDigests;
}

namespace qb::maildir {

class MaildirFolder;
class Session;

// A mail over one Maildir message, or a new mail not stored yet. The message is parsed on first
// use; changes stay in memory until Save, which writes through the store's safe protocol.
class MaildirMailItem : public ol::MailItem, public std::enable_shared_from_this<MaildirMailItem> {
 public:
  // A stored message.
  static Ref<MaildirMailItem> open(Ref<Session> session, Ref<Store> store, std::string folder,
                                   MessageFile file);
  // A new mail that Save puts into `folder` of `store`.
  static Ref<MaildirMailItem> create(Ref<Session> session, Ref<Store> store, std::string folder);

  MaildirMailItem(Ref<Session> session, Ref<Store> store, std::string folder,
                  std::optional<MessageFile> file);
  // Let go: the files written out of the message stay as they are (PendingFiles.h).
  ~MaildirMailItem() override;

  // For the attachment, recipient and property collections: the message to read, shared with
  // the other readers of the same stored file, and the message to change, this item's own.
  const MimeMessage& view();
  MimeMessage& mime();
  void markChanged(const std::string& property);
  bool stored() const { return file_.has_value(); }
  const std::string& folder() const { return folder_; }
  Ref<Store> store() const { return store_; }
  std::optional<MessageFile> currentFile();
  // Where a saved attachment's digest is handed (the session's), or nullptr.
  linux_::WrittenDigests* writtenDigests() const;
  // Removes the stored message for good (not into Deleted Items).
  void destroy();
  // For a file about to be written out of the stored message at `target`: what notes it in the
  // store's journal once its content is written (the MD5 given, or read back when ""), so that a
  // run stopped before the message changes leaves no second copy (PendingFiles.h). Nothing
  // (an empty function) for a new mail, or where a file is already there: a file that was
  // replaced is never taken back.
  MimeMessage::Written noteWritten(const std::filesystem::path& target);

  int Class() override;
  Ref<ol::Folder> Parent() override;
  std::string EntryID() override;
  std::string MessageClass() override;
  std::string Subject() override;
  void SetSubject(const std::string& subject) override;
  std::string Body() override;
  void SetBody(const std::string& body) override;
  Ref<ol::Attachments> Attachments() override;
  Ref<ol::UserProperties> UserProperties() override;
  std::time_t CreationTime() override;
  int Sensitivity() override;
  bool Saved() override;
  void Save() override;
  void SaveAs(const std::string& path, int type) override;
  void Delete() override;
  Ref<ol::OutlookItem> Move(Ref<ol::Folder> destination) override;
  Ref<ol::Inspector> GetInspector() override;
  void Display() override;
  void Close(int saveMode) override;
  ol::ItemEvents& Events() override { return events_; }

  std::string HTMLBody() override;
  void SetHTMLBody(const std::string& html) override;
  int BodyFormat() override;
  void SetBodyFormat(int format) override;
  std::string RTFBody() override;
  Ref<ol::Recipients> Recipients() override;
  std::string To() override;
  void SetTo(const std::string& to) override;
  std::string CC() override;
  std::string SenderName() override;
  std::string SenderEmailAddress() override;
  std::string SenderEmailType() override;
  std::time_t ReceivedTime() override;
  bool UnRead() override;
  void SetUnRead(bool unread) override;
  void Send() override;
  Ref<ol::MailItem> Reply() override;
  Ref<ol::MailItem> ReplyAll() override;
  Ref<ol::MailItem> Forward() override;

 protected:
  Ref<Session> session() const;
  // The HTML with its "cid:" pictures written beside the page at path and pointed to.
  std::string withLocalPictures(std::string html, const std::string& path);
  Ref<ol::MailItem> respond(const std::string& prefix, bool toSender, bool toAll,
                            Signal<Ref<ol::OutlookItem>, bool&>& event);
  void storeInto(Ref<Store> store, const std::string& folder, const std::string& flags);
  // Hands a mail just moved to the Outbox to the profile's submission program.
  void submit();
  template <class Read>
  auto readStored(Read read) -> decltype(read(std::declval<MessageFile&>()));
  // Runs a change that takes the message out of its folder; when it fails with the message still
  // there, the files written out of it go again, so that the next run writes them once more
  // under the same names rather than beside them.
  template <class Change>
  void changing(Change change);
  void moveStored(const Ref<MaildirFolder>& target);

  Ref<Session> session_;
  Ref<Store> store_;
  std::string folder_;
  std::optional<MessageFile> file_;
  std::shared_ptr<MimeMessage> mime_;
  bool ownsMime_ = false;  // false while mime_ may be shared with other readers
  std::string entryId_;
  bool dirty_ = false;
  std::time_t created_ = 0;
  ol::ItemEvents events_;
  std::vector<std::uint64_t> written_;  // the store's notes of files written out of the message
};

// A plain text as an HTML document that shows it unchanged.
std::string htmlFromPlainText(const std::string& text);

}  // namespace qb::maildir
