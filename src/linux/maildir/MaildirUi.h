#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/Clipboard.h"
#include "host/platform/OutlookUi.h"

namespace qb::maildir {

class MaildirExplorers;
class MaildirInspectors;

class MaildirSelection : public ol::Selection {
 public:
  explicit MaildirSelection(std::vector<Ref<ol::OutlookItem>> items) : items_(std::move(items)) {}
  long Count() override { return static_cast<long>(items_.size()); }
  Ref<ol::OutlookItem> Item(long index) override;

 private:
  std::vector<Ref<ol::OutlookItem>> items_;
};

// A main window of the host: a folder view with a selection.
class MaildirExplorer : public ol::Explorer, public std::enable_shared_from_this<MaildirExplorer> {
 public:
  MaildirExplorer(std::weak_ptr<MaildirExplorers> owner, Ref<ol::Folder> folder);

  Ref<ol::Folder> CurrentFolder() override { return folder_; }
  void SetCurrentFolder(Ref<ol::Folder> folder) override;
  Ref<ol::Selection> Selection() override;
  std::string Caption() override;
  Ref<ol::CommandBars> CommandBars() override { return commandBars_; }
  void Activate() override;
  void Close() override;
  ol::ExplorerEvents& Events() override { return events_; }

  // The host's user selecting items; raises SelectionChange.
  void select(std::vector<Ref<ol::OutlookItem>> items);

 private:
  std::weak_ptr<MaildirExplorers> owner_;
  Ref<ol::Folder> folder_;
  std::vector<Ref<ol::OutlookItem>> selection_;
  Ref<ol::CommandBars> commandBars_;
  ol::ExplorerEvents events_;
};

class MaildirExplorers : public ol::Explorers,
                         public std::enable_shared_from_this<MaildirExplorers> {
 public:
  long Count() override { return static_cast<long>(open_.size()); }
  Ref<ol::Explorer> Item(long index) override;
  Ref<ol::Explorer> Add(Ref<ol::Folder> folder) override;
  ol::ExplorersEvents& Events() override { return events_; }

  Ref<ol::Explorer> active() const;
  void activated(Ref<ol::Explorer> explorer) { active_ = explorer; }
  void remove(Ref<ol::Explorer> explorer);

 private:
  std::vector<Ref<ol::Explorer>> open_;
  std::weak_ptr<ol::Explorer> active_;
  ol::ExplorersEvents events_;
};

// An item window.
class MaildirInspector : public ol::Inspector,
                         public std::enable_shared_from_this<MaildirInspector> {
 public:
  MaildirInspector(std::weak_ptr<MaildirInspectors> owner, Ref<ol::OutlookItem> item);

  Ref<ol::OutlookItem> CurrentItem() override { return item_; }
  int EditorType() override;
  bool IsWordMail() override { return false; }
  Ref<void> WordEditor() override { return nullptr; }
  std::string Caption() override;
  Ref<ol::CommandBars> CommandBars() override { return commandBars_; }
  int WindowState() override { return windowState_; }
  void SetWindowState(int state) override { windowState_ = state; }
  void Activate() override;
  void Close(int saveMode) override;
  ol::InspectorEvents& Events() override { return events_; }

  // Where the window's text cursor stands: a byte offset into the text its editor shows (Body
  // for plain text, HTMLBody for HTML). A new window has its cursor at the top of the text, as
  // a mail program puts it; so does one whose offset no longer lies inside the text.
  std::size_t cursor();
  void setCursor(std::size_t offset) { cursor_ = offset; }
  // Inserts text at the cursor as the window's Paste does (in an HTML mail as escaped text with
  // its line breaks kept); the cursor then stands behind it.
  void paste(const std::string& text);

 private:
  std::weak_ptr<MaildirInspectors> owner_;
  Ref<ol::OutlookItem> item_;
  std::optional<std::size_t> cursor_;
  Ref<ol::CommandBars> commandBars_;
  int windowState_ = 2;  // olNormalWindow
  ol::InspectorEvents events_;
};

class MaildirInspectors : public ol::Inspectors,
                          public std::enable_shared_from_this<MaildirInspectors> {
 public:
  // `german`: the profile's language is German, which names the windows of new mails.
  explicit MaildirInspectors(bool german = false) : german_(german) {}
  bool german() const { return german_; }
  long Count() override { return static_cast<long>(open_.size()); }
  Ref<ol::Inspector> Item(long index) override;
  // Opens a window on the item: NewInspector, then the item's Open.
  Ref<ol::Inspector> Add(Ref<ol::OutlookItem> item) override;
  ol::InspectorsEvents& Events() override { return events_; }

  Ref<ol::Inspector> find(const Ref<ol::OutlookItem>& item) const;
  // The clipboard the windows' Paste takes its text from; none: Paste does nothing.
  void useClipboard(Clipboard* clipboard) { clipboard_ = clipboard; }
  Clipboard* clipboard() const { return clipboard_; }
  Ref<ol::Inspector> active() const;
  void activated(Ref<ol::Inspector> inspector) { active_ = inspector; }
  void remove(Ref<ol::Inspector> inspector);

 private:
  bool german_;
  Clipboard* clipboard_ = nullptr;
  std::vector<Ref<ol::Inspector>> open_;
  std::weak_ptr<ol::Inspector> active_;
  ol::InspectorsEvents events_;
};

}  // namespace qb::maildir
