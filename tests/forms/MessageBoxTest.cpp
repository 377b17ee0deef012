/*
 * Tests how a MsgBox style number splits into buttons, icon and default button, and which answers
 * the default button and Escape give. It also checks that MsgBox and InputBoxText pass their
 * titles and default text into the ScriptedAnswers transcript, and how parseFileFilter turns a
 * filter string into description and pattern pairs.
 */
#include "forms/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Dialogs.h"
#include "forms/ScriptedAnswers.h"
#include "forms/UserInterface.h"

namespace qb::forms {
namespace {

TEST(MessageBox, StyleSplitsIntoButtonsIconAndDefault) {
  struct Row {
    int style;
    MsgButtons buttons;
    MsgIcon icon;
    int defaultButton;
    int defaultAnswer;
  };
  // Each style is the sum of a button set, an optional icon and an optional default-button
  // constant. defaultAnswer gives the answer of the chosen button: YesNoCancel with default 3
  // gives vbCancel, and AbortRetryIgnore with default 2 gives vbRetry. Every box made by fromStyle
  // gets the same default title.
  const std::vector<Row> rows = {
      {vbOKOnly, MsgButtons::OK, MsgIcon::None, 1, vbOK},
      {vbYesNo + vbExclamation + vbDefaultButton2, MsgButtons::YesNo, MsgIcon::Exclamation, 2,
       vbNo},
      {vbYesNoCancel + vbExclamation + vbDefaultButton2, MsgButtons::YesNoCancel,
       MsgIcon::Exclamation, 2, vbNo},
      {vbYesNoCancel + vbDefaultButton3, MsgButtons::YesNoCancel, MsgIcon::None, 3, vbCancel},
      {vbOKCancel + vbCritical, MsgButtons::OKCancel, MsgIcon::Critical, 1, vbOK},
      {vbAbortRetryIgnore + vbQuestion + vbDefaultButton2, MsgButtons::AbortRetryIgnore,
       MsgIcon::Question, 2, vbRetry},
      {vbRetryCancel + vbInformation, MsgButtons::RetryCancel, MsgIcon::Information, 1, vbRetry},
      // A default beyond the box's buttons falls back to the first, as on Windows.
      {vbYesNo + vbDefaultButton3, MsgButtons::YesNo, MsgIcon::None, 3, vbYes},
      {vbOKOnly + vbDefaultButton2, MsgButtons::OK, MsgIcon::None, 2, vbOK},
  };
  for (const Row& row : rows) {
    MessageBox box = MessageBox::fromStyle("p", row.style);
    EXPECT_EQ(box.buttons, row.buttons) << row.style;
    EXPECT_EQ(box.icon, row.icon) << row.style;
    EXPECT_EQ(box.defaultButton, row.defaultButton) << row.style;
    EXPECT_EQ(box.defaultAnswer(), row.defaultAnswer) << row.style;
    EXPECT_EQ(box.title, "Quillbox") << row.style;
  }
}

TEST(MessageBox, EscapeAnswersCancelOnlyWhereTheBoxHasIt) {
  // Escape gives vbOK on an OK-only box and vbCancel where a Cancel button exists; YesNo and
  // AbortRetryIgnore boxes have no Escape answer, reported as 0.
  EXPECT_EQ(MessageBox::fromStyle("", vbOKOnly).escapeAnswer(), vbOK);
  EXPECT_EQ(MessageBox::fromStyle("", vbYesNoCancel).escapeAnswer(), vbCancel);
  EXPECT_EQ(MessageBox::fromStyle("", vbYesNo).escapeAnswer(), 0);
  EXPECT_EQ(MessageBox::fromStyle("", vbAbortRetryIgnore).escapeAnswer(), 0);
}

TEST(MessageBox, MsgBoxAndInputBoxCallsCarryTheirTitles) {
  ScriptedAnswers ui;
  ui.answerMsgBox(vbNo);
  ui.answerInputBox("new rule");
  // A title given to MsgBox reaches the transcript unchanged, while the input box, given an empty
  // title, is recorded with the default title and its default text.
  EXPECT_EQ(MsgBox(ui, "Sure?", vbYesNo + vbQuestion, "Pfad zu lang!"), vbNo);
  EXPECT_EQ(InputBoxText(ui, "Name:", "", "Rule 1"), "new rule");
  ASSERT_EQ(ui.transcript().size(), 2u);
  EXPECT_EQ(ui.transcript()[0].title, "Pfad zu lang!");
  EXPECT_EQ(ui.transcript()[1].title, "Quillbox");
  EXPECT_EQ(ui.transcript()[1].defaultText, "Rule 1");
}

TEST(FileFilter, ReadsTheCommonDialogsFilterText) {
  struct Row {
    std::string text;
    std::vector<FileFilter> filters;
  };
  // Filters separate description and pattern with "|" or with NUL characters. The explicit length
  // 16 keeps the embedded NULs, which a plain literal would cut at the first one. A trailing
  // separator is ignored, a description without a pattern yields no filter, and empty text yields
  // none.
  const std::vector<Row> rows = {
      {"Text files|*.txt;*.log|All files|*.*",
       {{"Text files", "*.txt;*.log"}, {"All files", "*.*"}}},
      {std::string("Registry\0*.reg\0\0", 16), {{"Registry", "*.reg"}}},
      {"Pictures|*.png|", {{"Pictures", "*.png"}}},
      {"Broken|", {}},
      {"", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(parseFileFilter(row.text), row.filters) << row.text;
}

}  // namespace
}  // namespace qb::forms
