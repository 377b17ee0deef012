// The main window over a real Maildir: the folder tree with its counts, the lazy message list,
// and the explorer's folder, selection, caption and close driven through the widgets.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <fstream>

#include "engine/RunFixture.h"
#include "linux/maildir/MaildirUi.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/qt/ExplorerWindow.h"
#include "linux/qt/ReadingPane.h"
#include "maintenance/TempFolders.h"

namespace qb::qt::test {
namespace {

using qb::test::testMail;

// env and explorer are members of the fixture base, which is why the hooks below capture this;
// deliver files a test mail into the store, into a subfolder when one is named.
class ExplorerWindowTest : public qb::test::RunFixture {
 protected:
  // A main window on the fixture's explorer, selecting and closing as the host does.
  std::unique_ptr<ExplorerWindow> openWindow() {
    ExplorerHooks hooks;
    // The shared pointer is captured by value, so the select hook keeps the explorer alive for as
    // long as the hook lives.
    auto host = std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer);
    // select forwards the rows picked in the list to the Maildir explorer, and requestClose lets
    // env.windows decide whether the window may close.
    hooks.select = [host](std::vector<Ref<ol::OutlookItem>> items) { host->select(items); };
    hooks.requestClose = [this] { return env.windows.requestClose(explorer); };
    return std::make_unique<ExplorerWindow>(explorer, env.session().Folders(), hooks,
                                            Language::English);
  }

