/*
 * Implements a folder's Items collection as a lazily loaded, compact list of message files plus a
 * one-condition filter language. load lists the folder once and records the store's change count
 * as a cursor. Every public call then runs follow, which replays the store's changes since that
 * cursor onto the list, dropping removed files and renaming saved ones in place. When the store
 * can no longer supply those changes, follow relists the folder through the view's filter. Sort,
 * Restrict and Find work on that list, and only the subject, sender and attachment tests read
 * message summaries. Events subscribes to the store's additions through a weak pointer, so a
 * collection its caller dropped is simply skipped.
 */
#include "linux/maildir/MaildirItems.h"

#include <strings.h>

#include <algorithm>
#include <regex>

#include "host/platform/Error.h"
#include "linux/maildir/MaildirMailItem.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips one pair of matching single or double quotes. A mismatched pair or a lone quote character
// stays as it is.
std::string unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

ItemFilter ItemFilter::parse(const std::string& text) {
  // One condition only: a bracketed property, one of >, = or <>, then the rest as the value with
  // its surrounding spaces trimmed. For example, "[Subject] = 'Hello'" gives property subject,
  // operator = and value Hello. Any property and operator pair other than the three handled below
  // throws, including every use of <>.
  static const std::regex condition(R"(^\s*\[([^\]]+)\]\s*(>|=|<>)\s*(.*?)\s*$)");
  std::smatch m;
  if (std::regex_match(text, m, condition)) {
    std::string property = lower(m[1]), op = m[2], value = unquote(m[3]);
    // Only the value 0 after > is accepted; "[Attachment] > 1" throws.
    if ((property == "attachment" || property == "anlage") && op == ">" && value == "0")
      return {WithAttachments, ""};
    if (property == "subject" && op == "=") return {SubjectEquals, value};
    if (property == "email1address" && op == "=") return {Email1Equals, value};
  }
  throw PlatformError(ErrInvalidProcedureCall,
                      "Cannot parse condition. Error at \"" + text + "\".");
}

MaildirItems::MaildirItems(Ref<Session> session, Ref<Store> store, std::string folder)
    : session_(std::move(session)),
      store_(std::move(store)),
      folder_(std::move(folder)),
      entries_(store_->folderDir(folder_).native()) {}

void MaildirItems::load() {
  if (loaded_) return;
  // The cursor is taken before listing, so a change landing between the two is replayed by the
  // next follow rather than lost.
  cursor_ = store_->changeCount(folder_);
  entries_ = store_->listFolder(folder_);
  loaded_ = true;
  applySort();
}

void MaildirItems::follow() {
  load();
  auto changes = store_->changesSince(folder_, cursor_);
  // No change list means the store cannot say what happened since the cursor, so the folder is
  // listed again instead.
  if (!changes) return relist();
  for (const FolderChange& change : *changes) {
    std::size_t at = 0;
    while (at < entries_.size() && entries_.base(at) != change.oldBase) ++at;
    if (at == entries_.size()) continue;
    // An empty new file means the message left the folder. Otherwise it was renamed and takes the
    // same position, so its sort place is kept.
    if (change.newFile.empty())
      entries_.erase(at);
    else
      entries_.set(at, messageFileOf(change.newFile));
  }
  cursor_ = store_->changeCount(folder_);
}

// Too far behind the store's changes to follow them one by one: the folder is listed again,
// through the view's filter.
void MaildirItems::relist() {
  cursor_ = store_->changeCount(folder_);
  MessageList listed = store_->listFolder(folder_);
  // A restricted view re-tests every listed message; an unrestricted one takes the listing whole.
  if (filter_) {
    entries_ = MessageList(store_->folderDir(folder_).native());
    auto reading = store_->readingSummaries();
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (matches(listed.at(i), *filter_)) entries_.append(listed, i);
  } else {
    entries_ = std::move(listed);
  }
  applySort();
}

