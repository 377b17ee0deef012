/*
 * Drives the phrase editor as a user would, through a script of control actions and message-box
 * answers queued on env.ui before the form is shown. Each test first queues a script with
 * answerForm and answerMsgBox, then calls open(), which shows the form and consumes that script.
 * The assertions then read the stored phrase list and the missing-attachments switch back from
 * settings. SetUp attaches the environment before every test, and TearDown runs env.ui.verify() on
 * the queued script.
 */
#include <gtest/gtest.h>

#include <string>

#include "forms/ListControls.h"
#include "sendcheck/SendChecks.h"
#include "sendcheck/frmPhrases.h"
#include "support/AddinEnvironment.h"

namespace qb::test {
namespace {

// The phrase editor driven by its controls as a user would.
class PhrasesTest : public ::testing::Test {
 protected:
  void SetUp() override { env.attach(); }
  void TearDown() override { env.ui.verify(); }

  AddinContext& ctx() { return env.ctx(); }
  // The stored list is one semicolon-joined string, for example "anhang;Anhang;attached".
  std::string stored() { return ctx().settings.get("Options", "PhrasesEN"); }
  bool switchOn() {
    return ctx().settings.getBool("Options", "OptionsCheckBoxWarnMissingAttachments");
  }
  void open() {
    // The form lives only for this call, so every answer the test expects must already be queued
    // before open() runs.
    frmPhrases form(ctx());
    form.show();
  }
  static int rows(forms::Form& form) {
    return form.get<forms::ListBox>("ListBoxPhrases").listCount();
  }

  AddinEnvironment env;
};

TEST_F(PhrasesTest, APhraseIsAddedAsTypedAndSavedInTheListsOrder) {
  ctx().settings.set("Options", "PhrasesEN", "anhang;attached");
  env.ui.answerForm("frmPhrases")
      .type("TextBoxPhrase", "Anhang")  // letter case makes it another phrase
      .click("CommandButtonAddEntry")
      .type("TextBoxPhrase", "attached")
      .click("CommandButtonAddEntry")
      .click("CommandButtonSave")
      .click("CommandButtonExit");
  // Answers the box raised by the second "attached", which is already in the list and is not added
  // again.
  env.ui.answerMsgBox(forms::vbOK, "The entered phrase \"attached\" already exists.");
  open();
  // "Anhang" sits between "anhang" and "attached": the case-only difference keeps both entries.
  EXPECT_EQ(stored(), "anhang;Anhang;attached");
  EXPECT_TRUE(switchOn());
}

TEST_F(PhrasesTest, ResetThenNoOnClosingLeavesNoPhrasesAndTheCheckOff) {
  env.ui.answerForm("frmPhrases").click("CommandButtonReset").click("CommandButtonExit");
  env.ui.answerMsgBox(forms::vbYes, "Delete all phrases and load default values?");
  env.ui.answerMsgBox(forms::vbNo, "Save changes?");
  open();
  EXPECT_EQ(stored(), "");
  // With false, StoredPhrases reads the empty stored value as no phrases at all.
  EXPECT_TRUE(StoredPhrases(ctx(), false).empty());
  // The list box still shows the defaults, so the switch stays on; the check finds no phrase.
  EXPECT_TRUE(switchOn());
}

TEST_F(PhrasesTest, ImportAddsTheOtherLanguagesDefaultsWhenItsListIsAbsent) {
  int shown = 0;
  env.ui.answerForm("frmPhrases")
      .click("CommandButtonImport")
      .run("rows", [&shown](forms::Form& form) { shown = rows(form); })
      .click("CommandButtonSave")
      .click("CommandButtonExit");
  env.ui.answerMsgBox(forms::vbYes, "Do you want to add the German phrases too?");
  env.ui.answerMsgBox(forms::vbOK, "Added phrases: 20");
  open();
  // The 20 imported German phrases plus the 6 already listed give 26 rows.
  EXPECT_EQ(shown, 26);
  EXPECT_NE(stored().find("anbei erhältst Du"), std::string::npos);
}

TEST_F(PhrasesTest, DeletingTheLastPhraseAndSavingSwitchesTheCheckOff) {
  ctx().settings.set("Options", "PhrasesEN", "attached");
  env.ui.answerForm("frmPhrases")
      .choose("ListBoxPhrases", 0)
      .click("CommandButtonDeleteEntry")
      .click("CommandButtonExit");
  env.ui.answerMsgBox(forms::vbYes, "Save changes?");
  open();
  EXPECT_EQ(stored(), "");
  // Deleting the only phrase and saving leaves an empty list, so the switch goes off, unlike the
  // reset case.
  EXPECT_FALSE(switchOn());
}

}  // namespace
}  // namespace qb::test
