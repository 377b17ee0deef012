// Mail windows over a real Maildir with the real add-in: opening a mail shows it with the item
// window's ribbon; Reply on a processed mail opens a compose window on the answer the add-in
// marked; Send hands it to the host, which files it in the Outbox. A double click and a drop
// reach the windows as a person's would.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <fstream>

#include "engine/RunFixture.h"
#include "engine/SwapOutRun.h"
#include "linux/maildir/MaildirAttachments.h"
#include "linux/maildir/MaildirUserActions.h"
#include "linux/qt/ExplorerWindow.h"
#include "linux/qt/ItemWindows.h"
#include "linux/qt/MailView.h"

namespace qb::qt::test {
namespace {

using qb::test::testMail;

// The add-in connected to the host as at start-up, so that it watches the item windows.
class ItemWindowsTest : public ::testing::Test {
 protected:
  // Each test runs with the add-in connected and the main window activated. The hooks are filled
  // in here, before any test builds its ItemWindows from them. Ribbon clicks only record the
  // control's id in clicked, so a test checks which button was pressed without running its action.
  ItemWindowsTest() {
    env.connect();
    explorer = env.openExplorer();
    explorer->Activate();
    // The item window's ribbon markup is whatever the add-in returns for the ribbon id asked for.
    hooks.customUI = [this](const std::string& id) { return env.addin.GetCustomUI(id); };
    hooks.ribbon.action = [this](const std::string&, const Ref<ol::RibbonControl>& control) {
      clicked.push_back(control->Id());
    };
    // Any kind other than Reply or ReplyAll is passed on as a forward.
    hooks.respond = [](const Ref<ol::MailItem>& mail, MailResponse kind) {
      maildir::respond(mail, kind == MailResponse::Reply      ? maildir::Response::Reply
                             : kind == MailResponse::ReplyAll ? maildir::Response::ReplyAll
                                                              : maildir::Response::Forward);
    };
    // The result of the Maildir send goes back to the window unchanged, so a failed or cancelled
    // send reaches the window as that result.
    hooks.send = [](const Ref<ol::Inspector>& inspector) {
      return maildir::sendFromWindow(inspector);
    };
    // A reference dynamic_cast throws std::bad_cast if the attachment is not a MaildirAttachment,
    // so this hook expects every attachment to come from the Maildir store.
    hooks.mail.contentId = [](ol::Attachment& attachment) {
      return dynamic_cast<maildir::MaildirAttachment&>(attachment).info().contentId;
    };
  }

  // Writes the bytes as a single file in the store's cur directory with the seen flag. The name is
  // fixed, so a second call overwrites the first mail. It returns the first item of the inbox.
  Ref<ol::OutlookItem> deliver(const std::string& bytes) {
    qb::test::writeFile(env.storeRoot() / "cur" / "1.host:2,S", bytes);
    return env.session().GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1);
  }

  // The index counts from 1, as the Inspectors collection does. This needs windows to exist
  // already.
  ItemWindow* windowOfInspector(long index) {
    return windows->windowOf(env.application->Inspectors()->Item(index));
  }

  qb::test::AddinEnvironment env;
  Ref<ol::Explorer> explorer;
  ItemWindowHooks hooks;
  std::vector<std::string> clicked;
  // Stays null until a test creates it. Each test creates it before displaying an item, so that
  // the item's inspector is seen.
  std::unique_ptr<ItemWindows> windows;
};

TEST_F(ItemWindowsTest, ReplyOnAProcessedMailComposesTheMarkedAnswerAndSendPutsItInTheOutbox) {
  deliver(testMail("Offer"));
  long processed = 0;
  // Runs the add-in's processing over the inbox. One delivered mail should give a count of exactly
  // one.
  ProcessFolderItems(env.ctx(), env.session().GetDefaultFolder(ol::olFolderInbox), processed);
  ASSERT_EQ(processed, 1);
  // The item is fetched again after processing, so that the attachment the add-in added is seen.
  Ref<ol::OutlookItem> offer = env.session().GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1);
  ASSERT_EQ(offer->Attachments()->Item(1)->FileName(), "Quillbox.txt");  // the filed file's note
  // Created only now, after processing, and before Display opens the first inspector.
  windows = std::make_unique<ItemWindows>(env.application->Inspectors(), hooks, Language::English);
  offer->Display();

