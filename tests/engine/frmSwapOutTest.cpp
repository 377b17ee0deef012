/*
 * Exercises the attachment-processing dialog on the RunFixture's mail store. Each test opens it
 * through ShowFrmSwapOut and drives it with simulated clicks, keys and modifier states. It then
 * checks control states, the settings under Settings and General, the messages shown and the mails
 * the run visited in seen. Some choices are written to settings at once and others only on
 * closing, and a later opening restores them. The restore option stays hidden until revealRestore,
 * and it is not preselected at the next opening.
 */
#include <gtest/gtest.h>

#include "RunFixture.h"
#include "host/Lifecycle.h"

namespace qb::test {
namespace {

using namespace forms;

class frmSwapOutTest : public RunFixture {
 protected:
  frmSwapOut& open(const Ref<ol::Inspector>& inspector = nullptr) {
    // A second call while a dialog is open hands back the same object, as the last test checks.
    frmSwapOut* dialog = ShowFrmSwapOut(ctx(), inspector, recorder());
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  bool enabled(Form& form, const char* name) { return form.control(name).enabled(); }
  // ticked and chosen read the value of a check box and of an option button, looked up by name.
  bool ticked(Form& form, const char* name) { return form.get<CheckBox>(name).value(); }
  bool chosen(Form& form, const char* name) { return form.get<OptionButton>(name).value(); }
  // The way to the option a user has to go: Shift and Ctrl held, a double click on the dialog.
  void revealRestore(Form& dialog) {
    env.keys.set(true, true);
    user::dblClickForm(dialog);
    // Both modifiers are released again so that later clicks are plain ones.
    env.keys.set(false, false);
  }
};

TEST_F(frmSwapOutTest, OpensWithTheCaptionsTheStoredActionAndTheIgnoreBoxesTicked) {
  // Replace as the stored action preselects the option that replaces links by attachments.
  ctx().settings.set("Settings", "Action", "Replace");
  ctx().settings.setBool("Settings", "CheckBoxIgnoreMissingAttachments", true);
  frmSwapOut& dialog = open();
  EXPECT_EQ(dialog.caption(), "Process Attachments ");
  // An open dialog is marked visible in General/frmSwapOut; closing clears the entry, as a later
  // test checks.
  EXPECT_EQ(ctx().settings.get("General", "frmSwapOut"), "visible");
  EXPECT_TRUE(chosen(dialog, "OptionButtonReplaceLinksByAttachments"));
  EXPECT_TRUE(ticked(dialog, "CheckBoxIgnorePrintingRules"));
  EXPECT_TRUE(ticked(dialog, "CheckBoxIgnoreOptions"));
  EXPECT_TRUE(ticked(dialog, "CheckBoxIgnoreMissingAttachments"));
  EXPECT_EQ(dialog.control("CommandButtonRun").controlTipText(),
            "Run now (+SHIFT=Process embedded attachments too)");
  auto& pages = dialog.get<MultiPage>("MultiPageSwapOut");
  EXPECT_FALSE(pages.page(1).visible) << "no save options in attachment mode";
  EXPECT_EQ(pages.value(), 0);
  // The stored Folder scope with the Sent Items folder when nothing was chosen yet.
  EXPECT_TRUE(chosen(dialog, "OptionButtonFolder"));
  // The backslashes are doubled in the literal, so the path reads \\Mail\Sent Items.
  EXPECT_EQ(dialog.get<TextBox>("TextBoxFolder").text(), "\\\\Mail\\Sent Items");
  EXPECT_FALSE(dialog.control("OptionButtonRestoreTxt").visible());
  // The accelerator f picks the remove option, and the choice is stored at once as Remove.
  EXPECT_TRUE(user::pressAccelerator(dialog, "f"));
  EXPECT_TRUE(chosen(dialog, "OptionButtonRemoveAttachmentsLinks"));
  EXPECT_EQ(ctx().settings.get("Settings", "Action"), "Remove");
}

TEST_F(frmSwapOutTest, GermanCaptions) {
  ctx().state.language = "German";
  frmSwapOut& dialog = open();
  EXPECT_EQ(dialog.caption(), "Anlagen bearbeiten ");
  EXPECT_EQ(dialog.control("OptionButtonSwapOut").caption(), "Anlagen bearbeiten");
  EXPECT_EQ(dialog.control("CommandButtonExit").caption(), "Schliessen");
  // Pages are addressed by index; page 2 is the processing page.
  EXPECT_EQ(dialog.get<MultiPage>("MultiPageSwapOut").page(2).caption, "Bearbeitung");
}

TEST_F(frmSwapOutTest, EachActionEnablesOnlyTheIgnoreBoxesThatChangeIt) {
  frmSwapOut& dialog = open();
  // The restore option is revealed first so that its row can be clicked.
  revealRestore(dialog);
  struct Case {
    const char* option;
    bool printing, options, missing;
  } cases[] = {{"OptionButtonReplaceLinksByAttachments", false, false, true},
               {"OptionButtonRemoveAttachmentsLinks", false, false, false},
               {"OptionButtonRemoveAttachments", false, false, false},
               {"OptionButtonRestoreTxt", false, false, false},
               {"OptionButtonSwapOut", true, true, false}};
  // Clicking each option in turn shows its effect on the three ignore boxes: only replacing looks
  // at missing attachments, and only swapping out looks at printing rules and options.
  for (const Case& c : cases) {
    ASSERT_TRUE(user::click(dialog, c.option));
    EXPECT_EQ(enabled(dialog, "CheckBoxIgnorePrintingRules"), c.printing) << c.option;
    EXPECT_EQ(enabled(dialog, "CheckBoxIgnoreOptions"), c.options) << c.option;
    EXPECT_EQ(enabled(dialog, "CheckBoxIgnoreMissingAttachments"), c.missing) << c.option;
  }
}

TEST_F(frmSwapOutTest, TheScopeEnablesItsOwnControlsAndIsStoredOnClosing) {
  frmSwapOut& dialog = open();
  struct Case {
    const char* option;
    bool actualSub, folder;
  } cases[] = {{"OptionButtonSelection", false, false},
               {"OptionButtonActualFolder", true, false},
               {"OptionButtonFolder", false, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(user::click(dialog, c.option));
    EXPECT_EQ(enabled(dialog, "CheckBoxActualSubFolder"), c.actualSub) << c.option;
    EXPECT_EQ(enabled(dialog, "CommandButtonFolder"), c.folder) << c.option;
    EXPECT_EQ(enabled(dialog, "CheckBoxSubFolder"), c.folder) << c.option;
  }
  // The scope option is stored only on Exit, whereas the sub-folder box and the page are stored as
  // soon as they change.
  user::click(dialog, "OptionButtonActualFolder");
  EXPECT_EQ(ctx().settings.get("Settings", "SwapOutProcessing"), "") << "stored on closing";
  user::click(dialog, "CheckBoxActualSubFolder");
  EXPECT_TRUE(ctx().settings.getBool("Settings", "CheckBoxActualSubFolder")) << "stored at once";
  user::selectPage(dialog, "MultiPageSwapOut", 2);
  EXPECT_EQ(ctx().settings.get("Settings", "SwapOutPage"), "2");
  user::click(dialog, "CommandButtonExit");
  EXPECT_FALSE(dialog.loaded());
  EXPECT_EQ(ctx().settings.get("Settings", "SwapOutProcessing"), "ActualFolder");
  EXPECT_EQ(ctx().settings.get("General", "frmSwapOut"), "");

  // Reopening restores the option, the box and the page from settings.
  frmSwapOut& again = open();
  EXPECT_TRUE(chosen(again, "OptionButtonActualFolder"));
  EXPECT_TRUE(ticked(again, "CheckBoxActualSubFolder"));
  EXPECT_EQ(again.get<MultiPage>("MultiPageSwapOut").value(), 2);
}

TEST_F(frmSwapOutTest, ThreeSelectedMailsPreselectTheSelectionWhateverWasStored) {
  for (const char* subject : {"A", "B", "C"}) deliver(testMail(subject));
  select({"A", "B", "C"});
  ctx().settings.set("Settings", "SwapOutProcessing", "Folder");
  frmSwapOut& dialog = open();
  EXPECT_TRUE(chosen(dialog, "OptionButtonSelection"));
  // The expected message is queued before the run shows it.
  expectMessage("Processed e-mails: 3 of 3");
  user::click(dialog, "CommandButtonRun");
  // The run visits the selection from the last mail to the first.
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(dialog.LastRun().processed, 3);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Processed e-mails: 3 of 3"}));
  // The controls are back on after the run, with their rules.
  EXPECT_TRUE(enabled(dialog, "CommandButtonRun"));
  // After a run the controls come back with their rules applied: the missing-attachment box is off
  // for swapping out, and the do-not-save box is on only with RTF conversion.
  EXPECT_FALSE(enabled(dialog, "CheckBoxIgnoreMissingAttachments"));
  EXPECT_FALSE(enabled(dialog, "CheckBoxDoNotSaveSetting"));
}

TEST_F(frmSwapOutTest, RestoreQuillboxTxtIsNeverPreselectedNextTime) {
  deliver(testMail("Lost info"));
  select({"Lost info"});
  frmSwapOut& dialog = open();
  revealRestore(dialog);
  // The restore choice is stored while the dialog is open, but closing puts SwapOut back as the
  // stored action and hides the option again.
  ASSERT_TRUE(user::click(dialog, "OptionButtonRestoreTxt"));
  user::click(dialog, "OptionButtonSelection");
  EXPECT_EQ(ctx().settings.get("Settings", "Action"), "RestoreTxt");
  user::click(dialog, "CommandButtonRun");
  EXPECT_EQ(seen.size(), 1u);
  user::closeBox(dialog);

  EXPECT_EQ(ctx().settings.get("Settings", "Action"), "SwapOut");
  frmSwapOut& again = open();
  EXPECT_TRUE(chosen(again, "OptionButtonSwapOut"));
  EXPECT_FALSE(chosen(again, "OptionButtonRestoreTxt"));
  EXPECT_FALSE(again.control("OptionButtonRestoreTxt").visible());
}

// A double click on the restore option opens its log; without one the user is told so (in
// German whatever the language: the message never had another).
TEST_F(frmSwapOutTest, DoubleClickOnRestoreOpensTheLogOrSaysThereIsNone) {
  frmSwapOut& dialog = open();
  revealRestore(dialog);
  expectMessage("Keine Fehlerdatei vorhanden.");
  // Without the log file, a double click only shows the exclamation message and opens nothing.
  ASSERT_TRUE(user::dblClick(dialog, "OptionButtonRestoreTxt"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(lastBox().icon, "exclamation");
  EXPECT_TRUE(env.shell.opened.empty());

  const auto log = env.dir / "Documents/Korvex/Quillbox/~Error.txt";
  // Once the log exists, the double click opens it through the shell and shows no further message,
  // so the count stays at 1.
  writeFile(log, "Path not found;;;x;\\\\Mail\\Inbox\r\n");
  ASSERT_TRUE(user::dblClick(dialog, "OptionButtonRestoreTxt"));
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(env.shell.opened, std::vector<std::string>{log.string()});
}

TEST_F(frmSwapOutTest, RemovingOrDeletingAsksFirstAndNoRunsNothing) {
  deliver(testMail("Keep me"));
  select({"Keep me"});
  frmSwapOut& dialog = open();
  user::click(dialog, "OptionButtonSelection");
  user::click(dialog, "OptionButtonRemoveAttachments");
  // The warning's default button is the second one, No, and answering No runs nothing.
  env.ui.answerMsgBox(vbNo, "This action can not be undone!\r\n\r\nAre you really sure?");
  user::click(dialog, "CommandButtonRun");
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(lastBox().defaultButton, 2);
  EXPECT_EQ(lastBox().icon, "exclamation");

  env.ui.answerMsgBox(vbYes, "This action can not be undone!");
  user::click(dialog, "CommandButtonRun");
  EXPECT_EQ(seen.size(), 1u);
  env.ui.verify();
}

TEST_F(frmSwapOutTest, ModifierKeysHoldOnlyForTheRun) {
  deliver(testMail("With file"));
  deliver(testMail("No file", ""));
  frmSwapOut& dialog = open();
  user::click(dialog, "OptionButtonActualFolder");
  // Every item the run reaches sees Shift stored as set in General/SHIFT and Ctrl as not.
  onItem = [](AddinContext& c, const Ref<ol::OutlookItem>&) {
    EXPECT_TRUE(c.settings.getBool("General", "SHIFT"));
    EXPECT_FALSE(c.settings.getBool("General", "CTRL"));
  };
  env.keys.set(true, false);
  expectMessage("Processed e-mails: 2 of 2");
  user::click(dialog, "CommandButtonRun");
  // Shift is released after the run, and the stored flag is cleared again.
  env.keys.set(false, false);
  // With Shift held, both delivered mails count, giving a total of 2.
  EXPECT_EQ(dialog.LastRun().total, 2) << "Shift counts mails without attachments too";
  EXPECT_FALSE(ctx().settings.getBool("General", "SHIFT"));
}

TEST_F(frmSwapOutTest, RtfConversionWarnsAndIsForgottenWhenNotToBeSaved) {
  frmSwapOut& dialog = open();
  EXPECT_FALSE(enabled(dialog, "CheckBoxDoNotSaveSetting"));
  env.ui.answerMsgBox(vbOK, "When converting an e-mail from RTF to HTML format it\r\n");
  // Ticking RTF conversion shows a warning, stores the choice at once and ticks the do-not-save
  // box, so Exit drops the setting again.
  user::click(dialog, "CheckBoxRTF2HTML");
  EXPECT_TRUE(enabled(dialog, "CheckBoxDoNotSaveSetting"));
  EXPECT_TRUE(ctx().settings.getBool("Settings", "CheckBoxRTF2HTML"));
  EXPECT_TRUE(ticked(dialog, "CheckBoxDoNotSaveSetting"));
  user::click(dialog, "CommandButtonExit");
  EXPECT_FALSE(ctx().settings.getBool("Settings", "CheckBoxRTF2HTML"));

  frmSwapOut& again = open();
  EXPECT_FALSE(ticked(again, "CheckBoxRTF2HTML"));
  env.ui.answerMsgBox(vbOK, "RTF");
  user::click(again, "CheckBoxRTF2HTML");
  // With do-not-save unticked, leaving by Escape keeps the RTF choice.
  user::click(again, "CheckBoxDoNotSaveSetting");  // unticked: the choice is kept
  user::pressEscape(again);
  EXPECT_TRUE(ctx().settings.getBool("Settings", "CheckBoxRTF2HTML"));
  env.ui.verify();
}

TEST_F(frmSwapOutTest, ChoosingAStoresTopFolderForcesSubFolders) {
  // The mail lies in a sub-folder that is reached only from the top folder.
  deliver(testMail("Deep"), ".INBOX.Archive");
  Ref<safe::RDOSession> session = StartRDOSession(ctx());
  ASSERT_TRUE(session);
  Ref<safe::RDOFolder> pick = session->GetFolderFromPath("\\\\Mail");
  // pick is captured by reference, so the button returns whatever folder pick holds when it is
  // clicked.
  env.components.folderPicker = [&](Ref<safe::RDOFolder>) { return pick; };
  frmSwapOut& dialog = open();
  user::click(dialog, "CommandButtonFolder");
  EXPECT_EQ(dialog.get<TextBox>("TextBoxFolder").text(), "\\\\Mail");
  // Choosing a store's top folder ticks and locks the sub-folder box, so the run reaches Deep.
  EXPECT_TRUE(ticked(dialog, "CheckBoxSubFolder"));
  EXPECT_TRUE(dialog.control("CheckBoxSubFolder").locked());
  user::click(dialog, "CommandButtonRun");
  EXPECT_EQ(seen, (std::vector<std::string>{"Deep"}));

  pick = session->GetFolderFromPath("\\\\Mail\\Inbox");
  user::click(dialog, "CommandButtonFolder");
  EXPECT_EQ(dialog.get<TextBox>("TextBoxFolder").text(), "\\\\Mail\\Inbox");
  EXPECT_FALSE(dialog.control("CheckBoxSubFolder").locked());
  // The picked path is stored under a key beginning with Test:.
  EXPECT_EQ(ctx().settings.get("Settings", "Test:TextBoxFolderFolderPath"), "\\\\Mail\\Inbox");
  // Key code 27 is Escape, which closes the dialog from the text box too.
  user::pressKey(dialog, "TextBoxFolder", 27);
  EXPECT_FALSE(dialog.loaded());
}

TEST_F(frmSwapOutTest, OpenedForAnItemWindowItWorksOnThatMailAlone) {
  deliver(testMail("Single"));
  deliver(testMail("Other"));
  Ref<ol::Inspector> inspector = env.application->Inspectors()->Add(item("Single"));
  frmSwapOut& dialog = open(inspector);
  auto& pages = dialog.get<MultiPage>("MultiPageSwapOut");
  // Opened for an item window, the processing page is disabled, and the run handles only that mail
  // and shows no count message.
  EXPECT_FALSE(pages.page(2).enabled);
  EXPECT_EQ(pages.value(), 0);
  user::click(dialog, "CommandButtonRun");
  EXPECT_EQ(seen, (std::vector<std::string>{"Single"}));
  EXPECT_TRUE(messages().empty());
}

TEST_F(frmSwapOutTest, ASecondOpeningBringsBackTheOpenDialog) {
  frmSwapOut& dialog = open();
  user::click(dialog, "OptionButtonSelection");
  frmSwapOut& again = open();
  // The same object comes back and still holds the choice made in it.
  EXPECT_EQ(&again, &dialog);
  EXPECT_TRUE(chosen(again, "OptionButtonSelection"));
}

}  // namespace
}  // namespace qb::test
