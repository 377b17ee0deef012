#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

#include "host/platform/OutlookUi.h"
#include "linux/qt/DialogTexts.h"
#include "linux/qt/MailView.h"
#include "linux/qt/MessageListModel.h"
#include "linux/qt/RibbonBar.h"

class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb::qt {

// What the host does for its main window that the object model does not offer.
struct ExplorerHooks {
  // The person selected these items in the list: the explorer's selection, raising its
  // SelectionChange.
  std::function<void(std::vector<Ref<ol::OutlookItem>>)> select;
  // The person closes the window: the host's close, which asks the window procedure the add-in
  // may have hooked; false keeps the window open.
  std::function<bool()> requestClose;
  // The person opens a mail of the list (double click, Enter): the host's item window on it.
  std::function<void(Ref<ol::OutlookItem>)> open;
  // The reading pane's and the attachment bar's services.
  MailViewHooks mail;
};

// The host's main window on an explorer: the folder tree of every store with each folder's
// unread and total count, and the message list of the explorer's current folder. Choosing a
// folder makes it the explorer's current folder, selecting mails makes them its selection, and
// the caption is the explorer's.
class ExplorerWindow : public QMainWindow {
 public:
  enum FolderColumn { FolderName, FolderUnread, FolderTotal };

  ExplorerWindow(Ref<ol::Explorer> explorer, Ref<ol::Folders> stores, ExplorerHooks hooks,
                 Language language, QWidget* parent = nullptr);

  QTreeWidget* folderTree() const { return folders_; }
  QTreeView* messageList() const { return list_; }
  MessageListModel& messages() { return model_; }
  // The reading pane under the list: the one selected mail.
  MailView* mailView() const { return mailView_; }
  // The tree's entry of a folder path ("\\Store\Inbox"); nullptr when it lists none.
  QTreeWidgetItem* folderItem(const std::string& folderPath) const;
  // Reads each folder's counts again.
  void refreshCounts();
  // Reads the folders, their counts and the list again after a command may have changed them;
  // a selection the list no longer shows is emptied through the explorer.
  void refresh();
  // Puts the ribbon above the window's panes and offers its context menus on the mails.
  void setRibbon(RibbonBar* ribbon);
  RibbonBar* ribbon() const { return ribbon_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void addFolders(QTreeWidgetItem* parent, const Ref<ol::Folders>& folders);
  void listFolders();
  void folderChosen(QTreeWidgetItem* item);
  void selectionChanged();
  void showCurrentFolder();
  void mailMenu(const QPoint& at);
  void showSelectedMail();

  Ref<ol::Explorer> explorer_;
  Ref<ol::Folders> stores_;
  ExplorerHooks hooks_;
  Language language_;
  QTreeWidget* folders_;
  QTreeView* list_;
  MessageListModel model_;
  MailView* mailView_;
  RibbonBar* ribbon_ = nullptr;
  std::map<QTreeWidgetItem*, Ref<ol::Folder>> folderOf_;
  bool closed_ = false;
};

}  // namespace qb::qt
