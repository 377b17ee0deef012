/*
 * Implements a mail item over one Maildir message file. The item holds a store, a folder and the
 * current file, and before most reads and changes it finds the file again, because flag renames by
 * other programs or objects change its name; it throws once the message is gone. The parsed
 * message is borrowed from the store's cache for reading, copied into the item on the first
 * change, and written back by Save, either as a new file or as a rewrite that is then handed back
 * to the cache. Moves, deletes and sends go through the store. Notes of files written from this
 * item are released with the item and taken back when a change fails.
 */
#include "linux/maildir/MaildirMailItem.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/common/DeferredSync.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/HtmlText.h"
#include "linux/maildir/MaildirAttachments.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MaildirFolder.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MaildirRecipients.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/MaildirUserProperties.h"
#include "linux/maildir/RtfToHtml.h"
#include "linux/maildir/Session.h"
#include "linux/maildir/Submission.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

std::string rfc2822Date(std::time_t t) {
  char buf[64];
  struct tm tm {};
  localtime_r(&t, &tm);
  // Local time with a numeric zone offset, as a Date header carries it.
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

// Each address shows its display name, or the bare address when the name is empty, joined by "; ".
std::string joinNames(const std::vector<MimeAddress>& list) {
  std::string out;
  for (const MimeAddress& a : list) {
    if (!out.empty()) out += "; ";
    out += a.name.empty() ? a.address : a.name;
  }
  return out;
}

[[noreturn]] void movedOrDeleted() {
  throw PlatformError(ErrAutomation, "The item has been moved or deleted.");
}

}  // namespace

Ref<MaildirMailItem> MaildirMailItem::open(Ref<Session> session, Ref<Store> store,
                                           std::string folder, MessageFile file) {
  return std::make_shared<MaildirMailItem>(std::move(session), std::move(store), std::move(folder),
                                           std::move(file));
}

Ref<MaildirMailItem> MaildirMailItem::create(Ref<Session> session, Ref<Store> store,
                                             std::string folder) {
  // An unsaved item has no file and its own fresh message. It is marked dirty, so Saved() is false
  // until the first Save places it in a folder.
  auto item = std::make_shared<MaildirMailItem>(std::move(session), std::move(store),
                                                std::move(folder), std::nullopt);
  item->mime_ = std::make_shared<MimeMessage>(MimeMessage::createNew());
  item->ownsMime_ = true;
  item->created_ = std::time(nullptr);
  item->dirty_ = true;
  return item;
}

MaildirMailItem::MaildirMailItem(Ref<Session> session, Ref<Store> store, std::string folder,
                                 std::optional<MessageFile> file)
    : session_(std::move(session)),
      store_(std::move(store)),
      folder_(std::move(folder)),
      file_(std::move(file)) {}

MaildirMailItem::~MaildirMailItem() {
  // Every written-file note this item registered with the store is released when the item goes.
  if (store_)
    for (std::uint64_t number : written_) store_->dropWritten(number);
}

MimeMessage::Written MaildirMailItem::noteWritten(const fs::path& target) {
  struct stat existing {};
  // Nothing is noted (the callback is empty) for an unsaved item, for one without a store, or when
  // the target path already exists; lstat also succeeds for a symbolic link there.
  if (!file_ || !store_ || ::lstat(target.c_str(), &existing) == 0) return {};
  PendingFile note;
  try {
    std::optional<MessageFile> file = currentFile();
    note.entryId = EntryID();
    note.folder = folder_;
    note.base = file->base;
  } catch (const std::exception&) {
    return {};  // the save reads the message and says what is wrong with it
  }
  std::error_code error;
  note.path = fs::absolute(target, error).lexically_normal();
  if (error) return {};
  // Runs once the target is written. It records the file's device, inode, size and MD5 digest, and
  // keeps the number the store returns in written_. A non-regular file or an empty digest is not
  // noted. The callback captures this, so it must not outlive the item.
  return [this, note](int fd, const std::string& md5) mutable {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    note.device = info.st_dev;
    note.inode = info.st_ino;
    note.size = info.st_size;
    note.md5 = md5.empty() ? PendingFiles::md5Of(fd) : md5;
    if (note.md5.empty()) return;
    written_.push_back(store_->noteWritten(note));
  };
}

