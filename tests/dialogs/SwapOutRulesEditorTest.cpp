/*
 * Tests the swap-out rule controls on a small form: adding, copying, deleting and reordering rules
 * and editing their fields. Every edit goes to the working-copy rule set. The committed set, which
 * a swap-out run reads, only changes when CopyRules is called with "ToOriginal". `open` loads the
 * rules and fills the controls while state.loading is set, then shows the form modeless so user
 * actions can be simulated. The helpers read the list box rows, the rule names of either set, a
 * working-copy setting and the unsaved state, which shows as a hidden ImageSave.
 */
#include "dialogs/SwapOutRulesEditor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/frmPathSettings.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"
#include "forms/MultiPage.h"
#include "forms/UserActions.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using forms::user::choose;
using forms::user::click;
using forms::user::type;

// The smallest dialog the rule controls live in: a page, the entry shown and the image that
// tells whether something is unsaved.
class RulesForm : public forms::Form {
 public:
  RulesForm(AddinContext& ctx, const std::string& entry) : Form(ctx.forms, "frmRulesTest") {
    setFlagName("");
    setGeometry({0, 0, 360, 200});
    auto& pages = add<forms::MultiPage>("ReceiveMultiPage");
    pages.setGeometry({0, 0, 350, 190});
    pages.addPage("PageSaveToDisk", "Save to disk");
    add<forms::ComboBox>("RecipientComboBox").setText(entry);
    add<forms::Image>("ImageSave");
    AddSwapOutRuleControls(ctx, *this, "PageSaveToDisk", 6, 6);
  }
};

class SwapOutRulesEditorTest : public SwapOutFixture {
 protected:
  // Loading and filling the controls fire their change handlers. With loading set, these neither
  // write the working copy nor mark the dialog unsaved, as the last test shows for a pattern edit.
  void open() {
    form = std::make_unique<RulesForm>(*ctx, defaultEntry());
    ctx->state.loading = true;
    ReceiveSwapOutRulesLoad(*ctx, *form, defaultEntry());
    SetSwapOutRuleControls(*ctx, *form);
    ctx->state.loading = false;
    form->show(forms::ShowMode::Modeless);
  }
  forms::ListBox& list() { return form->get<forms::ListBox>("ReceiveSwapOutListBoxRules"); }
  std::vector<std::string> shown() {
    std::vector<std::string> names;
    for (int row = 0; row < list().listCount(); ++row) names.push_back(list().list(row));
    return names;
  }
  std::vector<std::string> rules(settings::RuleSet set) {
    return settings::RuleNames(ctx->settings, defaultEntry(), set);
  }
  // Unsaved changes hide ImageSave, so a visible image means nothing is pending.
  bool unsaved() { return !form->control("ImageSave").visible(); }
  std::string working(const std::string& rule, const std::string& key) {
    return ctx->settings.get(
        settings::RuleSection(defaultEntry(), rule, settings::RuleSet::WorkingCopy), key);
  }

  std::unique_ptr<RulesForm> form;
};

using Names = std::vector<std::string>;
constexpr auto Working = settings::RuleSet::WorkingCopy;
constexpr auto Committed = settings::RuleSet::Committed;

