/*
 * Tests the printer utilities and the frmPrinter dialog against PrintingTest's private scheduler.
 * It covers listing printers, the process default, the tip text naming a rule's printer, and the
 * dialog's two modes. With General/ChoosePrinter set, the dialog asks for a printer and writes
 * General/Printer only when Save is clicked. Without it, the dialog edits a swap-out rule's
 * printer in the working-copy rule section and updates a frmSetupExpert form that the test loads
 * first. Every dialog run is scripted through open(), which records the rows, the preselected
 * index and whether ImageSave was visible as the dialog opened.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintingFixture.h"
#include "commands/PrinterUtilities.h"
#include "commands/frmPrinter.h"
#include "forms/Controls.h"
#include "forms/ListControls.h"
#include "settings/SwapOutRules.h"

namespace qb::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The parts of the settings dialog that the printer dialog reads and marks: the entry and the
// rule being edited, the picture over its Save button and the rule's printer button.
class SettingsDialogStandIn : public forms::Form {
 public:
  // The rule list holds the default rule's name at index 0 and the edited rule at index 1. Index 1
  // is selected, so the edited rule is the current one.
  SettingsDialogStandIn(AddinContext& ctx, const std::string& entry, const std::string& rule)
      : forms::Form(ctx.forms, "frmSetupExpert") {
    add<forms::ComboBox>("RecipientComboBox").setText(entry);
    auto& rules = add<forms::ListBox>("ReceiveSwapOutListBoxRules");
    rules.addItem(settings::DefaultRuleName("English"));
    rules.addItem(rule);
    rules.setListIndex(1);
    add<forms::Image>("ImageSave");
    add<forms::CommandButton>("ReceiveSwapOutCommandButtonPrinter");
  }
};

class PrinterChoice : public PrintingTest {
 protected:
  AddinContext& ctx() { return env->ctx(); }
  std::string rulePrinterKey() {
    // The working-copy section is used, not the committed one that RuleSection gives without a
    // RuleSet.
    return settings::RuleSection(kEntry, kRule, settings::RuleSet::WorkingCopy);
  }
  void setRulePrinter(const std::string& printer) {
    ctx().settings.set(rulePrinterKey(), "ReceiveSwapOutTextBoxPrinter", printer);
  }
  std::string rulePrinter() {
    return ctx().settings.get(rulePrinterKey(), "ReceiveSwapOutTextBoxPrinter");
  }
  // chosen starts at -2 so that a dialog that never ran is told apart from -1, an opened dialog
  // with no row preselected.
  struct Seen {
    std::vector<std::vector<std::string>> rows;
    int chosen = -2;
    bool confirmedShown = false;
  };
  // The dialog as it opened, then the steps of the test.
  forms::FormScript& open(Seen& seen) {
    // The look step captures seen by reference, so seen must live until show() returns. Each test
    // keeps it as a local across the call. The returned script lets the caller chain further
    // steps.
    return env->ui.answerForm("frmPrinter").run("look", [&seen](forms::Form& form) {
      auto& list = form.get<forms::ListBox>("ListBoxPrinter");
      seen.rows = list.list();
      seen.chosen = list.listIndex();
      seen.confirmedShown = form.control("ImageSave").visible();
    });
  }
  static std::vector<std::string> names(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> out;
    // Keeps only column 0 of each row; at() throws on a row without columns.
    for (const auto& row : rows) out.push_back(row.at(0));
    return out;
  }

  // Every rule section lookup and every frmPrinter call for a rule uses this entry and rule.
  static constexpr const char* kEntry = "@example.org";
  static constexpr const char* kRule = "Rechnungen";
};

TEST_F(PrinterChoice, TheUtilitiesReadThePrintSystemAndKeepTheChoiceInTheProcess) {
  std::vector<std::string> list;
  // The count is returned and list is filled. The scheduler may report its queues in any order,
  // which is why GetPrinters is checked against list's own order.
  EXPECT_EQ(GetPrinterList(ctx(), list), 2);
  EXPECT_THAT(list, UnorderedElementsAre("Buero", "Farbe_2OG"));
  EXPECT_EQ(GetPrinters(ctx()), list[0] + ";" + list[1]);
  EXPECT_EQ(GetDefaultPrinter(ctx()), "Buero");
  // SetPrinter changes only the add-in's process default. An unknown name leaves the earlier
  // choice, and the scheduler's default never changes.
  SetPrinter(ctx(), "Farbe_2OG");
  EXPECT_EQ(GetDefaultPrinter(ctx()), "Farbe_2OG");
  SetPrinter(ctx(), "Abgebaut");
  EXPECT_EQ(GetDefaultPrinter(ctx()), "Farbe_2OG") << "an unknown printer changes nothing";
  EXPECT_EQ(desktop::CupsPrinters(cupsd->socketPath()).defaultPrinter(), "Buero");

  // With default options no print server is configured, so the count is 0 and both strings are
  // empty.
  AddinEnvironment offline;  // no print system reachable
  offline.attach();
  EXPECT_EQ(GetPrinterList(offline.ctx(), list), 0);
  EXPECT_EQ(GetPrinters(offline.ctx()), "");
  EXPECT_EQ(GetDefaultPrinter(offline.ctx()), "");
}

TEST_F(PrinterChoice, TheRulesPrinterTipInBothLanguages) {
  struct Case {
    const char* language;
    const char* printer;
    const char* tip;
  } cases[] = {
      {"English", "Farbe_2OG", "Print attachments on: Farbe_2OG"},
      {"German", "Farbe_2OG", "Anlagen drucken auf: Farbe_2OG"},
      {"English", "", "Print attachments on: Buero"},
      {"German", "", "Anlagen drucken auf: Buero"},
      {"German", "--- Benutzer fragen ---", "Anlagen drucken auf: --- Benutzer fragen ---"},
  };
  // An empty rule printer falls back to the default Buero in the tip. The ask-user entry is shown
  // verbatim.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " '" + c.printer + "'");
    ctx().state.language = c.language;
    setRulePrinter(c.printer);
    EXPECT_EQ(GetPrinterInfo(ctx(), kEntry, kRule), c.tip);
  }
  // The committed rule is not what the editor shows.
  ctx().settings.set(settings::RuleSection(kEntry, kRule), "ReceiveSwapOutTextBoxPrinter", "X");
  EXPECT_EQ(GetPrinterInfo(ctx(), kEntry, kRule), "Anlagen drucken auf: --- Benutzer fragen ---");
}

TEST_F(PrinterChoice, AskModeStoresOnlyAConfirmedPrinter) {
  ctx().settings.setBool("General", "ChoosePrinter", true);
  ctx().settings.set("General", "Printer", "Farbe_2OG");  // left from an earlier question
  Seen seen;
  // Choosing a row and then closing the box, with no Save, stores nothing. The Printer value left
  // from before is cleared, and it is not preselected either (chosen is -1).
  open(seen).choose("ListBoxPrinter", "Farbe_2OG").closeBox();
  frmPrinter(ctx()).show();
  EXPECT_THAT(names(seen.rows), UnorderedElementsAre("Buero", "Farbe_2OG"));
  EXPECT_EQ(seen.chosen, -1);
  EXPECT_EQ(ctx().settings.get("General", "Printer"), "") << "closed without confirming";

  bool hiddenByChoice = true, shownBySave = false;
  // Choosing a row hides ImageSave until Save shows it again.
  open(seen)
      .choose("ListBoxPrinter", "Farbe_2OG")
      .run("pending", [&](forms::Form& f) { hiddenByChoice = !f.control("ImageSave").visible(); })
      .click("CommandButtonSave")
      .run("confirmed", [&](forms::Form& f) { shownBySave = f.control("ImageSave").visible(); })
      .click("CommandButtonExit");
  frmPrinter(ctx()).show();
  env->ui.verify();
  // seen was overwritten by the second opening, so this checks that ImageSave was visible when
  // that dialog opened.
  EXPECT_TRUE(seen.confirmedShown);
  EXPECT_TRUE(hiddenByChoice);
  EXPECT_TRUE(shownBySave);
  EXPECT_EQ(ctx().settings.get("General", "Printer"), "Farbe_2OG");
  // Once the dialog closes, no frmPrinter key remains in the settings.
  EXPECT_EQ(ctx().settings.get("General", "frmPrinter"), "");
}

TEST_F(PrinterChoice, RuleModeEditsTheWorkingCopyAndMarksTheSettingsDialog) {
  ctx().settings.setBool("General", "ChoosePrinter", false);
  SettingsDialogStandIn settingsDialog(ctx(), kEntry, kRule);
  // The settings form must be loaded before the dialog runs, because the dialog marks its
  // controls.
  ASSERT_TRUE(settingsDialog.load());

  struct Case {
    const char* printer;
    const char* preselected;  // "" none
  } cases[] = {{"Farbe_2OG", "Farbe_2OG"}, {"", "Buero"}, {"Abgebaut", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    setRulePrinter(c.printer);
    Seen seen;
    open(seen).click("CommandButtonExit");
    frmPrinter(ctx()).show();
    ASSERT_FALSE(seen.rows.empty());
    // Row 0 is always the ask-user entry, in the current language.
    EXPECT_EQ(seen.rows[0][0], "--- Ask user ---");
    // A negative index becomes "" so that it can be compared with a case that expects no
    // preselection.
    EXPECT_EQ(seen.chosen < 0 ? "" : seen.rows[seen.chosen][0], c.preselected);
  }

  ctx().state.language = "German";
  Seen seen;
  // Choosing row 0 and saving stores the ask-user text of the current language as the rule's
  // printer.
  open(seen).choose("ListBoxPrinter", 0).click("CommandButtonSave").click("CommandButtonExit");
  frmPrinter(ctx(), kEntry, kRule).show();
  env->ui.verify();
  EXPECT_EQ(seen.rows[0][0], "--- Benutzer fragen ---");
  EXPECT_EQ(rulePrinter(), "--- Benutzer fragen ---");
  // Only the working copy changes here; the committed rule is left alone.
  EXPECT_EQ(
      ctx().settings.get(settings::RuleSection(kEntry, kRule), "ReceiveSwapOutTextBoxPrinter"), "")
      << "the committed rule waits for the settings dialog's Save";
  // Saving in the dialog hides the settings form's ImageSave and rewrites its printer button tip
  // from the working copy.
  EXPECT_FALSE(settingsDialog.control("ImageSave").visible());
  EXPECT_EQ(settingsDialog.control("ReceiveSwapOutCommandButtonPrinter").controlTipText(),
            "Anlagen drucken auf: --- Benutzer fragen ---");
  // Unloads the settings form that was loaded before the cases.
  settingsDialog.unload();
}

}  // namespace
}  // namespace qb::test