  auto* read = dynamic_cast<MailWindow*>(windowOfInspector(1));
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(read));
  EXPECT_EQ(read->windowTitle(), "Offer - Message");
  EXPECT_TRUE(read->view()->pane()->toPlainText().contains("the file."));
  ASSERT_NE(read->ribbon(), nullptr);  // the add-in's item-window ribbon
  QToolButton* process = read->ribbon()->button("Quillbox");
  ASSERT_NE(process, nullptr);
  // The click travels through hooks.ribbon.action, which records the button's id.
  QTest::mouseClick(process, Qt::LeftButton);
  EXPECT_EQ(clicked, std::vector<std::string>{"Quillbox"});

  // Reply goes through hooks.respond and opens a second inspector for the answer.
  read->findChild<QAction*>("Reply")->trigger();
  ASSERT_EQ(env.application->Inspectors()->Count(), 2);
  QPointer<ComposeWindow> compose = dynamic_cast<ComposeWindow*>(windowOfInspector(2));
  ASSERT_NE(compose, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(compose));
  Ref<ol::OutlookItem> reply = compose->inspector()->CurrentItem();
  // The add-in marks its answer with a user property. Its value names the response.
  Ref<ol::UserProperty> mark = reply->UserProperties()->Find("QuillboxAction");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Value(), "Reply");
  EXPECT_EQ(compose->field("Subject")->text(), "RE: Offer");
  EXPECT_TRUE(compose->field("To")->text().contains("anna@example.org"));
  EXPECT_NE(compose->ribbon(), nullptr);

  // The address is typed with a display name, and the sent mail's CC is expected to hold only that
  // name.
  compose->field("Cc")->setText("Bea <bea@example.org>");
  compose->editor()->setFocus();
  // The cursor goes to the start, so the typed text comes before any quoted text of the reply.
  compose->editor()->moveCursor(QTextCursor::Start);
  QTest::keyClicks(compose->editor(), "Thanks, agreed.");
  const auto file = env.dir / "terms.txt";
  std::ofstream(file) << "terms";
  ASSERT_TRUE(compose->attach(QString::fromStdString(file.string())));
  // The list mirrors the item's attachments, including any the reply already carried, and not only
  // the file just added.
  EXPECT_EQ(compose->attachmentList()->count(), reply->Attachments()->Count());

  compose->findChild<QAction*>("Send")->trigger();
  // The window is removed by a deferred delete. Flushing those events lets the QPointer turn null
  // if the window really went.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(compose.isNull());  // sent: its window went
  EXPECT_EQ(env.application->Inspectors()->Count(), 1);
  Ref<ol::Items> outbox = env.session().GetDefaultFolder(ol::olFolderOutbox)->Items();
  ASSERT_EQ(outbox->Count(), 1);
  auto sent = std::dynamic_pointer_cast<ol::MailItem>(outbox->Item(1));
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->Subject(), "RE: Offer");
  EXPECT_NE(sent->HTMLBody().find("Thanks, agreed."), std::string::npos);
  EXPECT_NE(sent->Body().find("Thanks, agreed."), std::string::npos);  // the plain alternative
  EXPECT_EQ(sent->CC(), "Bea");
  bool attached = false;
  // Attachments count from 1. Any attachment named terms.txt is enough.
  for (long i = 1; i <= sent->Attachments()->Count(); ++i)
    attached |= sent->Attachments()->Item(i)->FileName() == "terms.txt";
  EXPECT_TRUE(attached);
}

TEST_F(ItemWindowsTest, ACancelledSendKeepsTheComposeWindowOpen) {
  // A fresh draft, so the inspector here is number 1.
  windows = std::make_unique<ItemWindows>(env.application->Inspectors(), hooks, Language::German);
  Ref<ol::OutlookItem> draft = env.application->CreateItem(ol::olMailItem);
  draft->Display();
  // A handler of the Send event that cancels, as the add-in's check does when the person says so.
  auto cancel = Connect(draft->Events().Send, [](bool& cancelled) { cancelled = true; });
  QPointer<ComposeWindow> compose = dynamic_cast<ComposeWindow*>(windowOfInspector(1));
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->windowTitle(), "Untitled Message");
  compose->field("To")->setText("erika@example.com");
  // Send reports false when a handler cancels. The deferred deletes are flushed so that a deleted
  // window would show.
  EXPECT_FALSE(compose->send());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(compose.isNull());
  // A cancelled send puts nothing in the Outbox.
  EXPECT_EQ(env.session().GetDefaultFolder(ol::olFolderOutbox)->Items()->Count(), 0);
}

// A double click on a mail of the main window opens it; a file dropped on a compose window is
// attached, and Remove takes it off again.
TEST_F(ItemWindowsTest, ADoubleClickOpensAMailAndDroppedFilesAreAttached) {
  deliver(testMail("Offer"));
  windows = std::make_unique<ItemWindows>(env.application->Inspectors(), hooks, Language::English);
  ExplorerHooks explorerHooks;
  // Opening an item from the main window displays it, which opens an inspector that ItemWindows
  // picks up.
  explorerHooks.open = [](Ref<ol::OutlookItem> item) { item->Display(); };
  ExplorerWindow main(explorer, env.session().Folders(), explorerHooks, Language::English);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The rectangle of column 2 in the first row. The single click selects the row before the double
  // click opens it.
  const QRect row = main.messageList()->visualRect(main.messages().index(0, 2));
  QTest::mouseClick(main.messageList()->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(main.messageList()->viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_EQ(env.application->Inspectors()->Count(), 1);
  ASSERT_NE(dynamic_cast<MailWindow*>(windowOfInspector(1)), nullptr);

  // A new draft opens as the second inspector.
  env.application->CreateItem(ol::olMailItem)->Display();
  auto* compose = dynamic_cast<ComposeWindow*>(windowOfInspector(2));
  ASSERT_NE(compose, nullptr);
  const auto file = env.dir / "plan.png";
  std::ofstream(file) << "png";
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  // The events are sent directly and synchronously. The drag has to be accepted on entry before
  // the drop is delivered.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(compose, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(compose, &drop);
  Ref<ol::Attachments> attached = compose->inspector()->CurrentItem()->Attachments();
  ASSERT_EQ(attached->Count(), 1);
  EXPECT_EQ(attached->Item(1)->FileName(), "plan.png");
  ASSERT_EQ(compose->attachmentList()->count(), 1);

  // Remove acts on the selected rows of the list, and it takes the attachment off the item as
  // well.
  compose->attachmentList()->item(0)->setSelected(true);
  compose->findChild<QPushButton*>("RemoveAttachment")->click();
  EXPECT_EQ(compose->inspector()->CurrentItem()->Attachments()->Count(), 0);
  EXPECT_EQ(compose->attachmentList()->count(), 0);
}

}  // namespace
}  // namespace qb::qt::test