TEST_F(SwapOutRulesEditorTest, RulesAreEditedOnTheWorkingCopyAndTheRunFollowsTheSavedOrder) {
  const fs::path invoices = dir / "Invoices";
  fs::create_directories(invoices);
  open();
  EXPECT_EQ(shown(), Names{"Default Rule"});
  EXPECT_FALSE(unsaved());

  // The answer has spaces around it, but the rule is stored trimmed. It is put first in the list,
  // selected, and starts with pattern "*.*".
  env->ui.answerInputBox("  Invoices ", "Please enter a name for the new rule:");
  ASSERT_TRUE(click(*form, "ReceiveSwapOutCommandButtonRulesAdd"));
  EXPECT_EQ(shown(), (Names{"Invoices", "Default Rule"})) << "a new rule is tried first";
  EXPECT_EQ(list().listIndex(), 0);
  EXPECT_TRUE(unsaved());
  EXPECT_EQ(working("Invoices", "ReceiveSwapOutTextBoxFileNamePattern"), "*.*");
  ASSERT_TRUE(type(*form, "ReceiveSwapOutTextBoxFileNamePattern", "*.pdf"));
  ASSERT_TRUE(type(*form, "ReceiveSwapOutTextBoxSaveFolder", invoices.string() + "/"));

  // An existing name is refused, in any letter case (the settings store does not tell
  // "invoices" from "Invoices", so deleting one would delete the other); OK asks again with the
  // name proposed, and a copy takes over the selected rule's settings.
  env->ui.answerInputBox("invoices");
  env->ui.answerMsgBox(forms::vbOK, "A rule with the name \"invoices\" already exists.");
  env->ui.answerInputBox("Invoices 2");
  // The transcript runs input box, message, input box, so size()-3 is the first prompt, proposing
  // "Copy of Invoices". "invoices" clashes with "Invoices" regardless of case. After OK, the
  // prompt comes back with the refused name as its default, and "Invoices 2" is accepted.
  ASSERT_TRUE(click(*form, "ReceiveSwapOutCommandButtonRulesCopy"));
  const auto& transcript = env->ui.transcript();
  EXPECT_EQ(transcript[transcript.size() - 3].defaultText, "Copy of Invoices");
  EXPECT_EQ(transcript.back().defaultText, "invoices");
  EXPECT_EQ(shown(), (Names{"Invoices 2", "Invoices", "Default Rule"}));
  EXPECT_EQ(working("Invoices 2", "ReceiveSwapOutTextBoxFileNamePattern"), "*.pdf") << "a copy";
  // Delete removes the selected rule, which is the copy just added, together with its working-copy
  // section.
  ASSERT_TRUE(click(*form, "ReceiveSwapOutCommandButtonRulesDelete"));
  EXPECT_EQ(shown(), (Names{"Invoices", "Default Rule"}));
  EXPECT_FALSE(ctx->settings.find(settings::RuleSection(defaultEntry(), "Invoices 2", Working),
                                  "ReceiveSwapOutComboBoxAction"));

  // Moving: down and back up; up on the first rule changes nothing.
  ASSERT_TRUE(choose(*form, "ReceiveSwapOutListBoxRules", 0));
  // Down moves Invoices from row 0 to row 1 and keeps it selected. The first Up moves it back, and
  // the second Up on row 0 changes nothing.
  ASSERT_TRUE(forms::user::spinDown(*form, "ReceiveSwapOutSpinButtonRules"));
  EXPECT_EQ(rules(Working), (Names{"Default Rule", "Invoices"}));
  EXPECT_EQ(list().text(), "Invoices");
  ASSERT_TRUE(forms::user::spinUp(*form, "ReceiveSwapOutSpinButtonRules"));
  ASSERT_TRUE(forms::user::spinUp(*form, "ReceiveSwapOutSpinButtonRules"));
  EXPECT_EQ(rules(Working), (Names{"Invoices", "Default Rule"}));
  EXPECT_EQ(form->get<forms::TextBox>("ReceiveSwapOutTextBoxFileNamePattern").text(), "*.pdf")
      << "the moved rule is shown again";

  // Nothing reaches the rules that processing reads before the dialog saves.
  EXPECT_EQ(rules(Committed), Names{"Default Rule"});
  // The run reads the committed set, which still holds only Default Rule. early.pdf therefore goes
  // to the default place, and the Invoices folder stays empty.
  Ref<ol::MailItem> before = deliver(receivedMail(
      "Before", {{.name = "early.pdf", .bytes = "%PDF-1.4 early", .type = "application/pdf"}}));
  swapOut(before);
  EXPECT_EQ(filed(), Names{"early.pdf"});
  EXPECT_TRUE(fs::is_empty(invoices));

  // After the commit, bill.pdf matches Invoices' "*.pdf" and goes to its folder. notes.txt matches
  // no earlier rule and falls through to Default Rule.
  CopyRules(*ctx, defaultEntry(), "ToOriginal");
  EXPECT_EQ(rules(Committed), (Names{"Invoices", "Default Rule"}));
  Ref<ol::MailItem> mail = deliver(receivedMail(
      "Files", {{.name = "bill.pdf", .bytes = "%PDF-1.4 bill", .type = "application/pdf"},
                {.name = "notes.txt", .bytes = "notes", .type = "text/plain"}}));
  swapOut(mail);
  EXPECT_EQ(filed(invoices), Names{"bill.pdf"});
  EXPECT_EQ(filed(), (Names{"early.pdf", "notes.txt"}));
  env->ui.verify();
}

// Delete is disabled while Default Rule alone is selected. With the key state set by
// keys.set(false, true), Delete asks to remove ALL rules: No keeps the list, and Yes leaves only
// Default Rule with nothing selected (index -1).
TEST_F(SwapOutRulesEditorTest, DeleteAllLeavesTheDefaultRuleWithItsDefaults) {
  setRules(defaultEntry(), {{"Pictures", "*.jpg", 3},
                            {"Default Rule", "*.doc", 1, {{"TextBoxFilenamePrefix", "x"}}}});
  open();
  EXPECT_EQ(shown(), (Names{"Pictures", "Default Rule"}));
  ASSERT_TRUE(choose(*form, "ReceiveSwapOutListBoxRules", 1));
  EXPECT_FALSE(form->control("ReceiveSwapOutCommandButtonRulesDelete").enabled())
      << "the default rule cannot be deleted alone";

  ASSERT_TRUE(choose(*form, "ReceiveSwapOutListBoxRules", 0));
  env->keys.set(false, true);
  env->ui.answerMsgBox(forms::vbNo, "Are you sure to delete ALL rules?");
  ASSERT_TRUE(click(*form, "ReceiveSwapOutCommandButtonRulesDelete"));
  EXPECT_EQ(shown(), (Names{"Pictures", "Default Rule"})) << "No keeps every rule";
  env->ui.answerMsgBox(forms::vbYes, "Are you sure to delete ALL rules?");
  ASSERT_TRUE(click(*form, "ReceiveSwapOutCommandButtonRulesDelete"));
  env->keys.set(false, false);
  EXPECT_EQ(shown(), Names{"Default Rule"});
  EXPECT_EQ(list().listIndex(), -1);
  EXPECT_EQ(rules(Working), Names{"Default Rule"});
  // The remaining rule is reset: pattern "*.*", action "0", and extra keys such as
  // TextBoxFilenamePrefix are removed. The committed set still holds both rules.
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutTextBoxFileNamePattern"), "*.*");
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutComboBoxAction"), "0");
  EXPECT_FALSE(ctx->settings.find(settings::RuleSection(defaultEntry(), "Default Rule", Working),
                                  "TextBoxFilenamePrefix"))
      << "the filing scheme starts again from its defaults";
  EXPECT_FALSE(ctx->settings.find(settings::RuleSection(defaultEntry(), "Pictures", Working),
                                  "ReceiveSwapOutComboBoxAction"));
  EXPECT_EQ(rules(Committed), (Names{"Pictures", "Default Rule"}));
}

