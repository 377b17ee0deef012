#include "linux/console/ConsoleAnswers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/Forms.h"
#include "forms/WindowFlags.h"
#include "linux/console/ConsoleText.h"

namespace qb::console {
namespace {

using namespace forms;

// Each row gives a style, then the answers for Default, Yes, No and Cancel. Where a box lacks the
// asked-for button, another one is taken: vbOKOnly answers OK to all four, and Cancel on
// Abort/Retry/Ignore gives Abort. Default follows vbDefaultButton2 and 3, so vbYesNo +
// vbDefaultButton2 gives No.
TEST(AnswerPolicy, MapsOntoTheButtonsEachBoxHas) {
  struct Row {
    int style;
    int byDefault, yes, no, cancel;
  };
  const std::vector<Row> rows = {
      {vbOKOnly, vbOK, vbOK, vbOK, vbOK},
      {vbOKCancel, vbOK, vbOK, vbCancel, vbCancel},
      {vbOKCancel + vbDefaultButton2, vbCancel, vbOK, vbCancel, vbCancel},
      {vbAbortRetryIgnore, vbAbort, vbRetry, vbIgnore, vbAbort},
      {vbYesNoCancel + vbDefaultButton2, vbNo, vbYes, vbNo, vbCancel},
      {vbYesNoCancel + vbDefaultButton3, vbCancel, vbYes, vbNo, vbCancel},
      {vbYesNo, vbYes, vbYes, vbNo, vbNo},
      {vbYesNo + vbDefaultButton2, vbNo, vbYes, vbNo, vbNo},
      {vbRetryCancel, vbRetry, vbRetry, vbCancel, vbCancel},
  };
  for (const Row& row : rows) {
    MessageBox box = MessageBox::fromStyle("?", row.style);
    EXPECT_EQ(policyAnswer(box, AnswerPolicy::Default), row.byDefault) << row.style;
    EXPECT_EQ(policyAnswer(box, AnswerPolicy::Yes), row.yes) << row.style;
    EXPECT_EQ(policyAnswer(box, AnswerPolicy::No), row.no) << row.style;
    EXPECT_EQ(policyAnswer(box, AnswerPolicy::Cancel), row.cancel) << row.style;
  }
}

// Only whole words are accepted, in any letter case ("YES", "cancel"); a prefix such as "y" and
// the empty string give no value.
TEST(AnswerPolicy, IsReadFromItsWordOnly) {
  EXPECT_EQ(parseAnswerPolicy("YES"), AnswerPolicy::Yes);
  EXPECT_EQ(parseAnswerPolicy("cancel"), AnswerPolicy::Cancel);
  EXPECT_EQ(parseAnswerPolicy("default"), AnswerPolicy::Default);
  EXPECT_EQ(parseAnswerPolicy("no"), AnswerPolicy::No);
  EXPECT_FALSE(parseAnswerPolicy("y").has_value());
  EXPECT_FALSE(parseAnswerPolicy("").has_value());
}

// The first box runs under the default policy, so vbDefaultButton2 picks No; after setPolicy(Yes)
// the OK/Cancel box answers OK. The transcript shows that a missing title becomes "Quillbox",
// vbExclamation is written as warning and vbCritical as error, and each \r\n becomes a newline.
// Later lines are indented by two spaces, except an empty line, which stays empty.
TEST(ConsoleAnswers, WritesEachMessageWithTheAnswerTaken) {
  std::ostringstream err;
  ConsoleAnswers ui(err);
  EXPECT_EQ(MsgBox(ui, "The file \"a.txt\" already exists!\r\nDo you want to replace it?",
                   vbYesNoCancel + vbExclamation + vbDefaultButton2),
            vbNo);
  ui.setPolicy(AnswerPolicy::Yes);
  EXPECT_EQ(MsgBox(ui, "Line one\r\n\r\nLine three", vbOKCancel + vbCritical, "Pfad zu lang!"),
            vbOK);
  EXPECT_EQ(err.str(),
            "Quillbox (warning): The file \"a.txt\" already exists!\n"
            "  Do you want to replace it?\n"
            "  -> Yes/No/Cancel: No (default)\n"
            "Pfad zu lang! (error): Line one\n"
            "\n"
            "  Line three\n"
            "  -> OK/Cancel: OK (policy yes)\n");
}

// Asking the same prompt under the same title a second time returns "" and is logged as cancelled,
// so a caller that keeps re-asking after a refused input comes to an end. A different prompt gets
// its proposal again.
TEST(ConsoleAnswers, InputTakesItsProposalButNotTheSameQuestionTwice) {
  std::ostringstream err;
  ConsoleAnswers ui(err);
  EXPECT_EQ(InputBoxText(ui, "Too long:", "Pfad zu lang!", "name"), "name");
  EXPECT_EQ(InputBoxText(ui, "Too long:", "Pfad zu lang!", "name"), "");
  EXPECT_EQ(InputBoxText(ui, "Rule name:", "", "Rule 1"), "Rule 1");
  EXPECT_EQ(err.str(),
            "Pfad zu lang! (input): Too long:\n  -> \"name\" (default)\n"
            "Pfad zu lang! (input): Too long:\n  -> \"\" (cancelled: asked again)\n"
            "Quillbox (input): Rule name:\n  -> \"Rule 1\" (default)\n");
}

// File and folder pickers always come back empty here; the transcript names the save dialog's
// initial name or the folder prompt.
TEST(ConsoleAnswers, PickersAreCancelled) {
  std::ostringstream err;
  ConsoleAnswers ui(err);
  FileDialog save;
  save.kind = FileDialog::Kind::Save;
  save.initialName = "report.pdf";
  FolderDialog folder;
  folder.prompt = "Bitte wählen Sie einen Ordner aus:";
  EXPECT_TRUE(ui.fileDialog(save).empty());
  EXPECT_EQ(ui.folderDialog(folder), "");
  EXPECT_EQ(err.str(),
            "Quillbox (save file): report.pdf\n  -> cancelled (no terminal)\n"
            "Quillbox (choose folder): Bitte wählen Sie einen Ordner aus:\n"
            "  -> cancelled (no terminal)\n");
}

// Escape, a C1 control in UTF-8 form and DEL are rewritten as literal \xNN text, while a tab and
// an ordinary UTF-8 letter pass through unchanged.
TEST(ConsoleAnswers, ControlCharactersFromMailsCannotReachTheTerminal) {
  EXPECT_EQ(terminalSafe("Re: \x1b]0;owned\x07 subject\ttab"),
            "Re: \\x1b]0;owned\\x07 subject\ttab");
  EXPECT_EQ(terminalSafe("csi \xc2\x9b"
                         "2J, umlaut \xc3\xa4, del \x7f"),
            "csi \\xc2\\x9b2J, umlaut \xc3\xa4, del \\x7f");
}

// A dialog that asks before it lets its close box close it, as the settings dialogs do.
class frmSettings : public Form {
 public:
  // "frmSetupExpert" is the name the transcript and the window flags use; the caption follows it
  // in quotes, leading space included.
  explicit frmSettings(Forms& forms) : Form(forms, "frmSetupExpert") { setCaption(" Quillbox"); }
  // Holds the closeMode of each QueryClose call, so a test can see that exactly one close by
  // vbFormControlMenu was attempted.
  std::vector<int> closeModes;
  // When true, QueryClose asks whether to save and cancels the close if the answer is Cancel.
  bool pending = false;

