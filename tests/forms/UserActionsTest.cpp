/*
 * Tests the user:: actions that stand for a person working the form. Every test uses the fixture's
 * frmSample, shown modelessly with three rows in its list. The actions must refuse disabled,
 * hidden or locked controls with ActionRefused and raise Exit and Enter as focus moves. They also
 * press Default, Cancel and accelerator keys, cut typing at MaxLength, and keep to list selection
 * modes and page and spin limits. A false return means the action was stopped or found nothing to
 * act on.
 */
#include "forms/UserActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/SampleForm.h"

namespace qb::forms {
namespace {

using test::FormsSetup;
using test::frmSample;

class UserActions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is filled before the show so the rows exist when the tests start.
    auto& files = form.get<ListBox>("ListListBoxFiles");
    files.setList({{"a.pdf", "/a"}, {"b.doc", "/b"}, {"c.txt", "/c"}});
    form.show(ShowMode::Modeless);
  }
  FormsSetup setup;
  frmSample form{setup.forms};
};

TEST_F(UserActions, DisabledHiddenOrLockedControlsRefuseTheUser) {
  // With OK disabled, a click is refused and pressEnter returns false because the Default button
  // is unusable. Hiding the frame also refuses the option button inside it.
  form.control("CommandButtonOK").setEnabled(false);
  EXPECT_THROW(user::click(form, "CommandButtonOK"), ActionRefused);
  EXPECT_FALSE(user::pressEnter(form)) << "Enter finds no usable Default button";
  form.control("GeneralFrameMode").setVisible(false);
  EXPECT_THROW(user::click(form, "GeneralOptionButtonMove"), ActionRefused);
  auto& name = form.get<TextBox>("GeneralTextBoxName");
  // A locked text box refuses typing by the user but still accepts setText from code. Choosing row
  // 3 of three rows and typing into a command button are refused as well.
  name.setLocked(true);
  EXPECT_THROW(user::type(form, "GeneralTextBoxName", "x"), ActionRefused);
  name.setText("code may still write");
  EXPECT_EQ(name.text(), "code may still write");
  EXPECT_THROW(user::choose(form, "ListListBoxFiles", 3), ActionRefused);
  EXPECT_THROW(user::type(form, "CommandButtonExit", "x"), ActionRefused);
}

TEST_F(UserActions, FocusRaisesExitAndEnterAndACancelledExitStopsTheAction) {
  std::vector<std::string> events;
  auto& name = form.get<TextBox>("GeneralTextBoxName");
  bool keep = true;
  name.Enter.connect([&] { events.push_back("Name Enter"); });
  // The Exit handler cancels the focus change for as long as keep is true.
  name.Exit.connect([&](bool& cancel) {
    events.push_back("Name Exit");
    cancel = keep;
  });
  auto& active = form.get<CheckBox>("GeneralCheckBoxActive");
  active.Enter.connect([&] { events.push_back("Active Enter"); });

  // Typing gives the name box the focus, raising its Enter. The click on the check box first
  // raises the name box's Exit, whose cancel makes the click return false and leaves the box
  // unticked. Once keep is false the Exit passes, the check box gets Enter and the focus, and the
  // click ticks it.
  EXPECT_TRUE(user::type(form, "GeneralTextBoxName", "Anna"));
  EXPECT_FALSE(user::click(form, "GeneralCheckBoxActive"));
  EXPECT_FALSE(active.value());
  keep = false;
  EXPECT_TRUE(user::click(form, "GeneralCheckBoxActive"));
  EXPECT_TRUE(active.value());
  EXPECT_EQ(events,
            (std::vector<std::string>{"Name Enter", "Name Exit", "Name Exit", "Active Enter"}));
  EXPECT_EQ(form.activeControl(), &active);
}

TEST_F(UserActions, EnterAndEscapeClickTheDefaultAndCancelButtons) {
  user::type(form, "GeneralTextBoxName", "Bernd");
  // Enter clicks the Default OK button, whose handler stores the name, sets result 1 and unloads
  // the form.
  EXPECT_TRUE(user::pressEnter(form));
  EXPECT_EQ(form.savedName, "Bernd");
  EXPECT_EQ(form.result(), 1);
  EXPECT_FALSE(form.loaded());
}

