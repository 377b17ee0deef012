#include "linux/maildir/MaildirMailItem.h"

#include <cstring>
#include <fstream>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/maildir/FileOps.h"
#include "linux/maildir/HtmlText.h"
#include "linux/maildir/MaildirAttachments.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MaildirFolder.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MaildirRecipients.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/MaildirUserProperties.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

std::string rfc2822Date(std::time_t t) {
  char buf[64];
  struct tm tm {};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S %z", &tm);
  return buf;
}

std::string joinNames(const std::vector<MimeAddress>& list) {
  std::string out;
  for (const MimeAddress& a : list) {
    if (!out.empty()) out += "; ";
    out += a.name.empty() ? a.address : a.name;
  }
  return out;
}

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

std::string rtfOf(const std::string& text) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}\\f0 ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = text[i];
    if (c == '\\' || c == '{' || c == '}')
      out += std::string("\\") + static_cast<char>(c);
    else if (c == '\n')
      out += "\\par\n";
    else if (c == '\r')
      continue;
    else if (c < 0x80)
      out += static_cast<char>(c);
    else {
      // UTF-8 to a \uN escape with "?" for readers without Unicode.
      char32_t cp = 0;
      int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      cp = c & (0x7F >> len);
      for (int k = 1; k < len && i + 1 < text.size(); ++k) cp = (cp << 6) | (text[++i] & 0x3F);
      out += "\\u" + std::to_string(static_cast<int16_t>(cp > 0x7FFF ? cp - 0x10000 : cp)) + "?";
    }
  }
  return out + "}";
}

// A name from a mail never leaves the folder it is meant for.
std::string safeFileName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '_';
  if (name.empty() || name == "." || name == "..") name = "attachment";
  return name;
}

[[noreturn]] void movedOrDeleted() {
  throw PlatformError(440, "The item has been moved or deleted.");
}

}  // namespace

Ref<MaildirMailItem> MaildirMailItem::open(Ref<Session> session, Ref<Store> store,
                                           std::string folder, MessageFile file) {
  return std::make_shared<MaildirMailItem>(std::move(session), std::move(store), std::move(folder),
                                           std::move(file));
}

