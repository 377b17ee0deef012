/*
 * Checks how the form controls raise events and keep their values: Change only when a programmatic
 * value differs, option buttons that clear each other, a MultiPage whose value is a page index, a
 * SpinButton bound to its range, and one PropertyChanged per changed property. Each test adds its
 * controls to a fresh Form built from FormsSetup. EventLog records each control's Change and Click
 * in the order they are raised, and the test compares the whole sequence.
 */
#include "forms/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/MultiPage.h"
#include "forms/SampleForm.h"
#include "host/platform/Error.h"

namespace qb::forms {
namespace {

using test::FormsSetup;

// Records the events of controls in the order they are raised.
struct EventLog {
  std::vector<std::string> lines;
  // The handlers keep pointers to the log and the control, so both must outlive any event raised;
  // in the fixture, form and events last for the whole test.
  void watch(Control& c) {
    c.Change.connect([this, &c] { lines.push_back(c.name() + " Change"); });
    c.Click.connect([this, &c] { lines.push_back(c.name() + " Click"); });
  }
};

class Controls : public ::testing::Test {
 protected:
  FormsSetup setup;
  Form form{setup.forms, "frmControls"};
  EventLog events;
};

TEST_F(Controls, ProgrammaticValuesRaiseChangeOnlyWhenTheValueIsNew) {
  auto& text = form.add<TextBox>("TextBoxName");
  auto& check = form.add<CheckBox>("CheckBoxActive");
  events.watch(text);
  events.watch(check);

  // setText("a") raises one Change; setValue("a") repeats the value and raises nothing. Each
  // change of the check box raises Change then Click, and repeating true raises neither.
  text.setText("a");
  text.setValue("a");
  check.setValue(true);
  check.setValue(true);
  check.setValue(false);

  EXPECT_EQ(events.lines, (std::vector<std::string>{"TextBoxName Change", "CheckBoxActive Change",
                                                    "CheckBoxActive Click", "CheckBoxActive Change",
                                                    "CheckBoxActive Click"}));
  EXPECT_EQ(text.value(), "a");
}

TEST_F(Controls, OptionButtonsExcludeEachOtherWithinContainerOrGroupName) {
  auto& a = form.add<OptionButton>("OptionButtonA");
  auto& b = form.add<OptionButton>("OptionButtonB");
  form.add<Frame>("FrameOther");
  auto& inFrame = form.add<OptionButton>("OptionButtonC", "FrameOther");
  auto& grouped1 = form.add<OptionButton>("OptionButtonD");
  auto& grouped2 = form.add<OptionButton>("OptionButtonE", "FrameOther");
  grouped1.setGroupName("Scope");
  grouped2.setGroupName("Scope");
  for (auto* o : {&a, &b, &inFrame, &grouped1, &grouped2}) events.watch(*o);

  // The log is cleared after this setup, so only the events of b and grouped2 are checked.
  a.setValue(true);
  inFrame.setValue(true);
  grouped1.setValue(true);
  events.lines.clear();
  // Setting b clears a, and a's Change comes before b's Change and Click; grouped2 likewise clears
  // grouped1 across containers.
  b.setValue(true);
  grouped2.setValue(true);

  EXPECT_FALSE(a.value());
  EXPECT_TRUE(b.value());
  EXPECT_TRUE(inFrame.value()) << "a frame is a group of its own";
  EXPECT_FALSE(grouped1.value()) << "one GroupName joins buttons across containers";
  EXPECT_TRUE(grouped2.value());
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"OptionButtonA Change", "OptionButtonB Change",
                                      "OptionButtonB Click", "OptionButtonD Change",
                                      "OptionButtonE Change", "OptionButtonE Click"}));

  events.lines.clear();
  b.setValue(false);
  EXPECT_EQ(events.lines, (std::vector<std::string>{"OptionButtonB Change"}))
      << "clearing an option raises no Click";
}

TEST_F(Controls, MultiPageValueIsThePageIndexAndRaisesChange) {
  auto& pages = form.add<MultiPage>("MultiPageSettings");
  Page& first = pages.addPage("PageAction", "Action");
  pages.addPage("PageSettings", "Settings");
  first.caption = "Aktion";  // a page handed out earlier stays valid
  EXPECT_EQ(pages.page(0).caption, "Aktion");
  events.watch(pages);

  // The repeated 1 raises no second Change. The page lookup ignores case, and index 2 lies past
  // the two pages, so it throws and leaves the value at 1.
  pages.setValue(1);
  pages.setValue(1);
  EXPECT_EQ(events.lines, (std::vector<std::string>{"MultiPageSettings Change"}));
  EXPECT_EQ(pages.pageIndex("pagesettings"), 1);
  EXPECT_THROW(pages.setValue(2), PlatformError);
  EXPECT_EQ(pages.value(), 1);
  EXPECT_THROW(form.add<Label>("PageAction"), PlatformError) << "pages share the form's names";
}

TEST_F(Controls, SpinButtonRefusesValuesOutsideItsRangeAndFollowsANewRange) {
  auto& spin = form.add<SpinButton>("SpinButtonDelay");
  spin.setRange(1, 60);
  EXPECT_EQ(spin.value(), 1) << "a new range pulls the value in";
  events.watch(spin);
  // Of 60, the refused 61 and the new range's 10, only 60 and 10 raise Change: two lines in all.
  spin.setValue(60);
  try {
    spin.setValue(61);
    FAIL() << "61 accepted";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), ErrInvalidPropertyValue);
  }
  EXPECT_EQ(spin.value(), 60);
  spin.setRange(10, 1);  // Min above Max is allowed and counts down
  EXPECT_EQ(spin.value(), 10);
  EXPECT_EQ(events.lines,
            (std::vector<std::string>{"SpinButtonDelay Change", "SpinButtonDelay Change"}));
}

TEST_F(Controls, PropertyChangesAreAnnouncedOnceForTheRenderer) {
  auto& button = form.add<CommandButton>("CommandButtonSave");
  std::vector<Property> seen;
  button.PropertyChanged.connect([&](Property p) { seen.push_back(p); });
  // The repeated caption is not announced, and setLeft is announced as Geometry, which then holds
  // left 12 and zeros.
  button.setCaption("Save");
  button.setCaption("Save");
  button.setEnabled(false);
  button.setLeft(12);
  button.setControlTipText("Save settings");
  EXPECT_EQ(seen, (std::vector<Property>{Property::Caption, Property::Enabled, Property::Geometry,
                                         Property::ControlTipText}));
  EXPECT_EQ(button.geometry(), (Geometry{12, 0, 0, 0}));
}

}  // namespace
}  // namespace qb::forms
