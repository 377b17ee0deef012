/*
 * Drives the beginner setup dialog the way a user would, then checks what lands in the settings
 * store. The fixture attaches an AddinEnvironment before each test. Its open() shows the dialog
 * and looks it up by name in ctx().forms. rule() and receive() build the section names the tests
 * read back after closing: the default entry's default rule and that entry's receive settings. The
 * tests cover storing on close, showing stored values on open, the empty-subject warning handover,
 * and the switch to the expert dialog and back.
 */
#include "dialogs/frmSetupBeginner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/ListControls.h"
#include "forms/MessageBox.h"
#include "forms/UserActions.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"
#include "support/AddinEnvironment.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using namespace forms;

class SetupBeginnerTest : public ::testing::Test {
 protected:
  void SetUp() override { env.attach(); }
  AddinContext& ctx() { return env.ctx(); }
  // Shows the dialog without a parent and fetches the live form from ctx().forms by its name,
  // which is the only way the tests reach its controls.
  Form& open() {
    ShowFrmSetupBeginner(ctx(), nullptr, false);
    Form* form = ctx().forms.find("frmSetupBeginner");
    EXPECT_TRUE(form);
    return *form;
  }
  // Section of the default rule inside the default entry, both named for English; the swap-out
  // folder and the existing-files choice are stored here.
  std::string rule() const {
    return settings::RuleSection(settings::DefaultEntryName("English"),
                                 settings::DefaultRuleName("English"));
  }
  // Receive-settings section of the English default entry; the do-not-process and vCard choices
  // are stored here.
  std::string receive() const {
    return settings::RecipientSection(settings::DefaultEntryName("English"), "ReceiveSettings");
  }
  std::string option(const std::string& key) { return ctx().settings.get("Options", key); }
  AddinEnvironment env;
};

