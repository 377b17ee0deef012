/*
 * Host windows for the maildir back end: explorers (folder views with a selection) and inspectors
 * (item windows), each held by a collection that keeps the open ones and tracks the active one
 * through a weak pointer. A window reaches its collection through a weak pointer. Activate tells
 * the owner before raising its event, and Close raises its events before the owner drops the
 * window. Inspectors also keep a byte cursor in the text and paste from the collection's
 * clipboard, escaping the text in HTML mails.
 */
#include "linux/maildir/MaildirUi.h"

#include <algorithm>
#include <cctype>

#include "host/platform/Error.h"
#include "linux/maildir/CommandBars.h"

namespace qb::maildir {

namespace {

[[noreturn]] void outOfRange(long index) {
  throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
}

template <class T>
Ref<T> at(const std::vector<Ref<T>>& list, long index) {
  // Indexes are 1-based: with three items, 1 to 3 are valid, and 0 or 4 throws.
  if (index < 1 || index > static_cast<long>(list.size())) outOfRange(index);
  return list[static_cast<std::size_t>(index - 1)];
}

bool isUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// An offset moved back onto the start of a character.
std::size_t characterStart(const std::string& text, std::size_t offset) {
  // An offset past the end is clamped to the size. Otherwise it steps back over UTF-8 continuation
  // bytes (10xxxxxx), so an insert never splits a character.
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() && isUtf8Continuation(text[offset])) --offset;
  return offset;
}

// Behind the opening <body> tag; 0 when the text has none.
std::size_t htmlBodyStart(const std::string& html) {
  // Searches a lowercased copy so that <BODY> matches too; offsets stay valid because the copy has
  // the same length.
  std::string lower = html;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t body = lower.find("<body");
  // Without a '>' after "<body", or without "<body" at all, the top is 0. For "<html><body
  // class=x>Hi" the '>' is at 19, so the top is 20.
  const std::size_t end = body == std::string::npos ? body : lower.find('>', body);
  return end == std::string::npos ? 0 : end + 1;
}

// Pasted text is text in an HTML editor: markup characters are shown, line breaks kept.
std::string htmlOfText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\r' || c == '\n') {
      // CRLF counts as one break: "a\r\nb" becomes "a<br>b". A lone '\r' or '\n' each gives one
      // <br>.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Ref<ol::OutlookItem> MaildirSelection::Item(long index) {
  return at(items_, index);
}

MaildirExplorer::MaildirExplorer(std::weak_ptr<MaildirExplorers> owner, Ref<ol::Folder> folder)
    : owner_(std::move(owner)), folder_(std::move(folder)), commandBars_(explorerCommandBars()) {}

void MaildirExplorer::SetCurrentFolder(Ref<ol::Folder> folder) {
  folder_ = std::move(folder);
  // Changing the folder clears the selection, which raises SelectionChange.
  select({});
}

Ref<ol::Selection> MaildirExplorer::Selection() {
  // Hands out a snapshot; later select calls do not change a Selection already returned.
  return std::make_shared<MaildirSelection>(selection_);
}

std::string MaildirExplorer::Caption() {
  return (folder_ ? folder_->Name() + " - " : std::string()) + "Quillbox";
}

void MaildirExplorer::Activate() {
  if (auto owner = owner_.lock()) owner->activated(shared_from_this());
  events_.Activate.emit();
}

void MaildirExplorer::Close() {
  auto self = shared_from_this();  // the handlers may drop their references
  events_.Close.emit();
  if (auto owner = owner_.lock()) owner->remove(self);
}

void MaildirExplorer::select(std::vector<Ref<ol::OutlookItem>> items) {
  selection_ = std::move(items);
  events_.SelectionChange.emit();
}

Ref<ol::Explorer> MaildirExplorers::Item(long index) {
  return at(open_, index);
}

Ref<ol::Explorer> MaildirExplorers::Add(Ref<ol::Folder> folder) {
  // weak_from_this requires this collection to be owned by a shared_ptr; otherwise the explorer's
  // Activate and Close skip the owner.
  auto explorer = std::make_shared<MaildirExplorer>(weak_from_this(), std::move(folder));
  open_.push_back(explorer);
  active_ = explorer;
  events_.NewExplorer.emit(explorer);
  return explorer;
}

Ref<ol::Explorer> MaildirExplorers::active() const {
  if (auto a = active_.lock()) return a;
  // When the active window is gone, the last opened one counts as active; with none open the
  // result is nullptr.
  return open_.empty() ? nullptr : open_.back();
}

void MaildirExplorers::remove(Ref<ol::Explorer> explorer) {
  std::erase(open_, explorer);
}

