/*
 * Tests the filing-scheme editor frmPathSettings, opened from a rule's folder button or, in e-mail
 * mode, directly. `openForRule` stores one base folder in the shared save-folder list, loads the
 * default entry's rules on a small form and clicks the choose button. The editor is then found by
 * name among the context's forms. On exit, changes go to the rule's working copy, and the
 * committed rule only follows after CopyRules. The preview shown in the editor is checked against
 * the file the swap-out run actually writes.
 */
#include "dialogs/frmPathSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/SwapOutRulesEditor.h"
#include "engine/SwapOutFixture.h"
#include "forms/MultiPage.h"
#include "forms/UserActions.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using forms::user::choose;
using forms::user::click;
using forms::user::type;
using Names = std::vector<std::string>;

class RulesForm : public forms::Form {
 public:
  RulesForm(AddinContext& ctx, const std::string& entry) : Form(ctx.forms, "frmRulesTest") {
    setFlagName("");
    auto& pages = add<forms::MultiPage>("ReceiveMultiPage");
    pages.addPage("PageSaveToDisk", "Save to disk");
    add<forms::ComboBox>("RecipientComboBox").setText(entry);
    add<forms::Image>("ImageSave");
    AddSwapOutRuleControls(ctx, *this, "PageSaveToDisk", 6, 6);
  }
};

class PathSettingsTest : public SwapOutFixture {
 protected:
  // The rule dialog on the default entry, its default rule selected, and the editor opened from
  // the rule's filing button with `base` as the only base folder.
  frmPathSettings& openForRule(const fs::path& base) {
    ctx->settings.set("Settings", "ReceiveSwapOutComboBoxSaveFolderList", base.string() + "/");
    rules = std::make_unique<RulesForm>(*ctx, defaultEntry());
    ReceiveSwapOutRulesLoad(*ctx, *rules, defaultEntry());
    rules->show(forms::ShowMode::Modeless);
    EXPECT_TRUE(click(*rules, "ReceiveSwapOutCommandButtonSaveFolderChoose"));
    return editor();
  }
  frmPathSettings& editor() {
    // The form is looked up by name. The reference cast throws std::bad_cast if that form is not a
    // frmPathSettings.
    return dynamic_cast<frmPathSettings&>(*ctx->forms.find("frmPathSettings"));
  }
  std::string preview() { return editor().get<forms::TextBox>("TextBoxPreview").text(); }
  const forms::Control& warning() { return editor().control("LabelWarning"); }

  std::unique_ptr<RulesForm> rules;
};

// The mail selected in the explorer supplies the preview's values, such as subject, date and
// sender. After the levels, the prefix and CheckBoxRootPath are set, the preview holds the full
// target path.
TEST_F(PathSettingsTest, TheExampleIsWhereTheRunThenFilesTheSelectedMail) {
  Ref<ol::MailItem> mail = deliver(receivedMail(
      "Order 77", {{.name = "Billing.pdf", .bytes = "%PDF-1.4 bill", .type = "application/pdf"}}));
  Ref<ol::Explorer> explorer = env->openExplorer();
  std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select({mail});

  frmPathSettings& path = openForRule(files);
  EXPECT_EQ(path.caption(), "Set up filing for: " + defaultEntry() + " - Default Rule");
  EXPECT_EQ(path.get<forms::ComboBox>("ComboBox1").text(), "Profile Name") << "the rule default";
  ASSERT_TRUE(choose(path, "ComboBox1", "Subject"));
  ASSERT_TRUE(choose(path, "ComboBox2", "Date (e-mail)"));
  ASSERT_TRUE(choose(path, "ComboBox7", "Sendername"));
  ASSERT_TRUE(type(path, "TextBoxFilenamePrefix", "In "));
  ASSERT_TRUE(click(path, "CheckBoxRootPath"));
  const std::string example = preview();
  // The subject and date levels come first in the path, followed by the file name starting with
  // the prefix.
  EXPECT_NE(example.find("Order 77/2009-03-09/In "), std::string::npos) << example;
  EXPECT_TRUE(rules->control("ImageSave").visible() == false) << "the dialog has changes";
  ASSERT_TRUE(click(path, "CommandButtonExit"));
  EXPECT_EQ(ctx->settings.get(settings::RuleSection(defaultEntry(), "Default Rule",
                                                    settings::RuleSet::WorkingCopy),
                              "ComboBox1"),
            "Subject");
  EXPECT_EQ(ctx->settings.get(settings::RuleSection(defaultEntry(), "Default Rule"), "ComboBox1"),
            "")
      << "the committed rule waits for the dialog's save";

  CopyRules(*ctx, defaultEntry(), "ToOriginal");
  swapOut(mail);
  // The run writes exactly the path the preview showed, and that file is the only one filed.
  ASSERT_TRUE(fs::exists(example)) << example;
  EXPECT_EQ(filed(), Names{fs::path(example).filename().string()});
}