// What the user chooses lands on the default entry's default rule, its receive settings and
// the program-wide switches; the close box stores exactly what the Close button stores.
TEST_F(SetupBeginnerTest, ClosingStoresEveryChoiceOnTheDefaultEntryAndRule) {
  // Runs the same steps twice, closing once with the Close button and once with the window's close
  // box, each round with its own target folder so the second round cannot pass on what the first
  // stored.
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Close button");
    const fs::path target = env.dir / (closeBox ? "Invoices2" : "Invoices");
    fs::create_directories(target);
    Form& form = open();
    EXPECT_EQ(ctx().settings.get("General", "Mode"), "Beginner");
    EXPECT_EQ(ctx().settings.get("General", "frmSetupBeginner"), "visible");
    // Queues the folder the picker returns when the Choose button opens it.
    env.ui.answerFolderDialog(target.string(), "Speichern der Anlagen");
    ASSERT_TRUE(user::click(form, "ReceiveSwapOutCommandButtonSaveFolderChoose"));
    ASSERT_TRUE(user::choose(form, "ReceiveSwapOutComboBoxExistingFiles", 2));
    ASSERT_TRUE(user::click(form, "ReceiveOptionsCheckBoxDoNotProcess"));
    ASSERT_TRUE(user::type(form, "ReceiveOptionsTextBoxDoNotProcess", "msg;exe"));
    ASSERT_TRUE(user::click(form, "ReceiveOptionsCheckBoxSaveVcardsFolder"));
    // The Replace and Don't-replace options become usable only once the vCard check is on.
    EXPECT_TRUE(form.control("ReceiveOptionsOptionButtonSaveVcardsFolderReplace").enabled());
    ASSERT_TRUE(user::click(form, "ReceiveOptionsOptionButtonSaveVcardsFolderReplace"));
    ASSERT_TRUE(user::click(form, "OptionsCheckBoxWatchInBox"));
    ASSERT_TRUE(user::click(form, "OptionsCheckBoxSensitivity"));
    ASSERT_TRUE(user::click(form, "OptionsCheckBoxWarnMissingAttachments"));
    EXPECT_FALSE(form.control("OptionsCheckBoxMenuBar").enabled()) << "a ribbon host";
    if (closeBox) {
      ASSERT_TRUE(user::closeBox(form));
    } else {
      ASSERT_TRUE(user::click(form, "CommandButtonExit"));
    }
    EXPECT_FALSE(form.loaded());
    EXPECT_EQ(ctx().settings.get("General", "frmSetupBeginner"), "");
    // The chosen folder is stored with a trailing slash, so a target of <dir>/Invoices is stored
    // as <dir>/Invoices/.
    EXPECT_EQ(ctx().settings.get(rule(), "ReceiveSwapOutTextBoxSaveFolder"), target.string() + "/");
    EXPECT_EQ(ctx().settings.get(rule(), "ReceiveSwapOutComboBoxExistingFiles"), "2");
    EXPECT_TRUE(ctx().settings.getBool(receive(), "ReceiveOptionsCheckBoxDoNotProcess"));
    EXPECT_EQ(ctx().settings.get(receive(), "ReceiveOptionsTextBoxDoNotProcess"), "msg;exe");
    EXPECT_TRUE(ctx().settings.getBool(receive(), "ReceiveOptionsCheckBoxSaveVcardsFolder"));
    EXPECT_EQ(ctx().settings.get(receive(), "ReceiveOptionsOptionButtonSaveVcardsFolder"),
              "Replace");
    EXPECT_TRUE(ctx().settings.getBool("Options", "OptionsCheckBoxWatchInBox"));
    EXPECT_TRUE(ctx().settings.getBool("Options", "OptionsCheckBoxSensitivity"));
    // The click flipped this switch from its default on to off, which is why the reset below sets
    // it back to true.
    EXPECT_FALSE(ctx().settings.getBool("Options", "OptionsCheckBoxWarnMissingAttachments"));
    EXPECT_FALSE(ctx().settings.getBool("Options", "OptionsCheckBoxMenuBar"));
    env.ui.verify();
    // Back to the defaults for the next round.
    ctx().settings.setBool(receive(), "ReceiveOptionsCheckBoxDoNotProcess", false);
    ctx().settings.setBool(receive(), "ReceiveOptionsCheckBoxSaveVcardsFolder", false);
    ctx().settings.setBool("Options", "OptionsCheckBoxWatchInBox", false);
    ctx().settings.setBool("Options", "OptionsCheckBoxSensitivity", false);
    ctx().settings.setBool("Options", "OptionsCheckBoxWarnMissingAttachments", true);
  }
}

TEST_F(SetupBeginnerTest, ShowsTheStoredSettingsAndClearsABlankDoNotProcessSwitch) {
  ctx().settings.setBool(receive(), "ReceiveOptionsCheckBoxDoNotProcess", true);
  // A text of only spaces counts as blank, so opening clears the stored switch, unticks the check
  // box and disables the text box.
  ctx().settings.set(receive(), "ReceiveOptionsTextBoxDoNotProcess", "   ");
  ctx().settings.set(rule(), "ReceiveSwapOutTextBoxSaveFolder", "/srv/files/");
  ctx().settings.set(rule(), "ReceiveSwapOutComboBoxExistingFiles", "3");
  Form& form = open();
  EXPECT_FALSE(ctx().settings.getBool(receive(), "ReceiveOptionsCheckBoxDoNotProcess"));
  EXPECT_FALSE(form.get<CheckBox>("ReceiveOptionsCheckBoxDoNotProcess").value());
  EXPECT_FALSE(form.control("ReceiveOptionsTextBoxDoNotProcess").enabled());
  EXPECT_EQ(form.get<TextBox>("ReceiveSwapOutTextBoxSaveFolder").text(), "/srv/files/");
  EXPECT_EQ(form.control("ReceiveSwapOutTextBoxSaveFolder").controlTipText(), "/srv/files/");
  // Stored choice 3 is shown as the "Ask user" item; after the German switch the same item reads
  // "Benutzer fragen".
  EXPECT_EQ(form.get<ComboBox>("ReceiveSwapOutComboBoxExistingFiles").text(), "Ask user");
  EXPECT_FALSE(form.control("ReceiveOptionsTextBoxSaveVcardsFolder").enabled());
  EXPECT_TRUE(
      form.get<OptionButton>("ReceiveOptionsOptionButtonSaveVcardsFolderDontReplace").value());
  // The language switch re-labels the open dialog and keeps the chosen item.
  ctx().state.language = "German";
  SetLanguage(ctx());
  EXPECT_EQ(form.get<ComboBox>("ReceiveSwapOutComboBoxExistingFiles").text(), "Benutzer fragen");
  EXPECT_EQ(form.control("OptionsCheckBoxWatchInBox").caption(), "Posteingang überwachen");
  ctx().state.language = "English";
  // Opening again brings the open dialog forward and builds nothing new.
  ShowFrmSetupBeginner(ctx(), nullptr, false);
  EXPECT_EQ(ctx().forms.find("frmSetupBeginner"), &form);
  // Escape in a text closes it, storing what it shows.
  ASSERT_TRUE(user::pressKey(form, "ReceiveSwapOutTextBoxSaveFolder", 27));
  EXPECT_FALSE(form.loaded());
  // The stored choice stays "3" because no control was changed before Escape.
  EXPECT_EQ(ctx().settings.get(rule(), "ReceiveSwapOutComboBoxExistingFiles"), "3");
}

