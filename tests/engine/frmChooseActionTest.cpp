/*
 * Tests the dialog that asks what to do with an attachment. A script queued on the fake UI runs
 * when the dialog is shown, checking its controls and clicking its buttons. The General/UserAction
 * setting holds a number that the dialog preselects from and writes back on confirming, while
 * Cancel or the close box set the run's cancel flag and leave the number alone.
 */
#include "engine/frmChooseAction.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/SwapOutFixture.h"
#include "forms/Controls.h"

namespace qb::test {
namespace {

class frmChooseActionTest : public SwapOutFixture {
 protected:
  // Shows the dialog as the rule step does and plays the script on it.
  forms::FormScript& script() { return env->ui.answerForm("frmChooseAction"); }
  // The script has to be queued before this call, since showing the dialog is what plays it.
  void show() {
    frmChooseAction dialog(*ctx);
    dialog.show();
  }
};

TEST_F(frmChooseActionTest, PreselectsTheLastChoiceAndStoresTheConfirmedOne) {
  // Each row gives the stored number, the option expected ticked, the option clicked and the
  // number stored afterwards; for example, stored 1 preselects Print, and a click on SavePrint
  // stores 2.
  struct Case {
    const char* stored;
    const char* preselected;  // "" none
    const char* clicked;      // "" confirm as it is
    const char* result;
  } cases[] = {
      {"0", "OptionButtonSave", "", "0"},
      {"1", "OptionButtonPrint", "OptionButtonSavePrint", "2"},
      {"3", "OptionButtonDelete", "", "3"},
      {"5", "OptionButtonCopy", "OptionButtonDelete", "3"},
      {"-1", "", "", "5"},  // nothing chosen counts as Copy
  };
  for (const Case& c : cases) {
    ctx->settings.set("General", "UserAction", c.stored);
    auto& steps = script().run("preselection", [&](forms::Form& form) {
      for (auto* option : form.controlsOf<forms::OptionButton>()) {
        EXPECT_EQ(option->value(), option->name() == c.preselected)
            << c.stored << " " << option->name();
      }
    });
    // An empty click name confirms the preselection unchanged.
    if (*c.clicked) steps.click(c.clicked);
    steps.click("CommandButtonConfirm");
    show();
    EXPECT_EQ(ctx->settings.get("General", "UserAction"), c.result) << c.stored;
    EXPECT_FALSE(ctx->state.cancel);
  }
  env->ui.verify();
}

TEST_F(frmChooseActionTest, CancelAndTheCloseBoxCancelTheRun) {
  for (bool closeBox : {false, true}) {
    ctx->state.cancel = false;
    ctx->settings.set("General", "UserAction", "1");
    if (closeBox) {
      script().closeBox();
    } else {
      script().click("CommandButtonCancel");
    }
    show();
    EXPECT_TRUE(ctx->state.cancel) << closeBox;
    // Cancelling also leaves no frmChooseAction entry in General.
    EXPECT_EQ(ctx->settings.get("General", "UserAction"), "1") << "nothing chosen";
    EXPECT_EQ(ctx->settings.get("General", "frmChooseAction"), "");
  }
  env->ui.verify();
}

TEST_F(frmChooseActionTest, SpeaksGerman) {
  // From here the captions are the German ones.
  begin("German");
  ctx->settings.set("General", "Attachment", "Rechnung.pdf");
  script()
      .run("German texts",
           [](forms::Form& form) {
             EXPECT_EQ(form.caption(), "Aktion für Anlage wählen ");
             EXPECT_EQ(form.control("LabelAttachment").caption(), "Rechnung.pdf");
             EXPECT_EQ(form.control("OptionButtonDelete").caption(), "Löschen");
             EXPECT_EQ(form.control("OptionButtonDelete").accelerator(), "L");
             EXPECT_EQ(form.control("CommandButtonConfirm").caption(), "Auswahl bestätigen");
           })
      .pressAccelerator("L")
      .click("CommandButtonConfirm");
  show();
  // The accelerator L picked Delete, which is stored as 3.
  EXPECT_EQ(ctx->settings.get("General", "UserAction"), "3");
  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