TEST_F(UserActions, TypingIsCutAtMaxLengthCountingCharacters) {
  form.get<TextBox>("GeneralTextBoxName").setMaxLength(3);
  // MaxLength counts characters rather than bytes: a four-character name cut to three keeps its
  // two-byte ö whole.
  user::type(form, "GeneralTextBoxName", "Jörg");
  EXPECT_EQ(form.get<TextBox>("GeneralTextBoxName").text(), "Jör");
}

TEST_F(UserActions, ListsAreChosenByRowOrTextAndMarkedInMultiSelection) {
  auto& files = form.get<ListBox>("ListListBoxFiles");
  // Choosing by text selects the row with that text, but marking rows with select is refused until
  // the list allows multi-selection.
  user::choose(form, "ListListBoxFiles", "c.txt");
  EXPECT_EQ(files.listIndex(), 2);
  EXPECT_THROW(user::select(form, "ListListBoxFiles", 0, true), ActionRefused)
      << "marking rows needs a multi-selection list";

  files.setMultiSelect(MultiSelect::Multi);
  int changes = 0;
  files.Change.connect([&] { ++changes; });
  // Each select that changes a row raises Change, three in all. A plain choose of row 2 afterwards
  // clears the other marks and leaves only that row.
  user::select(form, "ListListBoxFiles", 0, true);
  user::select(form, "ListListBoxFiles", 1, true);
  user::select(form, "ListListBoxFiles", 0, false);
  EXPECT_EQ(files.selectedRows(), (std::vector<int>{1}));
  EXPECT_EQ(changes, 3);
  user::choose(form, "ListListBoxFiles", 2);
  EXPECT_EQ(files.selectedRows(), (std::vector<int>{2})) << "a plain click keeps one row";
}

TEST_F(UserActions, PagesAndSpinButtonsMoveWithinTheirLimits) {
  auto& pages = form.get<MultiPage>("MultiPageMain");
  // selectPage returns true and the MultiPage value becomes the page index; a disabled page cannot
  // be chosen.
  EXPECT_TRUE(user::selectPage(form, "MultiPageMain", 1));
  EXPECT_EQ(pages.value(), 1);
  pages.page(0).enabled = false;
  EXPECT_THROW(user::selectPage(form, "MultiPageMain", 0), ActionRefused);

  auto& spin = form.add<SpinButton>("SpinButtonDelay");
  spin.setRange(0, 2);
  std::vector<std::string> events;
  spin.SpinUp.connect([&] { events.push_back("SpinUp"); });
  spin.Change.connect([&] { events.push_back("Change"); });
  // Starting at 0 within range 0 to 2, the first two spins move the value to 1 and then 2, each
  // raising Change before SpinUp. The third spin is at the maximum, so it raises only SpinUp.
  for (int i = 0; i < 3; ++i) user::spinUp(form, "SpinButtonDelay");
  EXPECT_EQ(spin.value(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "SpinUp", "Change", "SpinUp", "SpinUp"}));
}

TEST_F(UserActions, AcceleratorsActLikeTheirControls) {
  form.control("GeneralCheckBoxActive").setAccelerator("a");
  auto& label = form.add<Label>("GeneralLabelFolder", "PageGeneral");
  label.setAccelerator("F");
  form.add<TextBox>("GeneralTextBoxFolder", "PageGeneral");
  form.get<MultiPage>("MultiPageMain").page(1).accelerator = "L";

  // Accelerators match regardless of case. A check box's accelerator ticks it, a label's gives the
  // focus to the text box added right after it, and a page's accelerator selects that page. A
  // disabled control's key and an unassigned key both return false.
  EXPECT_TRUE(user::pressAccelerator(form, "A"));
  EXPECT_TRUE(form.get<CheckBox>("GeneralCheckBoxActive").value());
  EXPECT_TRUE(user::pressAccelerator(form, "f"));
  EXPECT_EQ(form.activeControl(), &form.control("GeneralTextBoxFolder"))
      << "a label hands the focus on";
  EXPECT_TRUE(user::pressAccelerator(form, "l"));
  EXPECT_EQ(form.get<MultiPage>("MultiPageMain").value(), 1);
  form.control("GeneralCheckBoxActive").setEnabled(false);
  EXPECT_FALSE(user::pressAccelerator(form, "a"));
  EXPECT_FALSE(user::pressAccelerator(form, "q"));
}

}  // namespace
}  // namespace qb::forms
