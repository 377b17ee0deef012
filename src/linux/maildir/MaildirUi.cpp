#include "linux/maildir/MaildirUi.h"

#include <algorithm>

#include "host/platform/Error.h"
#include "linux/maildir/CommandBars.h"

namespace qb::maildir {

namespace {

[[noreturn]] void outOfRange(long index) {
  throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
}

template <class T>
Ref<T> at(const std::vector<Ref<T>>& list, long index) {
  if (index < 1 || index > static_cast<long>(list.size())) outOfRange(index);
  return list[static_cast<std::size_t>(index - 1)];
}

}  // namespace

Ref<ol::OutlookItem> MaildirSelection::Item(long index) {
  return at(items_, index);
}

MaildirExplorer::MaildirExplorer(std::weak_ptr<MaildirExplorers> owner, Ref<ol::Folder> folder)
    : owner_(std::move(owner)), folder_(std::move(folder)), commandBars_(explorerCommandBars()) {}

void MaildirExplorer::SetCurrentFolder(Ref<ol::Folder> folder) {
  folder_ = std::move(folder);
  select({});
}

Ref<ol::Selection> MaildirExplorer::Selection() {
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
  auto explorer = std::make_shared<MaildirExplorer>(weak_from_this(), std::move(folder));
  open_.push_back(explorer);
  active_ = explorer;
  events_.NewExplorer.emit(explorer);
  return explorer;
}

Ref<ol::Explorer> MaildirExplorers::active() const {
  if (auto a = active_.lock()) return a;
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

void MaildirInspector::Activate() {
  if (auto owner = owner_.lock()) owner->activated(shared_from_this());
  events_.Activate.emit();
}

void MaildirInspector::Close(int saveMode) {
  auto self = shared_from_this();
  bool cancel = false;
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
  if (auto open = find(item)) {
    open->Activate();
    return open;
  }
  auto inspector = std::make_shared<MaildirInspector>(weak_from_this(), item);
  open_.push_back(inspector);
  active_ = inspector;
  events_.NewInspector.emit(inspector);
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
