/*
 * Tests list box and combo box behaviour. The Lists fixture builds a two-column ListBox of three
 * rows on a bare Form and records its Change and Click events in order. Each of its tests checks
 * selection, value, row editing or index errors against that data. The combo box tests build their
 * own form and check how text, selected row and bound column determine one another.
 */
#include "forms/ListControls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/SampleForm.h"
#include "host/platform/Error.h"

namespace qb::forms {
namespace {

using test::FormsSetup;

class Lists : public ::testing::Test {
 protected:
  // addItem writes column 0 and setList(row, 1, ...) fills the second column with a path, so row 1
  // holds "b.doc" and "/tmp/b.doc". The handlers are connected only after filling, so filling
  // records no events.
  void SetUp() override {
    files.setColumnCount(2);
    for (const char* name : {"a.pdf", "b.doc", "c.txt"}) {
      files.addItem(name);
      files.setList(files.listCount() - 1, 1, std::string("/tmp/") + name);
    }
    files.Change.connect([this] { events.push_back("Change"); });
    files.Click.connect([this] { events.push_back("Click"); });
  }

  FormsSetup setup;
  // Members initialise in declaration order, so setup exists before form and form before files,
  // which is a reference to a control owned by form.
  Form form{setup.forms, "frmLists"};
  ListBox& files = form.add<ListBox>("ListBoxAttachments");
  std::vector<std::string> events;
};

TEST_F(Lists, SingleSelectionFollowsListIndexAndValueUsesTheBoundColumn) {
  // By default value reads the first column; BoundColumn is 1-based, so setting it to 2 makes
  // value read the path while text still shows the first column.
  files.setListIndex(1);
  EXPECT_EQ(files.value(), "b.doc");
  EXPECT_TRUE(files.selected(1));
  files.setBoundColumn(2);
  EXPECT_EQ(files.value(), "/tmp/b.doc");
  EXPECT_EQ(files.text(), "b.doc");

  // setValue selects the row whose bound column matches, here row 2, and row 1 is no longer
  // selected; a value matching no row sets ListIndex to -1.
  files.setValue("/tmp/c.txt");
  EXPECT_EQ(files.listIndex(), 2);
  EXPECT_FALSE(files.selected(1));
  files.setValue("/nowhere");
  EXPECT_EQ(files.listIndex(), -1);
  // Each selection of a row raises Change then Click. Losing the selection to "/nowhere" raises
  // only Change, giving five events in all.
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "Click", "Change", "Click", "Change"}));
}

TEST_F(Lists, MultiSelectionMarksRowsEachWithAChange) {
  // In Multi mode setSelected marks rows independently. Repeating setSelected(2, true) changes
  // nothing and raises no Change, so only two events appear; setListIndex moves the current row
  // without selecting it.
  files.setMultiSelect(MultiSelect::Multi);
  files.setSelected(0, true);
  files.setSelected(2, true);
  files.setSelected(2, true);
  EXPECT_EQ(files.selectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(files.value(), "") << "a multi-selection list box has no single value";
  EXPECT_THROW(files.setValue("a.pdf"), PlatformError);
  files.setListIndex(1);
  EXPECT_FALSE(files.selected(1)) << "ListIndex is only the current row here";
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "Change"}));
}

TEST_F(Lists, RemovingRowsKeepsTheSelectionOnTheSameRow) {
  files.setListIndex(2);
  events.clear();
  // Removing row 0 shifts the selected row from index 2 to 1, still "c.txt", without an event.
  // Removing the selected row itself clears ListIndex to -1 and raises Change.
  files.removeItem(0);
  EXPECT_EQ(files.listIndex(), 1);
  EXPECT_EQ(files.value(), "c.txt");
  EXPECT_TRUE(events.empty());
  files.removeItem(1);
  EXPECT_EQ(files.listIndex(), -1);
  EXPECT_EQ(events, (std::vector<std::string>{"Change"})) << "losing the selection is a change";
  // addItem with an index inserts before that row, so "z.png" becomes row 0 and "b.doc" moves down
  // to row 1.
  files.addItem("z.png", 0);
  EXPECT_EQ(files.list(0), "z.png");
  EXPECT_EQ(files.list(1), "b.doc");
  EXPECT_EQ(files.list(1, 5), "") << "a cell beyond the row reads empty";
}