// Sorts by permuting an index vector and reordering the list once at the end. Brackets and case
// are dropped from the property, so "[ReceivedTime]" and "receivedtime" are the same. All three
// time properties sort by file mtime, with ties broken by base name. Any other property throws.
void MaildirItems::applySort() {
  // With no sort set, the listing's own order stands.
  if (sortProperty_.empty()) return;
  std::string property = lower(sortProperty_);
  property.erase(
      std::remove_if(property.begin(), property.end(), [](char c) { return c == '[' || c == ']'; }),
      property.end());
  std::vector<std::uint32_t> order(entries_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  auto byTime = [this](std::uint32_t a, std::uint32_t b) {
    return entries_.mtime(a) != entries_.mtime(b) ? entries_.mtime(a) < entries_.mtime(b)
                                                  : entries_.base(a) < entries_.base(b);
  };
  if (property == "receivedtime" || property == "creationtime" ||
      property == "lastmodificationtime") {
    std::stable_sort(order.begin(), order.end(), byTime);
  } else if (property == "subject" || property == "sendername") {
    // From the messages' summaries: a mail that changed since its summary is read again.
    const bool bySubject = property == "subject";
    auto key = [&](const MessageFile& f) {
      MessageSummary summary = store_->summary(f);
      if (bySubject) return summary.subject;
      // A sender sort uses the display name, falling back to the address when the name is empty.
      return summary.senderName.empty() ? summary.senderAddress : summary.senderName;
    };
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    // Keys are computed once per entry rather than per comparison, since a stale summary means
    // reading the message again.
    for (std::size_t i = 0; i < entries_.size(); ++i) keys.push_back(key(entries_.at(i)));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  } else {
    throw PlatformError(ErrInvalidProcedureCall,
                        "The property \"" + sortProperty_ + "\" cannot be sorted by.");
  }
  entries_.reorder(order);
  // Descending reverses the ascending result, so entries with equal keys also come out reversed.
  if (descending_) entries_.reverse();
}

long MaildirItems::Count() {
  follow();
  return static_cast<long>(entries_.size());
}

Ref<ol::OutlookItem> MaildirItems::itemAt(std::size_t position) {
  MessageFile file = entries_.at(position);
  // A run through the view goes on in the direction it took (the processing run goes from the
  // newest to the oldest), else forwards: the next mail is parsed while this one is read.
  const bool backwards =
      position + 1 == entries_.size() || (lastHanded_ && *lastHanded_ == position + 1);
  lastHanded_ = position;
  // There is no read-ahead at either end of the list.
  if (backwards ? position > 0 : position + 1 < entries_.size())
    store_->readAhead(file, entries_.at(backwards ? position - 1 : position + 1));
  Ref<Session> session = session_;
  if (!session) throw PlatformError(ErrObjectNotSet, "The session is closed.");
  return session->itemObject(store_, folder_, file);
}

Ref<ol::OutlookItem> MaildirItems::Item(long index) {
  follow();
  // 1-based, as in the object model.
  if (index < 1 || index > static_cast<long>(entries_.size()))
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
  return itemAt(static_cast<std::size_t>(index - 1));
}

void MaildirItems::Sort(const std::string& property, bool descending) {
  // follow runs first so the sort sees the current listing. The property is kept so that later
  // relists sort the same way.
  follow();
  sortProperty_ = property;
  descending_ = descending;
  applySort();
}

// Only the attachment, address and subject kinds look at the message. Addresses and subjects must
// match whole, compared case-insensitively, not as substrings.
bool MaildirItems::matches(const MessageFile& file, const ItemFilter& filter) {
  switch (filter.kind) {
    case ItemFilter::All:
      return true;
    case ItemFilter::Nothing:
      return false;
    case ItemFilter::WithAttachments:
      return store_->attachmentCount(file) > 0;
    case ItemFilter::Email1Equals:
      return strcasecmp(store_->summary(file).senderAddress.c_str(), filter.value.c_str()) == 0;
    case ItemFilter::SubjectEquals:
      return strcasecmp(store_->summary(file).subject.c_str(), filter.value.c_str()) == 0;
  }
  return false;
}

Ref<ol::Items> MaildirItems::Restrict(const std::string& text) {
  // Parsed first, so a bad filter throws before the listing is touched.
  ItemFilter filter = ItemFilter::parse(text);
  follow();
  auto view = std::make_shared<MaildirItems>(session_, store_, folder_);
  // The view starts loaded with this collection's cursor and sort, so its first follow replays
  // only later changes. Marking it restricted keeps Events from adding unfiltered arrivals to it.
  view->loaded_ = true;
  view->restricted_ = true;
  view->filter_ = filter;
  view->cursor_ = cursor_;
  view->sortProperty_ = sortProperty_;
  view->descending_ = descending_;
  // A compact copy of the matching records: a caller that keeps only the restricted view (the
  // processing run) lets the whole listing go.
  if (!entries_.empty()) {
    auto reading = store_->readingSummaries();
    MessageFile next = entries_.at(0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      // The current file is moved out of next before next is refilled, and the store is told the
      // following file while the current one is tested.
      const MessageFile file = std::move(next);
      if (i + 1 < entries_.size()) {
        next = entries_.at(i + 1);
        store_->readAhead(file, next);
      }
      // The view copies record i, so it keeps this collection's current sort order.
      if (matches(file, filter)) view->entries_.append(entries_, i);
    }
  }
  return view;
}

Ref<ol::OutlookItem> MaildirItems::Find(const std::string& text) {
  findFilter_ = ItemFilter::parse(text);
  // Find always restarts at the first entry; FindNext continues after the last hit.
  findNext_ = 0;
  return FindNext();
}

Ref<ol::OutlookItem> MaildirItems::FindNext() {
  // FindNext before any Find gives null.
  if (!findFilter_) return nullptr;
  follow();
  for (; findNext_ < entries_.size(); ++findNext_)
    if (matches(entries_.at(findNext_), *findFilter_)) return itemAt(findNext_++);
  return nullptr;
}

Ref<ol::OutlookItem> MaildirItems::Add(int itemType) {
  // Type 0 is the only type accepted. The new item has no file until its own Save, Send or Move.
  if (itemType != 0)
    throw PlatformError(ErrInvalidProcedureCall, "Only mail items can be added to a mail folder.");
  return MaildirMailItem::create(session_, store_, folder_);
}

void MaildirItems::Remove(long index) {
  follow();
  if (index < 1 || index > static_cast<long>(entries_.size()))
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
  store_->remove(folder_, entries_.at(static_cast<std::size_t>(index - 1)));
  // The second follow applies the store's own removal, so Count drops at once.
  follow();
}

ol::ItemsEvents& MaildirItems::Events() {
  // Subscribes once per collection. Additions to other folders of the store are ignored.
  // Restricted views and unloaded ones still raise ItemAdd but leave their list alone, since a new
  // mail was never tested against the filter.
  if (!listening_) {
    listening_ = true;
    store_->watch(folder_);
    std::weak_ptr<MaildirItems> self = weak_from_this();
    store_->onAdded([self](const std::string& folder, const MessageFile& file) {
      auto items = self.lock();
      if (!items || folder != items->folder_) return;
      if (items->loaded_ && !items->restricted_) items->entries_.add(file);
      if (auto session = items->session_)
        items->events_.ItemAdd.emit(session->itemObject(items->store_, folder, file));
    });
  }
  return events_;
}

}  // namespace qb::maildir
