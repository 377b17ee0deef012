/*
 * Tests the ScriptedAnswers double. Answers queued with answerForm, answerMsgBox, answerInputBox
 * and the picker calls are taken in order by whatever the code under test shows, and each show is
 * recorded in the transcript. A form script is a chain of user steps played while the form is
 * shown modally. A mismatch is added to problems() and also thrown as ScriptError, and verify()
 * throws if any problem was recorded or any answer was left unused. lines() renders the transcript
 * with describe so tests can compare plain strings.
 */
#include "forms/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/SampleForm.h"

namespace qb::forms {
namespace {

using test::FormsSetup;
using test::frmSample;

// Asks before a close by the close box when the name was edited, as the settings dialogs do.
class frmAsking : public frmSample {
 public:
  using frmSample::frmSample;

 protected:
  // Only a close by the close box asks, and an empty name closes without asking. Yes stores the
  // name, Cancel keeps the form, and No closes without storing.
  void UserForm_QueryClose(bool& cancel, int closeMode) override {
    if (closeMode != vbFormControlMenu) return;
    const std::string& name = get<TextBox>("GeneralTextBoxName").text();
    if (name.empty()) return;
    int answer = MsgBox(ui(), "Save changes?", vbYesNoCancel + vbQuestion);
    if (answer == vbYes) savedName = name;
    cancel = answer == vbCancel;
  }
};

std::vector<std::string> lines(const ScriptedAnswers& ui) {
  std::vector<std::string> out;
  for (const Shown& shown : ui.transcript()) out.push_back(describe(shown));
  return out;
}

TEST(ScriptedAnswers, PlaysAModalFormByControlName) {
  FormsSetup setup;
  frmSample form(setup.forms);
  form.setCaption(" Sample");
  // The steps run in order while the form is modal. Clicking OK ends the script by unloading the
  // form, and the transcript shows that outcome together with the caption, leading space kept, in
  // quotes.
  setup.ui.answerForm("frmSample")
      .type("GeneralTextBoxName", "Anna")
      .click("GeneralCheckBoxActive")
      .run("look", [](Form& f) { EXPECT_TRUE(f.modal()); })
      .click("CommandButtonOK");

  ASSERT_TRUE(form.show());
  EXPECT_EQ(form.savedName, "Anna");
  EXPECT_EQ(form.result(), 1);
  EXPECT_TRUE(form.get<CheckBox>("GeneralCheckBoxActive").value());
  EXPECT_FALSE(form.loaded());
  EXPECT_EQ(lines(setup.ui),
            (std::vector<std::string>{"form frmSample \" Sample\" -> \"unloaded\""}));
  EXPECT_NO_THROW(setup.ui.verify());
}

TEST(ScriptedAnswers, MessagesShownInsideAFormTakeTheNextAnswersInOrder) {
  FormsSetup setup;
  frmAsking form(setup.forms);
  // The first close box makes QueryClose ask, and the Cancel answer keeps the form, so the second
  // close box asks again and Yes stores the name and closes. The first answer also checks the
  // prompt text, while the second matches any prompt.
  setup.ui.answerForm("frmSample").type("GeneralTextBoxName", "Bernd").closeBox().closeBox();
  setup.ui.answerMsgBox(vbCancel, "Save changes?");
  setup.ui.answerMsgBox(vbYes);

  form.show();
  EXPECT_EQ(form.savedName, "Bernd");
  EXPECT_EQ(
      lines(setup.ui),
      (std::vector<std::string>{
          "form frmSample \"\" -> \"close box\"",
          "msgbox \"Quillbox\" [YesNoCancel, question, default 1] \"Save changes?\" -> Cancel",
          "msgbox \"Quillbox\" [YesNoCancel, question, default 1] \"Save changes?\" -> Yes"}));
  // messages() keeps only the prompts of the message boxes, in the order shown.
  EXPECT_EQ(setup.ui.messages(), (std::vector<std::string>{"Save changes?", "Save changes?"}));
  EXPECT_NO_THROW(setup.ui.verify());
}

// A dialog whose button opens another modal dialog, as the rule editor opens the printer choice.
class frmOpener : public frmSample {
 public:
  // The button shows the inner form modally, then copies its savedName into this form's text box,
  // so the outer script can check the inner choice after that dialog has closed.
  frmOpener(Forms& forms, frmSample& inner) : frmSample(forms, "frmSetupExpert") {
    auto& printer = add<CommandButton>("ReceiveSwapOutCommandButtonPrinter");
    printer.Click.connect([this, &inner] {
      inner.show();
      get<TextBox>("GeneralTextBoxName").setText(inner.savedName);
    });
  }
};

TEST(ScriptedAnswers, AModalFormOpenedFromAModalFormTakesTheNextScript) {
  FormsSetup setup;
  frmSample printer(setup.forms, "frmPrinter");
  frmOpener expert(setup.forms, printer);
  // The outer click opens frmPrinter, which takes the next queued form script. There Enter clicks
  // the Default OK button and stores the name; back on the outer form, Escape clicks the Cancel
  // button, which unloads it. The outer form is listed first although the inner one closes first.
  setup.ui.answerForm("frmSetupExpert")
      .click("ReceiveSwapOutCommandButtonPrinter")
      .run("see the choice",
           [](Form& f) { EXPECT_EQ(f.get<TextBox>("GeneralTextBoxName").text(), "Office"); })
      .pressEscape();
  setup.ui.answerForm("frmPrinter").type("GeneralTextBoxName", "Office").pressEnter();

  expert.show();
  EXPECT_FALSE(expert.loaded());
  EXPECT_EQ(lines(setup.ui), (std::vector<std::string>{"form frmSetupExpert \"\" -> \"unloaded\"",
                                                       "form frmPrinter \"\" -> \"unloaded\""}));
  EXPECT_NO_THROW(setup.ui.verify());
}

TEST(ScriptedAnswers, AMessageTheScriptDidNotExpectFailsClearly) {
  ScriptedAnswers ui;
  try {
    // The CR LF in the prompt appears as an escaped newline in the error text, and the message
    // counts as a problem even though nothing answered it.
    MsgBox(ui, "The file \"a.txt\"\r\nalready exists!", vbYesNo + vbExclamation);
    FAIL() << "an unexpected message was answered";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "unexpected msgbox \"Quillbox\" [YesNo, exclamation, default 1] "
                 "\"The file \"a.txt\"\\nalready exists!\" -> (not answered)");
  }
  ASSERT_EQ(ui.transcript().size(), 1u) << "the unexpected message is in the transcript too";
  EXPECT_EQ(ui.problems().size(), 1u);
  EXPECT_THROW(ui.verify(), ScriptError) << "a swallowed failure still fails the test";
}

TEST(ScriptedAnswers, AnswersThatDoNotFitWhatIsShownAreFailures) {
  struct Case {
    std::string name;
    std::function<void(ScriptedAnswers&)> queue;
    std::function<void(ScriptedAnswers&)> show;
    std::string problemStart;
  };
  auto yesNo = [](ScriptedAnswers& ui) { MsgBox(ui, "Delete?", vbYesNo); };
  // Each case queues one answer, shows something it does not fit, and expects exactly one problem.
  // rfind(prefix, 0) == 0 tests that the problem starts with the given text. The third case queues
  // vbCancel, reported as answer 2, for a box that has only Yes and No.
  const std::vector<Case> cases = {
      {"other kind", [](ScriptedAnswers& ui) { ui.answerInputBox("x"); }, yesNo,
       "expected a inputbox, got msgbox"},
      {"other text", [](ScriptedAnswers& ui) { ui.answerMsgBox(vbYes, "Replace?"); }, yesNo,
       "expected \"Replace?\" in msgbox"},
      {"no such button", [](ScriptedAnswers& ui) { ui.answerMsgBox(vbCancel); }, yesNo,
       "answer 2 is no button of msgbox"},
      {"several files to save",
       [](ScriptedAnswers& ui) {
         ui.answerFileDialog({"/a", "/b"});
       },
       [](ScriptedAnswers& ui) {
         FileDialog save;
         save.kind = FileDialog::Kind::Save;
         ui.fileDialog(save);
       },
       "several paths for a single-choice file dialog (save)"},
  };
  for (const Case& c : cases) {
    ScriptedAnswers ui;
    c.queue(ui);
    EXPECT_THROW(c.show(ui), ScriptError) << c.name;
    ASSERT_EQ(ui.problems().size(), 1u) << c.name;
    EXPECT_EQ(ui.problems()[0].rfind(c.problemStart, 0), 0u) << c.name << ": " << ui.problems()[0];
  }
}

// A script that ends with the form still open fails. show throws and takes the form off screen but
// leaves it loaded, so the test unloads it itself. The refused click is reported with its step and
// reason, and both problems collect in the same ScriptedAnswers.
TEST(ScriptedAnswers, AFormLeftOpenOrARefusedStepFailsAndLeavesTheFormOffScreen) {
  FormsSetup setup;
  frmSample open(setup.forms);
  setup.ui.answerForm("frmSample").type("GeneralTextBoxName", "x");
  EXPECT_THROW(open.show(), ScriptError);
  EXPECT_FALSE(open.shown());
  EXPECT_TRUE(open.loaded());
  open.unload();

  frmSample refused(setup.forms);
  refused.get<CommandButton>("CommandButtonOK").setEnabled(false);
  setup.ui.answerForm("frmSample").click("CommandButtonOK");
  EXPECT_THROW(refused.show(), ScriptError);
  EXPECT_FALSE(refused.shown());
  ASSERT_EQ(setup.ui.problems().size(), 2u);
  EXPECT_EQ(setup.ui.problems()[0], "frmSample is still open after its script");
  EXPECT_EQ(setup.ui.problems()[1],
            "frmSample: the step \"click CommandButtonOK\" was refused: "
            "frmSample.CommandButtonOK: hidden or disabled");
}

TEST(ScriptedAnswers, UnusedAnswersAndAnotherFormAreReported) {
  FormsSetup setup;
  frmSample form(setup.forms, "frmPrinter");
  // A script queued for a different form name does not fit frmPrinter, so show throws and the form
  // does not stay on screen. Unused answers are then listed by kind in the verify message.
  setup.ui.answerForm("frmPrintAttachments").closeBox();
  EXPECT_THROW(form.show(), ScriptError);
  EXPECT_FALSE(form.shown());

  ScriptedAnswers ui;
  ui.answerMsgBox(vbOK);
  ui.answerFolderDialog("/home/anna/Documents");
  try {
    ui.verify();
    FAIL() << "unused answers passed";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(),
                 "the scripted answers did not play out:\n  unused answer: msgbox\n"
                 "  unused answer: folder dialog");
  }
}