TEST_F(Lists, IndexesOutsideTheListAreRefusedWithTheirErrorNumbers) {
  struct Case {
    std::function<void()> call;
    long number;
  };
  // Reading, selecting or removing a row that does not exist gives ErrInvalidPropertyIndex, while
  // setting ListIndex or inserting out of range gives ErrInvalidPropertyValue. ListIndex -1 means
  // no selection, but -2 is refused, and inserting at 5 lies beyond the three rows.
  std::vector<Case> cases = {
      {[&] { files.list(3); }, ErrInvalidPropertyIndex},
      {[&] { files.selected(-1); }, ErrInvalidPropertyIndex},
      {[&] { files.removeItem(9); }, ErrInvalidPropertyIndex},
      {[&] { files.setListIndex(3); }, ErrInvalidPropertyValue},
      {[&] { files.setListIndex(-2); }, ErrInvalidPropertyValue},
      {[&] { files.addItem("x", 5); }, ErrInvalidPropertyValue},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    try {
      cases[i].call();
      ADD_FAILURE() << "case " << i << " accepted";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), cases[i].number) << "case " << i;
    }
  }
  // None of the refused calls changes the row count.
  EXPECT_EQ(files.listCount(), 3);
}

TEST_F(Lists, WholeListReplacesRowsAndClearsTheSelection) {
  files.setListIndex(0);
  events.clear();
  // Passing a whole table replaces every row and clears the selection, raising a single Change.
  files.setList({{"x", "1"}, {"y", "2"}});
  EXPECT_EQ(files.list(), (std::vector<std::vector<std::string>>{{"x", "1"}, {"y", "2"}}));
  EXPECT_EQ(files.listIndex(), -1);
  EXPECT_EQ(events, (std::vector<std::string>{"Change"}));
}

TEST(ComboBox, TextFindsItsRowAndARowSetsTheText) {
  FormsSetup setup;
  Form form(setup.forms, "frmCombo");
  auto& printers = form.add<ComboBox>("ComboBoxPrinter");
  for (const char* p : {"Office", "Label", "PDF"}) printers.addItem(p);
  std::vector<std::string> events;
  printers.Change.connect([&] { events.push_back("Change"); });
  printers.Click.connect([&] { events.push_back("Click"); });

  // setText with a listed text selects that row and with free text gives -1, each raising Change
  // without Click. Only setListIndex(0) adds the Click, so four events result.
  printers.setText("PDF");
  EXPECT_EQ(printers.listIndex(), 2);
  printers.setText("Elsewhere");
  EXPECT_EQ(printers.listIndex(), -1) << "free text in a drop-down combo";
  printers.setListIndex(0);
  EXPECT_EQ(printers.value(), "Office");
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "Change", "Change", "Click"}));

  // In DropDownList style, text not in the list is refused with PlatformError and the previous
  // text "Office" is kept.
  printers.setStyle(ComboStyle::DropDownList);
  EXPECT_THROW(printers.setText("Elsewhere"), PlatformError);
  EXPECT_EQ(printers.text(), "Office");
}

TEST(ComboBox, BoundColumnGivesTheValueOfTheChosenRow) {
  FormsSetup setup;
  Form form(setup.forms, "frmCombo");
  auto& units = form.add<ComboBox>("ComboBoxUnit");
  units.setColumnCount(2);
  units.setList({{"KB", "0"}, {"MB", "1"}});
  // With BoundColumn 2, setValue("1") matches the second column of the "MB" row, so text shows
  // "MB" while value reads "1".
  units.setBoundColumn(2);
  units.setValue("1");
  EXPECT_EQ(units.text(), "MB");
  EXPECT_EQ(units.value(), "1");
}

}  // namespace
}  // namespace qb::forms
