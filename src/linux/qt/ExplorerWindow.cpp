/*
 * Builds the host's main window: a folder tree of every store with unread and total counts, the
 * message list of the explorer's current folder backed by MessageListModel, and a MailView reading
 * pane under the list. folderOf_ maps each tree item to its folder; listFolders rebuilds it, and
 * folderItem finds an entry by the folder path kept in the item's UserRole. Choosing a folder
 * makes it the explorer's current folder and reloads the list, while selecting rows passes their
 * items to hooks_.select and updates the pane. QSignalBlocker guards each change the code makes
 * itself, so it does not run folderChosen or selectionChanged again.
 */
#include "linux/qt/ExplorerWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

#include "linux/qt/QtText.h"

namespace qb::qt {

ExplorerWindow::ExplorerWindow(Ref<ol::Explorer> explorer, Ref<ol::Folders> stores,
                               ExplorerHooks hooks, Language language, QWidget* parent)
    : QMainWindow(parent),
      explorer_(std::move(explorer)),
      stores_(std::move(stores)),
      hooks_(std::move(hooks)),
      language_(language),
      folders_(new QTreeWidget),
      list_(new QTreeView),
      model_(language),
      mailView_(new MailView(hooks_.mail, language)) {
  // Any language other than German gets the English header labels.
  const bool de = language == Language::German;
  folders_->setObjectName("Folders");
  folders_->setColumnCount(3);
  folders_->setHeaderLabels(
      {de ? "Ordner" : "Folder", de ? "Ungelesen" : "Unread", de ? "Gesamt" : "Total"});
  folders_->header()->setStretchLastSection(false);
  folders_->header()->setSectionResizeMode(FolderName, QHeaderView::Stretch);
  folders_->header()->setSectionResizeMode(FolderUnread, QHeaderView::ResizeToContents);
  folders_->header()->setSectionResizeMode(FolderTotal, QHeaderView::ResizeToContents);
  listFolders();

  list_->setObjectName("Messages");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);  // the view asks only for the rows it shows
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setModel(&model_);
  // The view sorts nothing itself: a header click only moves the indicator, and the handler below
  // sorts the model.
  list_->setSortingEnabled(false);
  list_->header()->setSortIndicatorShown(true);
  list_->header()->setSectionsClickable(true);
  // Fitting a column to its contents would read a thousand rows to measure them.
  list_->header()->setMinimumSectionSize(24);
  list_->header()->setSectionResizeMode(MessageListModel::Attachment, QHeaderView::Fixed);
  list_->header()->resizeSection(MessageListModel::Attachment, 28);
  list_->header()->setSectionResizeMode(MessageListModel::Subject, QHeaderView::Stretch);
  list_->header()->resizeSection(MessageListModel::From, 200);
  // Wide enough for "yyyy-MM-dd hh:mm" in the list's font.
  list_->header()->resizeSection(
      MessageListModel::Received,
      list_->fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88 88:88")) + 24);
  list_->header()->setStretchLastSection(false);
  // This is set before the connection below exists, so it sorts nothing and only shows the order.
  list_->header()->setSortIndicator(MessageListModel::Received, Qt::DescendingOrder);
  QObject::connect(list_->header(), &QHeaderView::sortIndicatorChanged, this,
                   [this](int column, Qt::SortOrder order) {
                     model_.sort(column, order);
                     // After sorting, the selected rows are read again, so the hook and the pane
                     // get the items those rows now hold.
                     selectionChanged();
                   });
  QObject::connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { selectionChanged(); });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list_, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& at) { mailMenu(at); });

  QObject::connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    // Without an open hook, or for a row that yields no item, activating a row does nothing.
    if (!hooks_.open) return;
    if (Ref<ol::OutlookItem> item = model_.itemAt(index.row())) hooks_.open(item);
  });

  auto* mails = new QSplitter(Qt::Vertical);
  mails->addWidget(list_);
  mails->addWidget(mailView_);
  // The list and the pane share the height 2:3; the tree and the mails start at 260 and 740
  // pixels.
  mails->setStretchFactor(0, 2);
  mails->setStretchFactor(1, 3);
  auto* splitter = new QSplitter;
  splitter->addWidget(folders_);
  splitter->addWidget(mails);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({260, 740});
  setCentralWidget(splitter);
  resize(1000, 700);

  showCurrentFolder();
  // This is connected last, so setting the current item while the window is built does not switch
  // the explorer's folder again.
  QObject::connect(folders_, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* item) { folderChosen(item); });
}

void ExplorerWindow::listFolders() {
  // Clearing and refilling the tree changes its current item, which would otherwise reach
  // folderChosen.
  const QSignalBlocker quiet(folders_);
  folders_->clear();
  // The map holds raw item pointers, so it is emptied together with the tree that deletes those
  // items.
  folderOf_.clear();
  addFolders(nullptr, stores_);
  folders_->expandAll();
  if (Ref<ol::Folder> current = explorer_->CurrentFolder())
    if (QTreeWidgetItem* item = folderItem(current->FolderPath())) folders_->setCurrentItem(item);
}

