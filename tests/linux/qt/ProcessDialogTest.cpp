// The process-attachments dialog as a person uses it: shown as a window, the scope chosen and
// Run clicked with the mouse; the mail is rewritten on disk and its attachment filed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <set>

#include "WhenShown.h"
#include "engine/RunFixture.h"
#include "engine/SwapOutRun.h"
#include "linux/qt/QtUserInterface.h"

namespace qb::qt::test {
namespace {

using qb::test::testMail;

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProcessDialogTest : public qb::test::RunFixture {
 protected:
  ProcessDialogTest() { ctx().forms.setUi(ui); }
  ~ProcessDialogTest() override { ctx().forms.setUi(env.ui); }

  // Fails the test when the named widget is missing or is no button. The click lands 6 pixels from
  // the left edge at half height, where an option button's indicator and label lie, so it hits
  // even when the widget is wider than its text. For a button 20 pixels high the click is at (6,
  // 10).
  void clickWidget(FormWindow& window, const std::string& name) {
    auto* button = qobject_cast<QAbstractButton*>(window.widgetOf(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }

  QtUserInterface ui;
};

TEST_F(ProcessDialogTest, RunClickedWithTheMouseFilesTheAttachmentAndRewritesTheMail) {
  // Two mails, each with one PDF attachment, go into the store. The files in "cur" are listed
  // afterwards so the test can check that the run removed exactly these files.
  deliver(testMail("Offer", "offer.pdf"));
  deliver(testMail("Contract", "contract.pdf"));
  const auto mailDir = env.storeRoot() / "cur";
  std::vector<std::filesystem::path> originals;
  for (const auto& entry : std::filesystem::directory_iterator(mailDir)) {
    originals.push_back(entry.path());
  }
  ASSERT_EQ(originals.size(), 2u);

  // The dialog must exist and be exposed on screen before any mouse events are sent to it.
  frmSwapOut* dialog = ShowFrmSwapOut(ctx(), nullptr);
  ASSERT_NE(dialog, nullptr);
  FormWindow* window = ui.windowOf(*dialog);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The caption is compared exactly, trailing space included.
  EXPECT_EQ(window->windowTitle(), "Process Attachments ");

  // The "Processing" page, then "Actual folder" (the Inbox the explorer shows).
  QTabBar* tabs = qobject_cast<QTabWidget*>(window->widgetOf("MultiPageSwapOut"))->tabBar();
  // Tab index 2 is the third tab. Clicking its centre switches the page, so the option button on
  // it can be clicked.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
  clickWidget(*window, "OptionButtonActualFolder");
  // Checks that the Qt click reached the form's own control value, not just the widget.
  ASSERT_TRUE(dialog->get<forms::OptionButton>("OptionButtonActualFolder").value());

  // This is armed before Run is clicked. QTest::mouseClick delivers the click synchronously, so
  // the modal summary box opened by the run blocks until the poll records its text and presses OK.
  QString summary;
  whenShown([&](QWidget* box) {
    summary = qobject_cast<QMessageBox*>(box)->text();
    QTest::mouseClick(box->findChild<QAbstractButton*>("OK"), Qt::LeftButton);
  });
  auto* run = qobject_cast<QAbstractButton*>(window->widgetOf("CommandButtonRun"));
  QTest::mouseClick(run, Qt::LeftButton);

  ui.rethrowPending();
  EXPECT_EQ(summary, "Processed e-mails: 2 of 2");
  EXPECT_EQ(dialog->LastRun().processed, 2);
  // Each mail was written anew: the attachment gone from it, the info file in it.
  for (const auto& original : originals) EXPECT_FALSE(std::filesystem::exists(original));
  int rewritten = 0;
  for (const auto& entry : std::filesystem::directory_iterator(mailDir)) {
    const std::string text = fileText(entry.path());
    EXPECT_NE(text.find("Quillbox.txt"), std::string::npos);
    EXPECT_EQ(text.find("JVBERi0xLjQKJcfsj6IKdGVzdAo="), std::string::npos);
    ++rewritten;
  }
  EXPECT_EQ(rewritten, 2);
  // The folder is walked recursively and only file names are compared, so the subfolder the run
  // files into does not matter.
  std::set<std::string> filed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(env.dir / "Documents" /
                                                                         "Korvex" / "Quillbox")) {
    filed.insert(entry.path().filename().string());
  }
  EXPECT_TRUE(filed.count("offer.pdf") && filed.count("contract.pdf"));

  // After Exit the form is unloaded and its window released, so windowOf returns nullptr.
  clickWidget(*window, "CommandButtonExit");
  EXPECT_FALSE(dialog->loaded());
  EXPECT_EQ(ui.windowOf(*dialog), nullptr);
}

}  // namespace
}  // namespace qb::qt::test