template <class Change>
void MaildirMailItem::changing(Change change) {
  try {
    change();
  } catch (...) {
    std::vector<std::uint64_t> numbers = std::move(written_);
    // Cleared after the move, because a moved-from vector is not guaranteed to be empty.
    written_.clear();
    if (store_) store_->takeBackWritten(numbers);
    throw;
  }
}

linux_::WrittenDigests* MaildirMailItem::writtenDigests() const {
  return session_ ? session_->writtenDigests() : nullptr;
}

Ref<Session> MaildirMailItem::session() const {
  Ref<Session> s = session_;
  if (!s) throw PlatformError(ErrObjectNotSet, "The session is closed.");
  return s;
}

std::optional<MessageFile> MaildirMailItem::currentFile() {
  if (!file_) return std::nullopt;
  // Another program (a sync program setting flags) or another object of ours renamed it: found
  // by its identity in its folder first, then anywhere.
  if (auto again = store_->current(*file_)) return file_ = again;
  if (auto where = store_->locate(EntryID())) {
    folder_ = where->first;
    return file_ = where->second;
  }
  // Throws: the message is nowhere in the store.
  movedOrDeleted();
}

// Reads the stored file through `read`, once more under its new name when it was renamed
// between finding and reading it.
template <class Read>
auto MaildirMailItem::readStored(Read read) -> decltype(read(std::declval<MessageFile&>())) {
  auto file = currentFile();
  if (!file) movedOrDeleted();
  auto result = store_->following(*file, read);
  // file_ is updated only after the read has succeeded.
  file_ = file;
  return result;
}

const MimeMessage& MaildirMailItem::view() {
  if (!mime_) {
    // Borrowed from the store's parse cache. ownsMime_ false marks it as shared and not to be
    // changed.
    mime_ = readStored([this](const MessageFile& f) { return store_->parsed(f.path); });
    ownsMime_ = false;
  }
  return *mime_;
}

MimeMessage& MaildirMailItem::mime() {
  view();
  if (!ownsMime_) {
    // Changes must stay with this item until it is saved: nobody else may see them.
    store_->forgetParsed(mime_);
    // Even after leaving the cache, the message may still be held elsewhere, for example by
    // another item viewing the same file. In that case a private copy is parsed so that others
    // never see these changes.
    if (mime_.use_count() > 1)
      mime_ = readStored([](const MessageFile& f) {
        return std::make_shared<MimeMessage>(MimeMessage::parseFile(f.path));
      });
    ownsMime_ = true;
  }
  return *mime_;
}

void MaildirMailItem::markChanged(const std::string& property) {
  // Every setter ends here, after its change is made, so PropertyChange handlers read the new
  // value.
  dirty_ = true;
  events_.PropertyChange.emit(property);
}

int MaildirMailItem::Class() {
  return ol::olMail;
}

Ref<ol::Folder> MaildirMailItem::Parent() {
  if (!store_) return nullptr;
  currentFile();
  return session()->folderObject(store_, folder_);
}

std::string MaildirMailItem::EntryID() {
  if (!file_) return "";
  // Empty for an unsaved item. Otherwise it is worked out once from the folder and file and then
  // cached, so the ID stays the same through later renames.
  if (entryId_.empty()) entryId_ = store_->entryIdOf(folder_, *file_);
  return entryId_;
}

std::string MaildirMailItem::MessageClass() {
  // Asked of every item a folder lists: the store's summary answers without a parse while the
  // file is unchanged.
  if (mime_ || !file_) return view().messageClass();
  return readStored([this](const MessageFile& f) { return store_->summary(f).messageClass; });
}
std::string MaildirMailItem::Subject() {
  return view().subject();
}

void MaildirMailItem::SetSubject(const std::string& subject) {
  mime().setSubject(subject);
  markChanged("Subject");
}

std::string MaildirMailItem::Body() {
  return view().textBody().value_or("");
}