void ExplorerWindow::addFolders(QTreeWidgetItem* parent, const Ref<ol::Folders>& folders) {
  if (!folders) return;
  // The folder collections count from 1, so the loop runs 1 to Count() inclusive.
  for (long i = 1; i <= folders->Count(); ++i) {
    Ref<ol::Folder> folder = folders->Item(i);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(folders_);
    item->setText(FolderName, toQt(folder->Name()));
    // The full path in UserRole is what folderItem compares against.
    item->setData(FolderName, Qt::UserRole, toQt(folder->FolderPath()));
    item->setTextAlignment(FolderUnread, Qt::AlignRight);
    item->setTextAlignment(FolderTotal, Qt::AlignRight);
    folderOf_[item] = folder;
    addFolders(item, folder->Folders());
  }
  // Only the top-level call reads the counts, once the whole tree exists, and not once per nesting
  // level.
  if (!parent) refreshCounts();
}

void ExplorerWindow::refreshCounts() {
  for (auto& [item, folder] : folderOf_) {
    long unread = 0;
    long total = 0;
    try {
      unread = folder->UnReadItemCount();
      // A folder whose counts fail to read shows 0 rather than stopping the loop over the other
      // folders.
      total = folder->Items()->Count();
    } catch (const std::exception&) {
    }
    // Unread 3 of total 10 shows "3", "10" and a bold name; unread 0 shows an empty cell, "10" and
    // a normal name.
    item->setText(FolderUnread, unread ? QString::number(unread) : QString());
    item->setText(FolderTotal, QString::number(total));
    QFont font = item->font(FolderName);
    font.setBold(unread > 0);
    item->setFont(FolderName, font);
  }
}

void ExplorerWindow::refresh() {
  listFolders();
  // This is read before the reload, which may leave rows unselected; only a selection that existed
  // is reported again afterwards.
  const bool hadSelection = explorer_->Selection()->Count() > 0;
  {
    // The reload runs without selection signals, so at most one selectionChanged call follows it.
    const QSignalBlocker quiet(list_->selectionModel());
    // A fresh Items of the folder: mails that arrived meanwhile are listed too.
    Ref<ol::Folder> folder = explorer_->CurrentFolder();
    model_.reload(folder ? folder->Items() : nullptr);
  }
  if (hadSelection) selectionChanged();
}

QTreeWidgetItem* ExplorerWindow::folderItem(const std::string& folderPath) const {
  // This is a linear search: the first item whose stored path equals the argument wins.
  for (const auto& [item, folder] : folderOf_)
    if (item->data(FolderName, Qt::UserRole).toString() == toQt(folderPath)) return item;
  return nullptr;
}

// The list and the caption follow the explorer's current folder.
void ExplorerWindow::showCurrentFolder() {
  Ref<ol::Folder> folder = explorer_->CurrentFolder();
  // With no current folder, the model gets nullptr and the title still follows the explorer.
  model_.setItems(folder ? folder->Items() : nullptr);
  list_->header()->setSortIndicator(MessageListModel::Received, Qt::DescendingOrder);
  setWindowTitle(toQt(explorer_->Caption()));
  if (!folder) return;
  if (QTreeWidgetItem* item = folderItem(folder->FolderPath())) {
    // Moving the tree's current item here must not run folderChosen, which would set the
    // explorer's folder again.
    const QSignalBlocker quiet(folders_);
    folders_->setCurrentItem(item);
  }
}

void ExplorerWindow::folderChosen(QTreeWidgetItem* item) {
  auto found = folderOf_.find(item);
  // The tree reports nullptr or items it no longer maps while it is cleared; those are ignored.
  if (found == folderOf_.end()) return;
  // The explorer's own switch: it empties the selection and says so.
  explorer_->SetCurrentFolder(found->second);
  // The list is swapped without selection signals, and the select hook is not called; only the
  // pane is brought up to date.
  const QSignalBlocker quiet(list_->selectionModel());
  showCurrentFolder();
  showSelectedMail();
}

void ExplorerWindow::selectionChanged() {
  std::vector<Ref<ol::OutlookItem>> items;
  // Rows that yield no item are left out, so the hook may receive an empty vector.
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
    if (Ref<ol::OutlookItem> item = model_.itemAt(index.row())) items.push_back(item);
  }
  if (hooks_.select) hooks_.select(std::move(items));
  showSelectedMail();
}

// The pane shows a mail when exactly one is selected, as the list's current row.
void ExplorerWindow::showSelectedMail() {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  // With no rows or two or more rows, the pane gets nullptr.
  mailView_->showItem(rows.size() == 1 ? model_.itemAt(rows.front().row()) : nullptr);
}

void ExplorerWindow::setRibbon(RibbonBar* ribbon) {
  ribbon_ = ribbon;
  setMenuWidget(ribbon);
  // Wide enough that the ribbon's buttons show their whole labels.
  resize(std::max(width(), ribbon->sizeHint().width() + 24), height());
}

// The host's context menu on the selected mails, holding the entries the add-in put into it.
void ExplorerWindow::mailMenu(const QPoint& at) {
  if (!ribbon_) return;
  const auto selected = list_->selectionModel()->selectedRows().size();
  if (selected == 0) return;
  QMenu* menu =
      ribbon_->contextMenu(selected > 1 ? "ContextMenuMultipleItems" : "ContextMenuMailItem");
  // The request's point is in the viewport's coordinates, hence the mapping through the viewport;
  // a missing or empty menu shows nothing.
  if (menu && !menu->isEmpty()) menu->exec(list_->viewport()->mapToGlobal(at));
}

void ExplorerWindow::closeEvent(QCloseEvent* event) {
  // Once a close was accepted, later close events skip the hook; without a hook the window always
  // closes.
  if (!closed_ && hooks_.requestClose && !hooks_.requestClose()) {
    event->ignore();
    return;
  }
  closed_ = true;
  event->accept();
}

}  // namespace qb::qt