Ref<MaildirMailItem> MaildirMailItem::create(Ref<Session> session, Ref<Store> store,
                                             std::string folder) {
  auto item = std::make_shared<MaildirMailItem>(std::move(session), std::move(store),
                                                std::move(folder), std::nullopt);
  item->mime_.emplace(MimeMessage::createNew());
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

Ref<Session> MaildirMailItem::session() const {
  Ref<Session> s = session_;
  if (!s) throw PlatformError(91, "The session is closed.");
  return s;
}

std::optional<MessageFile> MaildirMailItem::currentFile() {
  if (!file_) return std::nullopt;
  if (fs::exists(file_->path)) return file_;
  // Another program (or another object of ours) renamed it: same folder first, then anywhere.
  if (auto again = store_->findMessage(folder_, identityBase(file_->base))) return file_ = again;
  if (auto where = store_->locate(EntryID())) {
    folder_ = where->first;
    return file_ = where->second;
  }
  movedOrDeleted();
}

MimeMessage& MaildirMailItem::mime() {
  if (!mime_) {
    auto file = currentFile();
    if (!file) movedOrDeleted();
    mime_.emplace(MimeMessage::parseFile(file->path));
  }
  return *mime_;
}

void MaildirMailItem::markChanged(const std::string& property) {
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
  if (entryId_.empty()) entryId_ = store_->entryIdOf(folder_, *file_);
  return entryId_;
}

std::string MaildirMailItem::MessageClass() {
  return mime().messageClass();
}
std::string MaildirMailItem::Subject() {
  return mime().subject();
}

void MaildirMailItem::SetSubject(const std::string& subject) {
  mime().setSubject(subject);
  markChanged("Subject");
}

std::string MaildirMailItem::Body() {
  return mime().textBody().value_or("");
}

void MaildirMailItem::SetBody(const std::string& body) {
  mime().setTextBody(body);
  markChanged("Body");
}

std::string MaildirMailItem::HTMLBody() {
  return mime().htmlBody().value_or("");
}

void MaildirMailItem::SetHTMLBody(const std::string& html) {
  mime().setHtmlBody(html);
  markChanged("HTMLBody");
}

int MaildirMailItem::BodyFormat() {
  return mime().bodyFormat();
}

void MaildirMailItem::SetBodyFormat(int format) {
  if (format == BodyFormat()) return;
  if (format == ol::olFormatHTML)
    SetHTMLBody("<html><body><pre>" + escapeHtml(Body()) + "</pre></body></html>");
  else if (format == ol::olFormatPlain)
    SetBody(Body());
  else
    throw PlatformError(5, "Invalid procedure call: body format " + std::to_string(format));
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
  return file ? file->mtime : created_;
}

// Dovecot takes a message file's mtime as its internal (received) date; so do we.
std::time_t MaildirMailItem::ReceivedTime() {
  return CreationTime();
}

int MaildirMailItem::Sensitivity() {
  std::string value = mime().header("Sensitivity");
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
  events_.Write.emit(cancel);
  if (cancel) return;
  if (!file_) {
    std::string folder = store_ ? folder_ : std::string();
    Ref<Store> store = store_ ? store_ : session()->defaultStore();
    storeInto(store, folder.empty() ? store->defaultFolder(ol::olFolderDrafts) : folder, "S");
    return;
  }
  if (!dirty_) return;
  auto file = currentFile();
  file_ = store_->rewrite(folder_, *file, EntryID(), mime());
  dirty_ = false;
  mime_.reset();  // read back from the new file when needed
}

void MaildirMailItem::storeInto(Ref<Store> store, const std::string& folder,
                                const std::string& flags) {
  MimeMessage& message = mime();
  if (!message.date()) message.setHeader("Date", rfc2822Date(std::time(nullptr)));
  std::string entryId;
  MessageFile file = store->addNew(folder, message, flags, entryId);
  store_ = std::move(store);
  folder_ = folder;
  file_ = file;
  entryId_ = entryId;
  dirty_ = false;
  mime_.reset();
}

void MaildirMailItem::SaveAs(const std::string& path, int type) {
  if (type == ol::olTXT || type == ol::olRTF) {
    std::string text =
        "From:\t" + SenderName() + "\nTo:\t" + To() + "\nSubject:\t" + Subject() + "\n\n" + Body();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << (type == ol::olRTF ? rtfOf(text) : text);
    if (!out.flush()) throw PlatformError(75, "Path/File access error: " + path);
  } else if (type == ol::olHTML) {
    std::string html = HTMLBody();
    if (html.empty()) html = "<html><body><pre>" + escapeHtml(Body()) + "</pre></body></html>";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << html;
    if (!out.flush()) throw PlatformError(75, "Path/File access error: " + path);
  } else {
    // The message format here is RFC 5322; .msg and .mht names get the same bytes.
    mime().writeTo(fs::path(path));
  }
}

void MaildirMailItem::Delete() {
  if (!file_) return;
  auto file = currentFile();
  std::string deleted = store_->defaultFolder(ol::olFolderDeletedItems);
  if (folder_ == deleted || folder_.rfind(deleted + ".", 0) == 0) return destroy();
  file_ = store_->move(folder_, *file, EntryID(), deleted);
  folder_ = deleted;
}

void MaildirMailItem::destroy() {
  if (!file_) return;
  auto file = currentFile();
  store_->remove(folder_, *file);
  file_.reset();
}

Ref<ol::OutlookItem> MaildirMailItem::Move(Ref<ol::Folder> destination) {
  auto target = std::dynamic_pointer_cast<MaildirFolder>(destination);
  if (!target || target->folder() == kTopName)
    throw PlatformError(5, "Invalid procedure call: not a mail folder");
  if (!file_) {
    storeInto(target->store(), target->folder(), "S");
  } else {
    if (dirty_) Save();
    auto file = currentFile();
    if (target->store() == store_) {
      file_ = store_->move(folder_, *file, EntryID(), target->folder());
    } else {
      // Across stores: the same bytes and date in the other store, then the original goes.
      std::string entryId;
      MimeMessage copy = MimeMessage::parseFile(file->path);
      MessageFile added = target->store()->addNew(target->folder(), copy, file->flags, entryId);
      setModificationTime(added.path, modificationTime(file->path));
      store_->remove(folder_, *file);
      file_ = messageFileOf(added.path);
      entryId_ = entryId;
      store_ = target->store();
    }
    folder_ = target->folder();
  }
  return MaildirMailItem::open(session_, store_, folder_, *file_);
}

Ref<ol::Inspector> MaildirMailItem::GetInspector() {
  Ref<Session> s = session();
  if (auto open = s->inspectors()->find(shared_from_this())) return open;
  return std::make_shared<MaildirInspector>(s->inspectors(), shared_from_this());
}

void MaildirMailItem::Display() {
  session()->inspectors()->Add(shared_from_this());
}

void MaildirMailItem::Close(int saveMode) {
  bool cancel = false;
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
  return joinNames(mime().to());
}
std::string MaildirMailItem::CC() {
  return joinNames(mime().cc());
}

void MaildirMailItem::SetTo(const std::string& to) {
  std::vector<MimeAddress> list;
  std::string current;
  for (char c : to + ";") {
    if (c != ';' && c != ',') {
      current += c;
      continue;
    }
    MimeAddress a = parseAddress(current);
    if (!a.address.empty() || !a.name.empty()) list.push_back(a);
    current.clear();
  }
  mime().setRecipients(list, mime().cc(), mime().bcc());
  markChanged("To");
}

std::string MaildirMailItem::SenderName() {
  MimeAddress from = mime().from();
  return from.name.empty() ? from.address : from.name;
}

std::string MaildirMailItem::SenderEmailAddress() {
  return mime().from().address;
}

std::string MaildirMailItem::SenderEmailType() {
  return mime().from().address.find('@') != std::string::npos ? "SMTP" : "";
}

bool MaildirMailItem::UnRead() {
  auto file = currentFile();
  return file && file->flags.find('S') == std::string::npos;
}

void MaildirMailItem::SetUnRead(bool unread) {
  auto file = currentFile();
  if (!file) return;
  // Flags live in the file name; changing them is a rename, never a rewrite.
  file_ = store_->setFlags(folder_, *file, withFlag(file->flags, 'S', !unread));
}

void MaildirMailItem::Send() {
  bool cancel = false;
  events_.Send.emit(cancel);
  if (cancel) return;
  Ref<Store> store = store_ ? store_ : session()->defaultStore();
  std::string outbox = store->defaultFolder(ol::olFolderOutbox);
  if (!file_) {
    storeInto(store, outbox, "S");
    return;
  }
  if (dirty_) Save();
  auto file = currentFile();
  file_ = store_->move(folder_, *file, EntryID(), outbox);
  folder_ = outbox;
}

Ref<ol::MailItem> MaildirMailItem::Reply() {
  return respond("RE: ", true, false, events_.Reply);
}
Ref<ol::MailItem> MaildirMailItem::ReplyAll() {
  return respond("RE: ", true, true, events_.ReplyAll);
}
Ref<ol::MailItem> MaildirMailItem::Forward() {
  return respond("FW: ", false, false, events_.Forward);
}

Ref<ol::MailItem> MaildirMailItem::respond(const std::string& prefix, bool toSender, bool toAll,
                                           Signal<Ref<ol::OutlookItem>, bool&>& event) {
  Ref<Session> s = session();
  Ref<Store> store = store_ ? store_ : s->defaultStore();
  auto response =
      MaildirMailItem::create(session_, store, store->defaultFolder(ol::olFolderDrafts));
  MimeMessage& source = mime();
  MimeMessage& target = response->mime();
  target.setSubject(prefix + source.subject());
  std::vector<MimeAddress> to, cc;
  if (toSender) to.push_back(source.from());
  if (toAll) {
    for (const MimeAddress& a : source.to()) to.push_back(a);
    cc = source.cc();
  }
  target.setRecipients(to, cc, {});
  std::string quote = "\n\n-----Original Message-----\nFrom: " + SenderName() + "\nTo: " + To() +
                      "\nSubject: " + source.subject() + "\n\n" + Body();
  target.setTextBody(quote);
  std::string messageId = source.header("Message-ID");
  if (toSender && !messageId.empty()) target.setHeader("In-Reply-To", messageId);
  if (!toSender) {
    // A forward carries the attachments along, as Outlook's does.
    auto list = source.attachments();
    for (std::size_t i = 0; i < list.size(); ++i) {
      fs::path dir =
          s->scratchDir() / std::to_string(reinterpret_cast<std::uintptr_t>(response.get()));
      fs::create_directories(dir / std::to_string(i));
      fs::path copy = dir / std::to_string(i) / safeFileName(list[i].fileName);
      source.saveAttachment(i, copy);
      target.addAttachment(copy, i, list[i].fileName);
      fs::remove(copy);
    }
  }
  bool cancel = false;
  event.emit(response, cancel);
  return cancel ? nullptr : response;
}

}  // namespace qb::maildir