void MaildirMailItem::SetBody(const std::string& body) {
  mime().setTextBody(body);
  markChanged("Body");
}

std::string MaildirMailItem::HTMLBody() {
  return view().htmlBody().value_or("");
}

void MaildirMailItem::SetHTMLBody(const std::string& html) {
  mime().setHtmlBody(html);
  markChanged("HTMLBody");
}

int MaildirMailItem::BodyFormat() {
  return view().bodyFormat();
}

void MaildirMailItem::SetBodyFormat(int format) {
  // Setting the current format does nothing, even an invalid one.
  if (format == BodyFormat()) return;
  if (format != ol::olFormatHTML && format != ol::olFormatPlain)
    throw PlatformError(ErrInvalidProcedureCall,
                        "Invalid procedure call: body format " + std::to_string(format));
  // Converted before anything changes, so that a failing conversion leaves the mail as it was.
  // Only a body that is rich text is converted from it; beside an HTML body the rich text is
  // merely another rendering.
  std::optional<std::string> rtf =
      BodyFormat() == ol::olFormatRichText ? view().rtfBody() : std::nullopt;
  // Rich text to HTML is converted directly. Rich text to plain goes through HTML to text. From
  // plain to HTML, the plain text is wrapped as HTML. From HTML to plain, the text body is set
  // from Body as it stands.
  if (format == ol::olFormatHTML)
    SetHTMLBody(rtf ? rtfToHtml(*rtf) : htmlFromPlainText(Body()));
  else
    SetBody(rtf ? htmlToPlainText(rtfToHtml(*rtf)) : Body());
}

std::string MaildirMailItem::RTFBody() {
  return view().rtfBody().value_or("");
}

Ref<ol::Attachments> MaildirMailItem::Attachments() {
  return std::make_shared<MaildirAttachments>(shared_from_this());
}

Ref<ol::UserProperties> MaildirMailItem::UserProperties() {
  return std::make_shared<MaildirUserProperties>(shared_from_this());
}

Ref<ol::Recipients> MaildirMailItem::Recipients() {
  return std::make_shared<MaildirRecipients>(shared_from_this());
}

std::time_t MaildirMailItem::CreationTime() {
  auto file = currentFile();
  // A stored item reports its file's mtime; an unsaved one reports the time create() ran. Throws
  // if the stored message is gone.
  return file ? file->mtime : created_;
}

// Dovecot takes a message file's mtime as its internal (received) date; so do we.
std::time_t MaildirMailItem::ReceivedTime() {
  return CreationTime();
}

int MaildirMailItem::Sensitivity() {
  std::string value = view().header("Sensitivity");
  // Compared case-insensitively. A missing or unknown value counts as normal.
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value == "personal") return ol::olPersonal;
  if (value == "private") return ol::olPrivate;
  if (value == "company-confidential") return ol::olConfidential;
  return ol::olNormal;
}

bool MaildirMailItem::Saved() {
  return file_ && !dirty_;
}

void MaildirMailItem::Save() {
  bool cancel = false;
  // Write handlers cancel by setting the flag, and nothing is stored then.
  events_.Write.emit(cancel);
  if (cancel) return;
  if (!file_) {
    std::string folder = store_ ? folder_ : std::string();
    Ref<Store> store = store_ ? store_ : session()->defaultStore();
    // A first save goes to the item's folder, or with no store to the session's default store, and
    // falls back to Drafts when no folder is known. The message is stored with the Seen flag.
    storeInto(store, folder.empty() ? store->defaultFolder(ol::olFolderDrafts) : folder, "S");
    return;
  }
  if (!dirty_) return;
  auto file = currentFile();
  // The rewrite produces a new file. The entry ID goes along, so the item stays findable under the
  // new file name.
  file_ = store_->rewrite(folder_, *file, EntryID(), mime());
  dirty_ = false;
  // What was written is what the new file holds: its readers (this item too) share it from now
  // on, and one that changes it takes it out first, as with any parse.
  store_->shareWritten(*file_, std::move(mime_));
  mime_.reset();
  ownsMime_ = false;
}

