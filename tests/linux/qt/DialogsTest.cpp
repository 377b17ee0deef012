// Message boxes, input boxes and pickers as Qt dialogs, answered by a simulated person.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "WhenShown.h"
#include "forms/UserInterface.h"
#include "linux/qt/QtUserInterface.h"
#include "support/TempDir.h"

namespace qb::qt::test {
namespace {

using namespace forms;

// Gathers the caption of every button across all QDialogButtonBox children, box by box in
// buttons() order; a dialog without a button box gives an empty list.
QStringList buttonTexts(QWidget* dialog) {
  QStringList texts;
  for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons()) texts << button->text();
  }
  return texts;
}

// language is read through the lambda each time the interface needs it, so a test can switch it
// between dialogs; it starts as German, which is why the button texts below are German.
struct DialogsTest : ::testing::Test {
  Language language = Language::German;
  QtUserInterface ui{[this] { return language; }};
};

TEST_F(DialogsTest, AMessageBoxShowsTheAskedButtonsInTheAddinsLanguageAndAnswersTheClick) {
  QString text, title, defaultButton;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  whenShown([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    buttons = buttonTexts(box);
    defaultButton = box->defaultButton()->text();
    // Escape answers Cancel on a box that has it; here the person clicks No.
    QTest::mouseClick(box->findChild<QPushButton*>("No"), Qt::LeftButton);
  });
  // The style adds up three choices: Yes/No/Cancel buttons, the exclamation icon that Qt shows as
  // Warning, and the second button as default, which makes "Nein" the default.
  const int answer =
      MsgBox(ui, "<b>Save</b> changes?", vbYesNoCancel + vbExclamation + vbDefaultButton2);
  EXPECT_EQ(answer, vbNo);
  EXPECT_EQ(text, "<b>Save</b> changes?");
  EXPECT_EQ(title, "Quillbox");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, (QStringList{"Ja", "Nein", "Abbrechen"}));
  EXPECT_EQ(defaultButton, "Nein");
}

TEST_F(DialogsTest, EscapeAnswersAsTheBoxAllowsAndAYesNoBoxWaitsForAnAnswer) {
  struct Case {
    int style;
    Language language;
    QStringList buttons;
    int answer;
  } cases[] = {
      {vbOKCancel, Language::English, {"OK", "Cancel"}, vbCancel},
      {vbOKOnly, Language::German, {"OK"}, vbOK},
      {vbAbortRetryIgnore, Language::German, {"Abbrechen", "Wiederholen", "Ignorieren"}, vbRetry},
      {vbYesNo, Language::English, {"Yes", "No"}, vbYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    language = c.language;
    QStringList buttons;
    whenShown([&](QWidget* dialog) {
      buttons = buttonTexts(dialog);
      // For OK/Cancel this answers Cancel and for OK-only it answers OK, as the cases table
      // expects.
      QTest::keyClick(dialog, Qt::Key_Escape);
      // Boxes that cannot be escaped are still open: the person presses the default button.
      if (dialog->isVisible()) QTest::keyClick(dialog, Qt::Key_Return);
    });
    // Abort/Retry/Ignore and Yes/No cannot be escaped; their default (button 2, button 1) is
    // what Return then answers.
    const int defaultButton = c.style == vbAbortRetryIgnore ? vbDefaultButton2 : vbDefaultButton1;
    EXPECT_EQ(MsgBox(ui, "Go on?", c.style + defaultButton), c.answer);
    EXPECT_EQ(buttons, c.buttons);
  }
}

TEST_F(DialogsTest, AnInputBoxTakesTheTypedTextOrNothingWhenCancelled) {
  QString prompt;
  whenShown([&](QWidget* dialog) {
    prompt = dialog->findChild<QLabel*>("prompt")->text();
    EXPECT_EQ(dialog->findChild<QPushButton*>("Cancel")->text(), "Abbrechen");
    auto* edit = dialog->findChild<QLineEdit*>("text");
    EXPECT_EQ(edit->text(), "Report.pdf");
    // Selecting all first makes the typed text replace the prefilled default instead of appending
    // to it; Return then accepts the dialog.
    edit->selectAll();
    QTest::keyClicks(edit, "Invoice.pdf");
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(InputBoxText(ui, "New <name>:", "", "Report.pdf"), "Invoice.pdf");
  // The angle brackets reach the label unchanged.
  EXPECT_EQ(prompt, "New <name>:");

  whenShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  // A cancelled input box answers the empty string.
  EXPECT_EQ(InputBoxText(ui, "New name:", "", "Report.pdf"), "");
}

TEST_F(DialogsTest, TheFilePickerSpeaksTheAddinsLanguageAndAnswersThePath) {
  qb::test::TempDir dir;
  std::ofstream(dir.path() / "list.txt") << "x";
  FileDialog request;
  request.title = "Datei wählen";
  // Description|patterns pairs; the ';' between patterns becomes a space in Qt's "Textdateien
  // (*.txt *.log)" form, as the filter check below shows.
  request.filters = parseFileFilter("Textdateien|*.txt;*.log|Alle Dateien|*.*");
  request.initialFolder = dir.path().string();
  QStringList filters;
  QString accept;
  whenShown([&](QWidget* dialog) {
    auto* picker = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(picker, nullptr);
    filters = picker->nameFilters();
    accept = picker->labelText(QFileDialog::Accept);
    auto* name = picker->findChild<QLineEdit*>("fileNameEdit");
    // Typing a name into the dialog's file-name field and pressing Return accepts that file inside
    // initialFolder.
    QTest::keyClicks(name, "list.txt");
    QTest::keyClick(name, Qt::Key_Return);
  });
  // The answer is a list of full paths, so a single pick is a one-element vector.
  const std::vector<std::string> chosen = ui.fileDialog(request);
  EXPECT_EQ(chosen, std::vector<std::string>{(dir.path() / "list.txt").string()});
  EXPECT_EQ(filters, (QStringList{"Textdateien (*.txt *.log)", "Alle Dateien (*.*)"}));
  // The accept button's label follows the German language too.
  EXPECT_EQ(accept, "Öffnen");

  whenShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  // Escape on either picker gives an empty answer: no paths for the file picker, an empty string
  // for the folder picker.
  EXPECT_TRUE(ui.fileDialog(request).empty());
  FolderDialog folder{"", "Bitte wählen Sie einen Ordner aus:", dir.path().string()};
  whenShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(ui.folderDialog(folder), "");
}

}  // namespace
}  // namespace qb::qt::test
