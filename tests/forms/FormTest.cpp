/*
 * Tests a form's lifecycle and its control lookup through the shared sample dialog. Each test
 * builds a FormsSetup, constructs a frmSample on its Forms runtime, and drives it with show, hide,
 * unload and the user actions. The lifecycle tests check the sample's event log in the order
 * Initialize, Activate, QueryClose, Terminate, along with the window flag and the close mode. The
 * control tests check case-insensitive lookup, the error number each bad lookup or add raises, and
 * that a disabled or hidden container makes the controls inside it unusable.
 */
#include "forms/Form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/SampleForm.h"
#include "forms/UserActions.h"
#include "host/platform/Error.h"

namespace qb::forms {
namespace {

using test::FormsSetup;
using test::frmSample;
using Log = std::vector<std::string>;

TEST(FormLifecycle, ModelessShowLoadsOnceAndUnloadRunsQueryCloseAndTerminate) {
  FormsSetup setup;
  frmSample form(setup.forms);
  ASSERT_TRUE(form.show(ShowMode::Modeless));
  EXPECT_TRUE(form.shown());
  EXPECT_FALSE(form.modal());
  // A second modeless show of a form already on screen logs another Activate but no second
  // Initialize, so loading happens once.
  form.show(ShowMode::Modeless);
  EXPECT_EQ(form.log, (Log{"Initialize", "Activate", "Activate"}));

  EXPECT_TRUE(form.unload());
  EXPECT_FALSE(form.loaded());
  // Unloading from code records vbFormCode, which QueryClose receives as 1 in the log.
  EXPECT_EQ(form.closeMode(), vbFormCode);
  EXPECT_EQ(form.log, (Log{"Initialize", "Activate", "Activate", "QueryClose 1", "Terminate"}));
}

TEST(FormLifecycle, QueryCloseCancelKeepsTheFormForCloseBoxAndUnload) {
  FormsSetup setup;
  frmSample form(setup.forms);
  form.show(ShowMode::Modeless);
  form.refuseClose = true;

  // While refuseClose is set, both the close box and unload return false, and the form stays shown
  // with its flag still "visible" and no close mode recorded.
  EXPECT_FALSE(user::closeBox(form));
  EXPECT_FALSE(form.unload());
  EXPECT_TRUE(form.shown());
  EXPECT_EQ(setup.flags.get("frmSample"), "visible");
  EXPECT_FALSE(form.closeMode().has_value());

  form.refuseClose = false;
  EXPECT_TRUE(user::closeBox(form));
  EXPECT_EQ(form.closeMode(), vbFormControlMenu);
  // Each attempt logs its mode: 0 for the close box and 1 for unload. The two refused attempts and
  // the final accepted one therefore read 0, 1, 0 before Terminate.
  EXPECT_EQ(form.log, (Log{"Initialize", "Activate", "QueryClose 0", "QueryClose 1", "QueryClose 0",
                           "Terminate"}));
}

TEST(FormLifecycle, ShowingAModalFormThatIsOnScreenIsError400) {
  FormsSetup setup;
  frmSample form(setup.forms);
  form.show(ShowMode::Modeless);
  try {
    // A modal show of a form already on screen modelessly must throw PlatformError with
    // ErrFormAlreadyShown rather than return false.
    form.show(ShowMode::Modal);
    FAIL() << "shown twice";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrFormAlreadyShown);
  }
}

TEST(FormLifecycle, HideKeepsTheFormLoadedWithItsValues) {
  FormsSetup setup;
  frmSample form(setup.forms);
  form.show(ShowMode::Modeless);
  form.get<TextBox>("GeneralTextBoxName").setText("kept");
  // Hiding keeps the form loaded, so the text set before hide is still there after the next show,
  // but clicks are refused while it is off screen.
  form.hide();
  EXPECT_TRUE(form.loaded());
  EXPECT_FALSE(form.shown());
  EXPECT_THROW(user::click(form, "CommandButtonOK"), ActionRefused)
      << "a hidden form takes no clicks";
  form.show(ShowMode::Modeless);
  EXPECT_EQ(form.get<TextBox>("GeneralTextBoxName").text(), "kept");
}

TEST(FormControls, LookupIgnoresCaseAndNamesTheFaultOtherwise) {
  FormsSetup setup;
  frmSample form(setup.forms);
  // Both spellings must resolve to the same Control object, which is why the addresses are
  // compared.
  EXPECT_EQ(&form.control("commandbuttonok"), &form.control("CommandButtonOK"));

  struct Case {
    std::function<void()> call;
    long number;
  };
  // The four cases are an unknown name, an existing control requested as the wrong type, a new
  // name differing from an existing one only in case, and a parent container that does not exist.
  std::vector<Case> cases = {
      {[&] { form.control("CommandButtonMissing"); }, ErrInvalidArgument},
      {[&] { form.get<TextBox>("CommandButtonOK"); }, ErrTypeMismatch},
      {[&] { form.add<Label>("COMMANDBUTTONOK"); }, ErrInvalidProcedureCall},
      {[&] { form.add<Label>("LabelLost", "FrameMissing"); }, ErrInvalidProcedureCall},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    try {
      cases[i].call();
      ADD_FAILURE() << "case " << i << " accepted";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), cases[i].number) << "case " << i;
    }
  }
}

TEST(FormControls, ContainersPassOnBeingHiddenOrDisabled) {
  FormsSetup setup;
  frmSample form(setup.forms);
  Control& copy = form.control("GeneralOptionButtonCopy");
  EXPECT_TRUE(form.usable(copy));

  // Disabling the frame that holds the option button makes the button unusable, and the frame is
  // re-enabled so the next checks start from a usable state.
  form.control("GeneralFrameMode").setEnabled(false);
  EXPECT_FALSE(form.usable(copy));
  form.control("GeneralFrameMode").setEnabled(true);

  auto& pages = form.get<MultiPage>("MultiPageMain");
  // Disabling page 0 affects only the controls on that page, so the list on page 1 stays usable;
  // hiding the whole MultiPage afterwards again makes the option button unusable.
  pages.page(0).enabled = false;
  EXPECT_FALSE(form.usable(copy)) << "a disabled page disables what is on it";
  EXPECT_TRUE(form.usable(form.control("ListListBoxFiles")));
  pages.page(0).enabled = true;
  pages.setVisible(false);
  EXPECT_FALSE(form.usable(copy));
}

}  // namespace
}  // namespace qb::forms