void MaildirMailItem::storeInto(Ref<Store> store, const std::string& folder,
                                const std::string& flags) {
  MimeMessage& message = mime();
  // A missing Date is set to now, and a missing From to the profile's user, before the message is
  // added.
  if (!message.date()) message.setHeader("Date", rfc2822Date(std::time(nullptr)));
  const Profile& profile = session()->profile();
  if (message.from().address.empty() && !profile.address.empty())
    message.setHeader("From", formatAddress({profile.userName, profile.address}));
  std::string entryId;
  // The store reports the new message's entry ID through the out parameter.
  MessageFile file = store->addNew(folder, message, flags, entryId);
  store_ = std::move(store);
  folder_ = folder;
  file_ = file;
  entryId_ = entryId;
  dirty_ = false;
  // No parsed message is kept, so the next read parses the new file.
  mime_.reset();
}

void MaildirMailItem::Delete() {
  if (!file_) return;
  changing([this] {
    linux_::syncDeferred();  // copies saved of this mail last before it leaves its folder
    auto file = currentFile();
    std::string deleted = store_->defaultFolder(ol::olFolderDeletedItems);
    // A prefix test: any folder whose name is the Deleted Items name followed by a dot counts as
    // below it. A name that merely starts with the same letters does not. Mail already there is
    // removed for good rather than moved again.
    if (folder_ == deleted || folder_.rfind(deleted + ".", 0) == 0) return destroy();
    file_ = store_->move(folder_, *file, EntryID(), deleted);
    folder_ = deleted;
  });
}

void MaildirMailItem::destroy() {
  if (!file_) return;
  changing([this] {
    auto file = currentFile();
    store_->remove(folder_, *file);
    // With no file, later calls treat the item as unsaved, and Delete does nothing.
    file_.reset();
  });
}

Ref<ol::OutlookItem> MaildirMailItem::Move(Ref<ol::Folder> destination) {
  auto target = std::dynamic_pointer_cast<MaildirFolder>(destination);
  // Only a folder of this backend is a destination, and never a store's top folder, which holds no
  // mail.
  if (!target || target->folder() == kTopName)
    throw PlatformError(ErrInvalidProcedureCall, "Invalid procedure call: not a mail folder");
  if (!file_) {
    // An unsaved item is stored straight into the destination, marked Seen.
    storeInto(target->store(), target->folder(), "S");
  } else {
    changing([&] { moveStored(target); });
  }
  // Returns a new item on the moved file; this item also points at that file afterwards.
  return MaildirMailItem::open(session_, store_, folder_, *file_);
}

void MaildirMailItem::moveStored(const Ref<MaildirFolder>& target) {
  // Unsaved changes are saved first, so the move carries them.
  if (dirty_) Save();
  auto file = currentFile();
  if (target->store() == store_) {
    // Within one store, the move keeps the entry ID.
    file_ = store_->move(folder_, *file, EntryID(), target->folder());
  } else {
    // Across stores: the same bytes and date in the other store, then the original goes.
    std::string entryId;
    // Both reads go through following, so a rename between finding the file and reading it is
    // followed. The copy keeps the original flags and mtime, and so its received time.
    MimeMessage copy = store_->following(
        *file, [](const MessageFile& f) { return MimeMessage::parseFile(f.path); });
    struct timespec mtime =
        store_->following(*file, [](const MessageFile& f) { return modificationTime(f.path); });
    MessageFile added = target->store()->addNew(target->folder(), copy, file->flags, entryId);
    setModificationTime(added.path, mtime);
    store_->remove(folder_, *file);
    written_.clear();  // the notes were the other store's, and went with the message
    file_ = messageFileOf(added.path);
    entryId_ = entryId;
    store_ = target->store();
  }
  folder_ = target->folder();
}

Ref<ol::Inspector> MaildirMailItem::GetInspector() {
  Ref<Session> s = session();
  // Reuses the inspector already registered for this item; otherwise a new one is built on the
  // session's inspector list.
  if (auto open = s->inspectors()->find(shared_from_this())) return open;
  return std::make_shared<MaildirInspector>(s->inspectors(), shared_from_this());
}

