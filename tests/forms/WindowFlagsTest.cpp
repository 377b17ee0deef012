/*
 * Tests how Forms uses window flags as a single-instance guard. Loading a form sets its flag to
 * "visible" and makes it findable by name regardless of case, while unloading or destroying it
 * clears both. A second form with the same flag name will not load while the first is loaded.
 * closeFlagged and resetFlags unload the dialogs and clear the flags for a list of names.
 */
#include "forms/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/SampleForm.h"

namespace qb::forms {
namespace {

using test::FormsSetup;
using test::frmSample;

TEST(WindowFlags, ReadVisibleExactlyWhileTheFormIsLoaded) {
  FormsSetup setup;
  frmSample form(setup.forms);
  EXPECT_EQ(setup.flags.get("frmSample"), "");
  form.load();
  EXPECT_EQ(setup.flags.get("frmSample"), "visible");
  EXPECT_EQ(setup.forms.find("FRMSAMPLE"), &form);
  form.unload();
  EXPECT_EQ(setup.flags.get("frmSample"), "");
  EXPECT_EQ(setup.forms.find("frmSample"), nullptr);
}

TEST(WindowFlags, ADialogDoesNotOpenTwice) {
  FormsSetup setup;
  frmSample first(setup.forms);
  frmSample second(setup.forms);
  ASSERT_TRUE(first.show(ShowMode::Modeless));
  // The second show returns false before anything is loaded, so no Initialize is logged and
  // loaded() lists only the first form.
  EXPECT_FALSE(second.show(ShowMode::Modeless));
  EXPECT_FALSE(second.loaded());
  EXPECT_TRUE(second.log.empty()) << "the second one is not even initialised";
  EXPECT_EQ(setup.forms.loaded(), (std::vector<Form*>{&first}));

  first.unload();
  EXPECT_TRUE(second.show(ShowMode::Modeless)) << "once the first is gone, it opens";
}

TEST(WindowFlags, AFlagNameOtherThanTheFormNameIsTheOneKept) {
  FormsSetup setup;
  frmSample form(setup.forms, "frmRecipientEnter");
  // setFlagName replaces the key the flag is kept under, and an empty flag name turns the guard
  // off, so two forms with the same name both load.
  form.setFlagName("frmRecipientAdd");
  form.load();
  EXPECT_EQ(setup.flags.get("frmRecipientAdd"), "visible");
  EXPECT_EQ(setup.flags.get("frmRecipientEnter"), "");
  frmSample unguarded(setup.forms, "frmStatus");
  unguarded.setFlagName("");
  frmSample another(setup.forms, "frmStatus");
  another.setFlagName("");
  EXPECT_TRUE(unguarded.load());
  EXPECT_TRUE(another.load()) << "no flag, no single-instance guard";
}

TEST(WindowFlags, AFlagLeftOverFromAnEndedProcessDoesNotLockTheDialog) {
  FormsSetup setup;
  // A "visible" flag with no form loaded under it does not block loading.
  setup.flags.set("frmSample", "visible");
  frmSample form(setup.forms);
  EXPECT_TRUE(form.load());
}

TEST(WindowFlags, AFormDestroyedWhileLoadedClearsItsFlag) {
  FormsSetup setup;
  {
    // Destroying the form while it is loaded clears its flag and removes it from loaded().
    auto form = std::make_unique<frmSample>(setup.forms);
    form->show(ShowMode::Modeless);
  }
  EXPECT_EQ(setup.flags.get("frmSample"), "");
  EXPECT_TRUE(setup.forms.loaded().empty());
}

TEST(CloseAllForms, UnloadsFlaggedDialogsInOrderThenResetsFlags) {
  FormsSetup setup;
  std::vector<std::string> order;
  // Tracked records its name at Terminate, so order shows which forms fully unloaded and in what
  // sequence.
  struct Tracked : frmSample {
    Tracked(Forms& forms, const std::string& name, std::vector<std::string>& order)
        : frmSample(forms, name), order_(order) {}
    void UserForm_Terminate() override { order_.push_back(name()); }
    std::vector<std::string>& order_;
  };
  Tracked swapOut(setup.forms, "frmSwapOut", order);
  Tracked askUser(setup.forms, "frmAskUser", order);
  Tracked stubborn(setup.forms, "frmSetupExpert", order);
  Tracked unlisted(setup.forms, "frmOther", order);
  for (Tracked* f : {&swapOut, &askUser, &stubborn, &unlisted}) f->show(ShowMode::Modeless);
  stubborn.refuseClose = true;
  setup.flags.set("frmMsgBox", "visible");  // flagged, but nothing loaded under it

  // frmAskUser and frmSwapOut terminate in list order, frmMsgBox has a flag but no form, and
  // frmSetupExpert refuses through QueryClose and stays loaded. resetFlags still clears every
  // listed flag, including the refusing dialog's, while the unlisted frmOther keeps "visible".
  std::vector<std::string> names = {"frmAskUser", "frmMsgBox", "frmSetupExpert", "frmSwapOut"};
  setup.forms.closeFlagged(names);
  setup.forms.resetFlags(names);

  EXPECT_EQ(order, (std::vector<std::string>{"frmAskUser", "frmSwapOut"}));
  EXPECT_TRUE(stubborn.loaded()) << "QueryClose may keep a dialog";
  EXPECT_TRUE(unlisted.loaded());
  for (const std::string& name : names) EXPECT_EQ(setup.flags.get(name), "") << name;
  EXPECT_EQ(setup.flags.get("frmOther"), "visible");
}

}  // namespace
}  // namespace qb::forms