// ":" in a pattern brings a message and is replaced by "_", while the wildcards "?" and "*" are
// kept. A save folder that fails the write test is not stored. The message only comes when focus
// leaves the box, and the box then shows the stored folder again.
TEST_F(SwapOutRulesEditorTest, BadPatternsAndFoldersAreRefusedAndActionsDecideTheSaveFolder) {
  open();
  ASSERT_TRUE(choose(*form, "ReceiveSwapOutListBoxRules", 0));
  auto& pattern = form->get<forms::TextBox>("ReceiveSwapOutTextBoxFileNamePattern");
  env->ui.answerMsgBox(forms::vbOK, "are not valid in a filename pattern");
  ASSERT_TRUE(type(*form, "ReceiveSwapOutTextBoxFileNamePattern", "in:box.pdf"));
  EXPECT_EQ(pattern.text(), "in_box.pdf");
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutTextBoxFileNamePattern"), "in_box.pdf");
  ASSERT_TRUE(type(*form, "ReceiveSwapOutTextBoxFileNamePattern", "invoice?*.pdf"));
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutTextBoxFileNamePattern"), "invoice?*.pdf");

  // A folder that does not take the write test is never stored; leaving the box says why
  // and shows the stored folder again.
  const std::string stored = working("Default Rule", "ReceiveSwapOutTextBoxSaveFolder");
  ASSERT_TRUE(type(*form, "ReceiveSwapOutTextBoxSaveFolder", "/proc/"));
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutTextBoxSaveFolder"), stored);
  env->ui.answerMsgBox(forms::vbOK, "You have no write permission");
  ASSERT_TRUE(form->moveFocus(form->control("ReceiveSwapOutTextBoxFileNamePattern")));
  EXPECT_EQ(form->get<forms::TextBox>("ReceiveSwapOutTextBoxSaveFolder").text(), stored);

  // Print unticks and stores the save-folder switch and shows the printer button.
  ASSERT_TRUE(choose(*form, "ReceiveSwapOutComboBoxAction", 1));
  // Choosing this action unticks the save-folder box and disables it, and the unticked value is
  // written to the working copy.
  EXPECT_FALSE(form->get<forms::CheckBox>("ReceiveSwapOutCheckBoxSaveFolder").value());
  EXPECT_FALSE(form->control("ReceiveSwapOutCheckBoxSaveFolder").enabled());
  EXPECT_TRUE(form->control("ReceiveSwapOutCommandButtonPrinter").visible());
  EXPECT_EQ(form->control("ReceiveSwapOutComboBoxAction").width(), 72);
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutComboBoxAction"), "1");
  EXPECT_FALSE(ctx->settings.getBool(settings::RuleSection(defaultEntry(), "Default Rule", Working),
                                     "ReceiveSwapOutCheckBoxSaveFolder"));
  // Copy files into the folder as Save does: the folder is offered again.
  ASSERT_TRUE(choose(*form, "ReceiveSwapOutComboBoxAction", 5));
  EXPECT_TRUE(form->control("ReceiveSwapOutCheckBoxSaveFolder").enabled());
  // Enabling the box again does not tick it back; the value stays false.
  EXPECT_FALSE(form->get<forms::CheckBox>("ReceiveSwapOutCheckBoxSaveFolder").value());
  EXPECT_FALSE(form->control("ReceiveSwapOutCommandButtonPrinter").visible());
  EXPECT_EQ(form->control("ReceiveSwapOutComboBoxAction").width(), 93);

  // While the dialog loads nothing is written.
  ctx->state.loading = true;
  // The loading flag is set, so this edit leaves the stored pattern at "invoice?*.pdf".
  pattern.setText("*.loading");
  ctx->state.loading = false;
  EXPECT_EQ(working("Default Rule", "ReceiveSwapOutTextBoxFileNamePattern"), "invoice?*.pdf");
  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