 protected:
  void UserForm_QueryClose(bool& cancel, int closeMode) override {
    closeModes.push_back(closeMode);
    if (pending) cancel = MsgBox(ui(), "Save changes?", vbYesNoCancel + vbQuestion) == vbCancel;
  }
};

// Without a terminal, a modal show closes the form as if by its close box: QueryClose runs once
// with vbFormControlMenu, the form ends up unloaded, show still returns true, and no window flag
// is stored for the form's name.
TEST(ConsoleAnswers, AModalFormIsClosedAsByItsCloseBox) {
  std::ostringstream err;
  ConsoleAnswers ui(err);
  MemoryWindowFlags flags;
  Forms forms(ui, flags);
  frmSettings form(forms);
  EXPECT_TRUE(form.show());
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(form.closeModes, (std::vector<int>{vbFormControlMenu}));
  EXPECT_EQ(flags.get("frmSetupExpert"), "");
  EXPECT_EQ(err.str(),
            "Quillbox (dialog): frmSetupExpert \" Quillbox\"\n"
            "  -> closed by its close box (no terminal)\n");
}

// Under the Cancel policy the save question is answered Cancel, so QueryClose cancels the close.
// The form stays loaded but is hidden, which lets show() return instead of waiting for a user who
// is not there.
TEST(ConsoleAnswers, AFormThatKeepsItselfOpenIsHiddenSoTheShowReturns) {
  std::ostringstream err;
  ConsoleAnswers ui(err, AnswerPolicy::Cancel);
  MemoryWindowFlags flags;
  Forms forms(ui, flags);
  frmSettings form(forms);
  form.pending = true;
  EXPECT_TRUE(form.show());
  EXPECT_TRUE(form.loaded());
  EXPECT_FALSE(form.shown());
  EXPECT_EQ(err.str(),
            "Quillbox (dialog): frmSetupExpert \" Quillbox\"\n"
            "  -> closed by its close box (no terminal)\n"
            "Quillbox (question): Save changes?\n"
            "  -> Yes/No/Cancel: Cancel (policy cancel)\n"
            "Quillbox (dialog): frmSetupExpert \" Quillbox\"\n"
            "  -> stayed open; hidden\n");
}

}  // namespace
}  // namespace qb::console