void MaildirMailItem::Display() {
  session()->inspectors()->Add(shared_from_this());
}

void MaildirMailItem::Close(int saveMode) {
  bool cancel = false;
  // Close handlers may cancel. olSave writes pending changes. olDiscard drops the changed message
  // of a stored item, so the next read parses the file again. Any other mode keeps the changes in
  // memory.
  events_.Close.emit(cancel);
  if (cancel) return;
  if (saveMode == ol::olSave && dirty_) Save();
  if (saveMode == ol::olDiscard && file_) {
    mime_.reset();
    dirty_ = false;
  }
  if (auto s = session_)
    if (auto open = s->inspectors()->find(shared_from_this())) s->inspectors()->remove(open);
}

std::string MaildirMailItem::To() {
  return joinNames(view().to());
}
std::string MaildirMailItem::CC() {
  return joinNames(view().cc());
}

void MaildirMailItem::SetTo(const std::string& to) {
  std::vector<MimeAddress> list;
  std::string current;
  // Splits on both ';' and ','. The appended ';' flushes the last piece, and a piece that parses
  // to neither address nor name is skipped, so "a@x; b@y," gives two recipients.
  for (char c : to + ";") {
    if (c != ';' && c != ',') {
      current += c;
      continue;
    }
    MimeAddress a = parseAddress(current);
    if (!a.address.empty() || !a.name.empty()) list.push_back(a);
    current.clear();
  }
  // Only To is replaced; CC and BCC are passed back unchanged.
  mime().setRecipients(list, view().cc(), view().bcc());
  markChanged("To");
}

std::string MaildirMailItem::SenderName() {
  MimeAddress from = view().from();
  return from.name.empty() ? from.address : from.name;
}

std::string MaildirMailItem::SenderEmailAddress() {
  return view().from().address;
}

std::string MaildirMailItem::SenderEmailType() {
  // SMTP only when the From address contains an '@'; otherwise empty.
  return view().from().address.find('@') != std::string::npos ? "SMTP" : "";
}

bool MaildirMailItem::UnRead() {
  auto file = currentFile();
  // Unread means no S in the file name's flags, so an unsaved item counts as read.
  return file && file->flags.find('S') == std::string::npos;
}

void MaildirMailItem::SetUnRead(bool unread) {
  auto file = currentFile();
  // An unsaved item has no flags to change, so the call does nothing.
  if (!file) return;
  // Flags live in the file name; changing them is a rename, never a rewrite.
  file_ = store_->setFlags(folder_, *file, withFlag(file->flags, 'S', !unread));
}

void MaildirMailItem::Send() {
  bool cancel = false;
  // Send handlers may cancel. An unsaved item is stored in the Outbox marked Seen; a stored one is
  // saved if changed and then moved there. Both paths then go to submit.
  events_.Send.emit(cancel);
  if (cancel) return;
  Ref<Store> store = store_ ? store_ : session()->defaultStore();
  std::string outbox = store->defaultFolder(ol::olFolderOutbox);
  if (!file_) {
    storeInto(store, outbox, "S");
    submit();
    return;
  }
  if (dirty_) Save();
  auto file = currentFile();
  file_ = store_->move(folder_, *file, EntryID(), outbox);
  folder_ = outbox;
  submit();
}

// The profile's submission program takes the mail from the Outbox; only a mail it accepted
// moves on to Sent Items.
void MaildirMailItem::submit() {
  const std::string& command = session()->profile().submit;
  // With no submission command configured, the mail stays in the Outbox.
  if (command.empty() || !file_) return;
  // If submission throws, the mail is not moved and stays in the Outbox.
  SubmitMessage(command, file_->path);
  const std::string sent = store_->defaultFolder(ol::olFolderSentMail);
  // Found again before the move, in case the file was renamed during submission.
  auto file = currentFile();
  if (!file) return;
  file_ = store_->move(folder_, *file, EntryID(), sent);
  folder_ = sent;
}

}  // namespace qb::maildir