// An element chosen on one level disappears from the later levels. Setting level 2 back to index 0
// clears and disables levels 3 to 6.
TEST_F(PathSettingsTest, LevelsChainInputIsCheckedAndLongPathsWarn) {
  frmPathSettings& path = openForRule(files);
  auto& level2 = path.get<forms::ComboBox>("ComboBox2");
  ASSERT_TRUE(choose(path, "ComboBox1", "Subject"));
  EXPECT_EQ(level2.findText("Subject"), -1) << "each element is chosen once";
  ASSERT_TRUE(choose(path, "ComboBox2", "Sendername"));
  ASSERT_TRUE(choose(path, "ComboBox3", "Date (e-mail)"));
  ASSERT_TRUE(choose(path, "ComboBox2", 0));
  for (const char* later : {"ComboBox3", "ComboBox4", "ComboBox5", "ComboBox6"}) {
    EXPECT_EQ(path.get<forms::ComboBox>(later).text(), "") << later;
    EXPECT_FALSE(path.control(later).enabled()) << later;
  }

  // Characters that are invalid in file names are dropped from the prefix and the warning says
  // why. Non-digits are dropped from the start number.
  ASSERT_TRUE(type(path, "TextBoxFilenamePrefix", "a:b"));
  EXPECT_EQ(path.get<forms::TextBox>("TextBoxFilenamePrefix").text(), "ab");
  EXPECT_EQ(warning().caption(), "The characters ?/\\:<>|* are not valid for filenames.");
  ASSERT_TRUE(type(path, "TextBoxStart", "12x"));
  EXPECT_EQ(path.get<forms::TextBox>("TextBoxStart").text(), "12");
  EXPECT_EQ(warning().caption(), "Please enter only whole numbers.");

  // A base folder of 200 characters leaves no room: the complete path warns.
  const fs::path deep = dir / std::string(200 - dir.string().size(), 'd');
  fs::create_directories(deep);
  env->ui.answerFolderDialog(deep.string());
  ASSERT_TRUE(click(path, "ReceiveSwapOutCommandButtonSaveFolderChoose"));
  // The folder chosen in the editor is added to the base list after the existing base folder,
  // giving two entries with the deep folder at index 1.
  EXPECT_EQ(path.get<forms::ComboBox>("ReceiveSwapOutComboBoxSaveFolder").listCount(), 2);
  ASSERT_TRUE(choose(path, "ReceiveSwapOutComboBoxSaveFolder", 1));
  ASSERT_TRUE(click(path, "CheckBoxRootPath"));
  EXPECT_GT(preview().size(), 200u);
  EXPECT_TRUE(warning().visible());
  EXPECT_EQ(warning().caption(), "May be the path could be longer than 255 characters (=maximum).");
  // Going back to the short base folder at index 0 hides the warning again.
  ASSERT_TRUE(choose(path, "ReceiveSwapOutComboBoxSaveFolder", 0));
  EXPECT_FALSE(warning().visible());

  // An empty start number is saved as "1". ComboBox2 is saved empty because it was cleared above.
  // The rules form still shows the original base folder, not the one chosen in the editor.
  ASSERT_TRUE(type(path, "TextBoxStart", ""));
  ASSERT_TRUE(click(path, "CommandButtonExit"));
  const std::string section =
      settings::RuleSection(defaultEntry(), "Default Rule", settings::RuleSet::WorkingCopy);
  EXPECT_EQ(ctx->settings.get(section, "TextBoxStart"), "1");
  EXPECT_EQ(ctx->settings.get(section, "ComboBox2"), "");
  EXPECT_EQ(rules->get<forms::TextBox>("ReceiveSwapOutTextBoxSaveFolder").text(),
            files.string() + "/");
  env->ui.verify();
}

// In e-mail mode the caption changes and page 4 is hidden. Settings go to the "SaveEmails"
// section, and "|" is dropped from the separator, leaving "x".
TEST_F(PathSettingsTest, EmailModeEditsTheSchemeOfSavedMails) {
  ctx->settings.set("Settings", "ReceiveSwapOutComboBoxSaveFolderList", files.string() + "/");
  ShowPathSettingsForm(*ctx, true);
  frmPathSettings& path = editor();
  EXPECT_EQ(path.caption(), "Save Emails ");
  EXPECT_FALSE(path.get<forms::MultiPage>("MultiPage1").page(4).visible) << "no Options page";
  ASSERT_TRUE(forms::user::selectPage(path, "MultiPage1", 2));
  ASSERT_TRUE(choose(path, "ComboBox7", "Subject"));
  ASSERT_TRUE(type(path, "TextBoxSeperator", "|x"));
  EXPECT_EQ(preview(), "Your billing no. 239884xBilling.msg");
  ASSERT_TRUE(click(path, "CommandButtonExit"));
  EXPECT_EQ(ctx->settings.get("SaveEmails", "ComboBox7"), "Subject");
  EXPECT_EQ(ctx->settings.get("SaveEmails", "TextBoxSeperator"), "x");
  // After exit, the preview section holds no keys.
  EXPECT_TRUE(ctx->settings.all(kPathSettingsPreviewSection).empty());
  env->ui.verify();
}

}  // namespace
}  // namespace qb::test