TEST_F(SetupBeginnerTest, TheEmptySubjectBoxHandsOverToTheHostsWarningOrTakesItBack) {
  // With the host's own empty-subject warning switched on, the dialog shows its own check as
  // ticked.
  ctx().settings.setBool("Options", "UseOutlookNoSubjectWarning", true);
  Form& form = open();
  ASSERT_TRUE(form.get<CheckBox>("ExtrasCheckBoxWarnEmptySubject").value());
  // One No answer is queued for the two clicks that follow; afterwards the host's warning is off
  // and the dialog's own check is stored on.
  env.ui.answerMsgBox(vbNo, "Do you want to use the Outlook warning message instead?");
  ASSERT_TRUE(user::click(form, "ExtrasCheckBoxWarnEmptySubject"));
  ASSERT_TRUE(user::click(form, "ExtrasCheckBoxWarnEmptySubject"));
  EXPECT_FALSE(ctx().settings.getBool("Options", "UseOutlookNoSubjectWarning"));
  ASSERT_TRUE(user::click(form, "CommandButtonExit"));
  EXPECT_TRUE(ctx().settings.getBool("Options", "ExtrasCheckBoxWarnEmptySubject"));
}

// The Expert button closes (storing everything) and opens the expert dialog; the expert
// dialog's Beginner button comes back and "Mode" follows.
TEST_F(SetupBeginnerTest, SwitchingToTheExpertDialogAndBackStoresTheMode) {
  Form& form = open();
  ASSERT_TRUE(user::click(form, "OptionsCheckBoxWatchInBox"));
  ASSERT_TRUE(user::click(form, "CommandButtonExpert"));
  EXPECT_FALSE(form.loaded());
  ASSERT_TRUE(ctx().forms.find("frmSetupExpert"));
  // Mode becomes Expert once the expert dialog opens, and the watch-inbox click was stored by the
  // Expert button before the beginner dialog unloaded.
  EXPECT_EQ(ctx().settings.get("General", "Mode"), "Expert");
  ctx().forms.unload("frmSetupExpert");
  EXPECT_TRUE(ctx().settings.getBool("Options", "OptionsCheckBoxWatchInBox"));
  // The third argument here is true, unlike in open(); Mode follows back to Beginner and the
  // beginner dialog is open again.
  ShowFrmSetupBeginner(ctx(), nullptr, true);
  EXPECT_EQ(ctx().settings.get("General", "Mode"), "Beginner");
  ASSERT_TRUE(ctx().forms.find("frmSetupBeginner"));
}

}  // namespace
}  // namespace qb::test