MaildirInspector::MaildirInspector(std::weak_ptr<MaildirInspectors> owner,
                                   Ref<ol::OutlookItem> item)
    : owner_(std::move(owner)), item_(std::move(item)), commandBars_(inspectorCommandBars()) {}

int MaildirInspector::EditorType() {
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item_);
  return mail && mail->BodyFormat() == ol::olFormatHTML ? ol::olEditorHTML : ol::olEditorText;
}

// A mail without a subject is named as the mail program names a new message's window; the
// add-in looks for that title to find the window.
std::string MaildirInspector::Caption() {
  std::string subject = item_->Subject();
  if (!subject.empty()) return subject + " - Message";
  auto owner = owner_.lock();
  return owner && owner->german() ? "Unbenannte Nachricht" : "Untitled Message";
}

std::size_t MaildirInspector::cursor() {
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item_);
  if (mail && mail->BodyFormat() == ol::olFormatHTML) {
    const std::string html = mail->HTMLBody();
    const std::size_t top = htmlBodyStart(html);
    // The cursor never stands before the body's content. An unset offset, one before the end of
    // the <body> tag, or one past the text falls back to that top.
    return cursor_ && *cursor_ >= top && *cursor_ <= html.size() ? characterStart(html, *cursor_)
                                                                 : top;
  }
  const std::string body = item_->Body();
  // In plain text, an unset offset or one that is too large goes to 0.
  return cursor_ && *cursor_ <= body.size() ? characterStart(body, *cursor_) : 0;
}

void MaildirInspector::paste(const std::string& text) {
  const std::size_t at = cursor();
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item_);
  if (mail && mail->BodyFormat() == ol::olFormatHTML) {
    const std::string html = htmlOfText(text);
    mail->SetHTMLBody(mail->HTMLBody().insert(at, html));
    // The cursor moves by the escaped length: pasting "a<b" into HTML inserts "a&lt;b", which is 6
    // bytes.
    cursor_ = at + html.size();
    return;
  }
  item_->SetBody(item_->Body().insert(at, text));
  cursor_ = at + text.size();
}

void MaildirInspector::Activate() {
  if (auto owner = owner_.lock()) owner->activated(shared_from_this());
  events_.Activate.emit();
}

void MaildirInspector::Close(int saveMode) {
  // Keeps this window alive through the event handlers and the owner's removal.
  auto self = shared_from_this();
  bool cancel = false;
  // A Close handler of the item may set cancel. Then nothing is saved, no window Close fires and
  // the window stays listed.
  item_->Events().Close.emit(cancel);
  if (cancel) return;
  if (saveMode == ol::olSave && !item_->Saved()) item_->Save();
  events_.Close.emit();
  if (auto owner = owner_.lock()) owner->remove(self);
}

Ref<ol::Inspector> MaildirInspectors::Item(long index) {
  return at(open_, index);
}

Ref<ol::Inspector> MaildirInspectors::Add(Ref<ol::OutlookItem> item) {
  // There is one window per item: adding an item that is already open activates its window
  // instead.
  if (auto open = find(item)) {
    open->Activate();
    return open;
  }
  auto inspector = std::make_shared<MaildirInspector>(weak_from_this(), item);
  if (auto paste = inspector->CommandBars()->FindControl(0, kIdPaste)) {
    std::weak_ptr<MaildirInspector> window = inspector;
    std::weak_ptr<MaildirInspectors> owner = weak_from_this();
    // The handler holds weak pointers, so the button keeps neither the window nor the collection
    // alive. A click does nothing once either is gone or no clipboard is set.
    paste->Events().Click.connect([window, owner](Ref<ol::CommandBarControl>, bool&) {
      auto self = window.lock();
      auto inspectors = owner.lock();
      if (self && inspectors && inspectors->clipboard())
        self->paste(inspectors->clipboard()->text());
    });
  }
  open_.push_back(inspector);
  active_ = inspector;
  events_.NewInspector.emit(inspector);
  // The item's Open is raised after NewInspector, so NewInspector handlers see the window first.
  item->Events().Open.emit();
  return inspector;
}

Ref<ol::Inspector> MaildirInspectors::find(const Ref<ol::OutlookItem>& item) const {
  for (const Ref<ol::Inspector>& inspector : open_)
    if (inspector->CurrentItem() == item) return inspector;
  return nullptr;
}

Ref<ol::Inspector> MaildirInspectors::active() const {
  if (auto a = active_.lock()) return a;
  return open_.empty() ? nullptr : open_.back();
}

void MaildirInspectors::remove(Ref<ol::Inspector> inspector) {
  std::erase(open_, inspector);
}

}  // namespace qb::maildir