  // A mail nobody has read yet: delivered into new/.
  void deliverUnread(const std::string& bytes, const std::string& name) {
    // Maildir keeps mail nobody has read in new/ and read mail in cur/.
    const auto dir = env.storeRoot() / "new";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  QTreeWidgetItem* folderItem(ExplorerWindow& window, const std::string& name) {
    const auto found = window.folderTree()->findItems(QString::fromStdString(name),
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    // Searching recursively finds nested folders too; the first match wins, and nullptr means no
    // folder of that name, which callers assert against.
    return found.isEmpty() ? nullptr : found.front();
  }
};

TEST_F(ExplorerWindowTest, TheFolderTreeShowsEveryFolderWithItsUnreadAndTotalCount) {
  deliver(testMail("Read one"));
  deliver(testMail("Read two"));
  deliverUnread(testMail("Unread"), "1.unread.host");
  deliver(testMail("Filed"), ".Projects");
  auto window = openWindow();

  QTreeWidgetItem* inbox = folderItem(*window, "Inbox");
  ASSERT_NE(inbox, nullptr);
  // Three Inbox mails, one of them in new/: unread 1, total 3, and the name in bold because
  // something is unread.
  EXPECT_EQ(inbox->text(ExplorerWindow::FolderUnread), "1");
  EXPECT_EQ(inbox->text(ExplorerWindow::FolderTotal), "3");
  EXPECT_TRUE(inbox->font(ExplorerWindow::FolderName).bold());
  QTreeWidgetItem* projects = folderItem(*window, "Projects");
  ASSERT_NE(projects, nullptr);
  // No unread mail shows as an empty cell, not "0".
  EXPECT_EQ(projects->text(ExplorerWindow::FolderUnread), "");
  EXPECT_EQ(projects->text(ExplorerWindow::FolderTotal), "1");
  EXPECT_EQ(window->folderTree()->currentItem(), inbox);
  EXPECT_EQ(window->windowTitle(), QString::fromStdString(explorer->Caption()));
}

TEST_F(ExplorerWindowTest, SwitchingFolderAndSelectingMailsGoThroughTheExplorer) {
  deliver(testMail("Old"));
  deliver(testMail("New"));
  deliver(testMail("Filed"), ".Projects");
  auto window = openWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  int selectionChanges = 0;
  explorer->Events().SelectionChange.connect([&] { ++selectionChanges; });

  // The newest mail first; selecting it is the explorer's selection.
  QTreeView* list = window->messageList();
  // Only the current folder's mails are listed, so the Projects mail is not counted; row 0 is
  // "New", delivered last.
  ASSERT_EQ(window->messages().rowCount(), 2);
  // Selecting through the selection model, with no mouse involved, is enough to reach the explorer
  // via the select hook.
  list->selectionModel()->select(window->messages().index(0, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(selectionChanges, 1);
  ASSERT_EQ(explorer->Selection()->Count(), 1);
  EXPECT_EQ(explorer->Selection()->Item(1)->Subject(), "New");
  // The reading pane shows it.
  EXPECT_TRUE(window->mailView()->pane()->toPlainText().contains("the file."));

  // Clicking another folder makes it the explorer's: the selection empties, the list and the
  // caption follow.
  QTreeWidgetItem* projects = folderItem(*window, "Projects");
  ASSERT_NE(projects, nullptr);
  // visualItemRect is in viewport coordinates, so the click goes to the viewport at the item's
  // centre.
  const QRect at = window->folderTree()->visualItemRect(projects);
  QTest::mouseClick(window->folderTree()->viewport(), Qt::LeftButton, {}, at.center());
  EXPECT_EQ(explorer->CurrentFolder()->Name(), "Projects");
  // The folder change raised the second SelectionChange, the one that emptied the selection.
  EXPECT_EQ(selectionChanges, 2);
  EXPECT_EQ(explorer->Selection()->Count(), 0);
  EXPECT_TRUE(window->mailView()->pane()->toPlainText().isEmpty());
  ASSERT_EQ(window->messages().rowCount(), 1);
  EXPECT_EQ(window->messages().data(window->messages().index(0, MessageListModel::Subject),
                                    Qt::DisplayRole),
            "Filed");
  EXPECT_EQ(window->windowTitle(), "Projects - Quillbox");
}

TEST_F(ExplorerWindowTest, SortingByAColumnOrdersTheListAndTheHeaderShowsIt) {
  deliver(testMail("Banana", "", "Zoe <zoe@example.org>"));
  deliver(testMail("Apple", "", "Adam <adam@example.org>"));
  deliver(testMail("Cherry", "", "Mia <mia@example.org>"));
  auto window = openWindow();
  auto subjects = [&] {
    std::vector<QString> out;
    for (int row = 0; row < window->messages().rowCount(); ++row)
      out.push_back(
          window->messages()
              .data(window->messages().index(row, MessageListModel::Subject), Qt::DisplayRole)
              .toString());
    return out;
  };
  // Cherry was delivered last, so the default order puts it first.
  EXPECT_EQ(subjects(), (std::vector<QString>{"Cherry", "Apple", "Banana"}));  // newest first
  window->messageList()->header()->setSortIndicator(MessageListModel::Subject, Qt::AscendingOrder);
  EXPECT_EQ(subjects(), (std::vector<QString>{"Apple", "Banana", "Cherry"}));
  // Descending by sender gives Zoe, Mia, Adam, which is Banana, Cherry, Apple.
  window->messageList()->header()->setSortIndicator(MessageListModel::From, Qt::DescendingOrder);
  EXPECT_EQ(subjects(), (std::vector<QString>{"Banana", "Cherry", "Apple"}));
}

TEST_F(ExplorerWindowTest, ARefreshAfterACommandShowsWhatItChanged) {
  deliver(testMail("Keep"));
  deliver(testMail("Gone"));
  auto window = openWindow();
  window->messageList()->selectionModel()->select(
      window->messages().index(0, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_EQ(explorer->Selection()->Item(1)->Subject(), "Gone");

  // The mail is deleted behind the window's back, so the list stays stale until refresh() re-reads
  // the folder.
  explorer->Selection()->Item(1)->Delete();  // as a command of the add-in would
  window->refresh();
  ASSERT_EQ(window->messages().rowCount(), 1);
  EXPECT_EQ(window->messages()
                .data(window->messages().index(0, MessageListModel::Subject), Qt::DisplayRole)
                .toString(),
            "Keep");
  EXPECT_EQ(explorer->Selection()->Count(), 0);
  EXPECT_EQ(folderItem(*window, "Inbox")->text(ExplorerWindow::FolderTotal), "1");
  // A folder the command created is listed too.
  QTreeWidgetItem* deleted = folderItem(*window, "Deleted Items");
  ASSERT_NE(deleted, nullptr);
  // The deleted mail now sits in Deleted Items, which the refresh adds to the tree.
  EXPECT_EQ(deleted->text(ExplorerWindow::FolderTotal), "1");

  deliver(testMail("Arrived"));  // by another program meanwhile
  window->refresh();
  // refresh() also picks up files that appeared on disk, not just changes made through the
  // explorer.
  EXPECT_EQ(window->messages().rowCount(), 2);
}

TEST_F(ExplorerWindowTest, ClosingTheWindowClosesTheExplorerUnlessTheHookKeepsIt) {
  auto window = openWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  int closes = 0;
  explorer->Events().Close.connect([&] { ++closes; });

  bool keep = true;
  // The hook's queryClose answers !keep, so with keep true the close is refused: close() returns
  // false, the window stays and Close is not raised.
  ASSERT_TRUE(
      env.windows.hookClose(env.windows.handleOf(explorer), {.queryClose = [&] { return !keep; }}));
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(closes, 0);

  keep = false;
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(closes, 1);
  // Released before the test ends, since queryClose captures the local keep by reference.
  env.windows.unhookClose();
}

// A large folder opens without reading its messages: only the rows on screen are parsed.
TEST_F(ExplorerWindowTest, ALargeFolderListsWithoutParsingItsMessages) {
  // 20000 files in cur/ carrying the ":2,S" flag, so every one counts as read and none is unread.
  constexpr int kMails = 20000;
  const auto dir = env.storeRoot() / "cur";
  std::filesystem::create_directories(dir);
  const std::string mail = testMail("Bulk", "");
  for (int i = 0; i < kMails; ++i)
    std::ofstream(dir / ("bulk" + std::to_string(i) + ".host:2,S"), std::ios::binary) << mail;
  // Taking the difference keeps parses from earlier work out of the measure.
  const unsigned long before = maildir::MimeMessage::parseCount();
  auto window = openWindow();
  window->resize(800, 400);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Lets pending layout and paint events run, so the view has asked for its visible rows before
  // parsing is counted.
  QCoreApplication::processEvents();

  EXPECT_EQ(window->messages().rowCount(), kMails);
  EXPECT_EQ(folderItem(*window, "Inbox")->text(ExplorerWindow::FolderTotal), "20000");
  const unsigned long parsed = maildir::MimeMessage::parseCount() - before;
  EXPECT_GT(parsed, 0u);  // the rows on screen
  // At 400 pixels high only a few dozen rows fit, so fewer than 200 parses shows the other rows
  // were never read, while the row count of 20000 still holds.
  EXPECT_LT(parsed, 200u);
}

// The add-in connected as at start-up watches the last main window's close: with its folder of
// opened attachments to be emptied on close, the person's Cancel keeps the window open.
TEST(LastMainWindowTest, ClosingItGoesThroughTheAddinsCloseWatching) {
  qb::test::EnvironmentOptions options;
  options.version = "14.0";  // whose security key names the host's folder of opened attachments
  qb::test::AddinEnvironment env(options);
  env.connect();
  Ref<ol::Explorer> explorer = env.openExplorer();
  explorer->Activate();
  // Connecting and activating the explorer is enough for the add-in to hook its window; nothing
  // else here sets the watch.
  ASSERT_NE(env.windows.hookedWindow(), 0);
  ASSERT_EQ(env.windows.hookedWindow(), env.windows.handleOf(explorer));
  const auto folder = env.dir / "OLK1234";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "opened.pdf") << "pdf";
  // The key points the add-in at the folder created above, with a trailing slash.
  env.registry.setValue(RegRoot::CurrentUser, GetSecureRegistryKey(env.ctx()),
                        "OutlookSecureTempFolder", RegValue::fromText(folder.string() + "/"));
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmpty", true);
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyConfirm", true);
  // Empty the folder on close and ask first; the days option is switched off.
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyDays", false);

  ExplorerHooks hooks;
  hooks.requestClose = [&] { return env.windows.requestClose(explorer); };
  ExplorerWindow window(explorer, env.session().Folders(), hooks, Language::English);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // answerMsgBox queues the person's answer for the box with this prompt; Cancel refuses the
  // close, so the window and its explorer remain.
  env.ui.answerMsgBox(forms::vbCancel, "Do you want to empty the folder for temporar attachments");
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(env.application->Explorers()->Count(), 1);

  env.ui.answerMsgBox(forms::vbYes, "Do you want to empty the folder for temporar attachments");
  // Yes lets the close through: the explorer is gone, the opened attachment is deleted and the
  // add-in drops its hook.
  EXPECT_TRUE(window.close());
  EXPECT_EQ(env.application->Explorers()->Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder / "opened.pdf"));
  EXPECT_EQ(env.windows.hookedWindow(), 0);  // the watch let go
  env.ui.verify();
}

}  // namespace
}  // namespace qb::qt::test