TEST(ScriptedAnswers, ModelessFormsAndPickersAreRecordedInTheirOrder) {
  FormsSetup setup;
  frmSample form(setup.forms, "frmStatus");
  // A modeless show takes no script and is recorded as "modeless". The file dialog's several paths
  // come back as given and are joined with ";" in the transcript, and an empty folder answer is
  // returned as an empty path.
  form.show(ShowMode::Modeless);
  setup.ui.answerFileDialog({"/a.txt", "/b.txt"}, "Import");
  setup.ui.answerFolderDialog("");
  FileDialog open;
  open.title = "Import settings";
  open.multiSelect = true;
  EXPECT_EQ(setup.ui.fileDialog(open), (std::vector<std::string>{"/a.txt", "/b.txt"}));
  FolderDialog folder;
  folder.title = "Choose folder";
  folder.prompt = "Please choose a folder:";
  EXPECT_EQ(setup.ui.folderDialog(folder), "");
  EXPECT_EQ(lines(setup.ui),
            (std::vector<std::string>{
                "form frmStatus \"\" -> \"modeless\"",
                "file dialog (open) \"Import settings\" name \"\" -> \"/a.txt;/b.txt\"",
                "folder dialog \"Choose folder\" \"Please choose a folder:\" -> \"\""}));
  EXPECT_TRUE(form.shown());
  EXPECT_NO_THROW(setup.ui.verify());
}

}  // namespace
}  // namespace qb::forms
