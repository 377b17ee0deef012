/*
 * Checks the functions around the host's private attachment folder and the add-in's own temporary
 * folder. They cover the registry key chosen by host version and emptying by file age, with its
 * questions and progress window. They also cover unlocking blocked file types, the warning
 * switches, opening and moving the folder through its dialog, and emptying when the last main
 * window closes. The folder counts as recorded when OutlookSecureTempFolder under the host's
 * security key holds a path with a trailing separator. ClosingTheMainWindow connects the add-in
 * and opens a main window, so the close goes through the add-in's window hook.
 */
#include "maintenance/TempFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "forms/Controls.h"
#include "forms/MessageBox.h"
#include "forms/UserActions.h"
#include "host/clsKeeper.h"
#include "maintenance/frmMoveOLKFolder.h"
#include "support/AddinEnvironment.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The security key for host version 14.0, the version both fixtures set.
constexpr const char* kSecurityKey = "Software\\Microsoft\\Office\\14.0\\Outlook\\Security";

class TempFolders : public ::testing::Test {
 protected:
  void SetUp() override { env.attach(); }

  // Outlook's temporary folder as the host recorded it when it first opened an attachment.
  fs::path useSecureFolder() {
    fs::path folder = env.dir / "OLK1234";
    fs::create_directories(folder);
    env.registry.setValue(RegRoot::CurrentUser, kSecurityKey, "OutlookSecureTempFolder",
                          RegValue::fromText(folder.string() + "/"));
    return folder;
  }
  // Emptying judges age by last write time, so moving it back makes a file look that much older.
  static void ageFile(const fs::path& file, std::chrono::hours age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
  }
  // Returns "<missing>" for an absent value, so an empty text can be told apart from no value.
  std::string text(const std::string& value) {
    auto v = env.registry.getValue(RegRoot::CurrentUser, kSecurityKey, value);
    return v ? v->text : "<missing>";
  }

  static EnvironmentOptions hostVersion14() {
    EnvironmentOptions options;
    options.version = "14.0";
    return options;
  }
  AddinEnvironment env{hostVersion14()};
};

TEST(SecureRegistryKey, FollowsTheHostVersion) {
  struct Case {
    const char* version;
    const char* key;
  } cases[] = {
      {"9.0", "Software\\Microsoft\\Office\\9.0\\Outlook\\Security"},
      {"10.0", "Software\\Microsoft\\Office\\10.0\\Outlook\\Security"},
      {"11.0", "Software\\Microsoft\\Office\\11.0\\Outlook\\Security"},
      {"12.0", "Software\\Microsoft\\Office\\12.0\\Outlook\\Security"},
      {"14.0", "Software\\Microsoft\\Office\\14.0\\Outlook\\Security"},
      {"16.0", "Software\\Microsoft\\Office\\%.0\\Outlook\\Security"},
  };
  // Each case needs its own environment, since the host version is fixed when the environment is
  // built.
  for (const Case& c : cases) {
    EnvironmentOptions options;
    options.version = c.version;
    AddinEnvironment env(options);
    env.attach();
    EXPECT_EQ(GetSecureRegistryKey(env.ctx()), c.key) << c.version;
  }
}

TEST_F(TempFolders, EmptyingKeepsFilesYoungerThanTheAgeLimit) {
  fs::path folder = useSecureFolder();
  writeFile(folder / "old.pdf", "old");
  writeFile(folder / "young.pdf", "young");
  writeFile(folder / ".hidden", "hidden");
  // 14 days plus 1 hour is removed and 13 days is kept, so the default limit lies between them. A
  // file named with a leading dot is kept even at 100 days.
  ageFile(folder / "old.pdf", 14 * 24h + 1h);
  ageFile(folder / "young.pdf", 13 * 24h);
  ageFile(folder / ".hidden", 100 * 24h);

  env.ui.answerMsgBox(forms::vbYes, "Do you want to empty the folder for temporar attachments");
  env.ui.answerMsgBox(forms::vbOK, "Attachments were deleted.");
  // Mode 0 asks with Yes/No buttons, then reports the deletion, and returns false.
  EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), 0));
  EXPECT_FALSE(fs::exists(folder / "old.pdf"));
  EXPECT_TRUE(fs::exists(folder / "young.pdf"));
  EXPECT_TRUE(fs::exists(folder / ".hidden"));
  EXPECT_EQ(env.ui.transcript().front().buttons, "YesNo");
  env.ui.verify();
}

TEST_F(TempFolders, NothingOldEnoughIsReportedOnlyWhenAsked) {
  fs::path folder = useSecureFolder();
  writeFile(folder / "young.pdf", "young");
  // Mode 0 reports that nothing was old enough; mode -1 stays silent.
  env.ui.answerMsgBox(forms::vbOK, "No files found which match the settings.");
  EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), 0));
  EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), -1));  // silent
  env.ui.verify();
  EXPECT_TRUE(fs::exists(folder / "young.pdf"));

  // Without a folder recorded by the host nothing is deleted and nothing asked.
  env.registry.deleteValue(RegRoot::CurrentUser, kSecurityKey, "OutlookSecureTempFolder");
  EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), 0));
  EXPECT_TRUE(env.ui.pending() == 0 && env.ui.transcript().size() == 1);
}

TEST_F(TempFolders, ClosingOffersCancelAndWithoutAgeLimitTakesEverything) {
  fs::path folder = useSecureFolder();
  writeFile(folder / "new.docx", "x");
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyDays", false);
  // Mode -1 is the one used when the main window closes. It asks with Yes/No/Cancel, and Cancel
  // returns true while keeping the file.
  env.ui.answerMsgBox(forms::vbCancel);
  EXPECT_TRUE(ExtrasAttachmentsFolderEmpty(env.ctx(), -1));
  EXPECT_EQ(env.ui.transcript().back().buttons, "YesNoCancel");
  EXPECT_TRUE(fs::exists(folder / "new.docx"));

  // No also keeps the file but returns false.
  env.ui.answerMsgBox(forms::vbNo);
  EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), -1));
  EXPECT_TRUE(fs::exists(folder / "new.docx"));

  // With confirmation off nothing is asked, and with the age limit off even a brand-new file goes.
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyConfirm", false);
  EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), -1));
  EXPECT_FALSE(fs::exists(folder / "new.docx"));
  env.ui.verify();
}

TEST_F(TempFolders, ProgressWindowAboveTwentyOneFiles) {
  fs::path folder = useSecureFolder();
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyDays", false);
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyConfirm", false);
  auto progressShown = [&] {
    for (const forms::Shown& shown : env.ui.transcript())
      if (shown.kind == forms::Shown::Kind::Form && shown.text == "Deleting... ") return true;
    return false;
  };
  // Twenty-one files show no progress window and twenty-two do. The first round empties the
  // folder, so the second writes all 22 again.
  for (int files : {21, 22}) {
    for (int i = 0; i < files; ++i) writeFile(folder / ("f" + std::to_string(i)), "x");
    env.ui.answerMsgBox(forms::vbOK, "Attachments were deleted.");
    EXPECT_FALSE(ExtrasAttachmentsFolderEmpty(env.ctx(), 0));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(progressShown(), files == 22) << files;
  }
  // An empty frmProgress entry means the progress window was closed.
  EXPECT_EQ(env.ctx().settings.get("General", "frmProgress"), "") << "the window is gone";
  env.ui.verify();
}

TEST_F(TempFolders, UnlockingTwiceWritesOnce) {
  // A value already present is replaced by the full list on unlocking. The list has 75 types.
  env.registry.setValue(RegRoot::CurrentUser, kSecurityKey, "Level1Remove",
                        RegValue::fromText("xyz"));
  env.ui.answerMsgBox(forms::vbOK, "All attachments were unlocked:");
  SecureAttachments(env.ctx(), true);
  EXPECT_EQ(text("Level1Remove"), BlockedFileTypeList());
  EXPECT_EQ(BlockedFileTypes().size(), 75u);
  env.registry.setValue(RegRoot::CurrentUser, kSecurityKey, "Level1Remove",
                        RegValue::fromText("changed by Outlook"));
  // The second unlock neither writes nor shows anything, although the value no longer equals the
  // list.
  SecureAttachments(env.ctx(), true);  // already unlocked: nothing written, nothing shown
  EXPECT_EQ(text("Level1Remove"), "changed by Outlook");

  env.ui.answerMsgBox(forms::vbOK, "All attachments were locked again:");
  SecureAttachments(env.ctx(), false);
  // Locking writes an empty text instead of deleting the value; "<missing>" would show a deletion.
  // A second lock shows nothing, since no answer is queued for it.
  EXPECT_EQ(text("Level1Remove"), "");
  SecureAttachments(env.ctx(), false);
  env.ui.verify();
  // The unlock message lists the types separated by "; ".
  EXPECT_NE(env.ui.messages().front().find("ade; adp; app"), std::string::npos);
}

TEST_F(TempFolders, WarningSwitchesWriteOnlyChanges) {
  const std::string common = "Software\\Microsoft\\Office\\14.0\\Common\\Security";
  const std::string prefs = "Software\\Microsoft\\Office\\14.0\\Outlook\\Preferences";
  // Each switch returns true only when it wrote a value, and false when the value already matched.
  EXPECT_TRUE(DisableHyperlinkWarning(env.ctx())) << "a missing value counts as different";
  EXPECT_FALSE(DisableHyperlinkWarning(env.ctx()));
  EXPECT_EQ(env.registry.getValue(RegRoot::CurrentUser, common, "DisableHyperlinkWarning"),
            RegValue::fromNumber(1));
  EXPECT_TRUE(EnableHyperlinkWarning(env.ctx()));
  EXPECT_TRUE(DisableAttachmentWarning(env.ctx()));
  EXPECT_FALSE(DisableAttachmentWarning(env.ctx()));
  EXPECT_TRUE(EnableAttachmentWarning(env.ctx()));
  // After the attachment warning is enabled again, this value reads 20480.
  EXPECT_EQ(env.registry.getValue(RegRoot::CurrentUser, prefs, "MaximumAttachmentSize"),
            RegValue::fromNumber(20480));
}

TEST_F(TempFolders, OwnTemporaryFolderIsPrivateAndGoesAtShutdown) {
  // The add-in's own folder is "~tmp/" in the environment directory, created owner-only.
  std::string folder = GetTempFolder(env.ctx());
  EXPECT_EQ(folder, env.dir.path().string() + "/~tmp/");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  writeFile(fs::path(folder) / "copy.pdf", "private");
  writeFile(fs::path(folder) / ".partial", "private");
  // Deletion takes hidden files as well and removes the folder itself. A second call with nothing
  // left is also expected to pass.
  DeleteTempFolder(env.ctx());
  EXPECT_FALSE(fs::exists(folder));
  DeleteTempFolder(env.ctx());  // nothing there: harmless
}

TEST_F(TempFolders, OpenAndMoveNeedTheFolder) {
  // Without a recorded folder, opening and moving each show their own message and nothing reaches
  // the shell.
  env.ui.answerMsgBox(forms::vbOK, "The attachments folder could not determined.");
  ExtasAttachmentsFolderOpen(env.ctx());
  env.ui.answerMsgBox(forms::vbOK, "Please open an attachment in an email and try it again.");
  ExtrasAttachmentsFolderMove(env.ctx());
  env.ui.verify();
  EXPECT_TRUE(env.shell.opened.empty());

  fs::path folder = useSecureFolder();
  ExtasAttachmentsFolderOpen(env.ctx());
  // Once recorded, the folder is opened exactly as recorded, with its trailing separator.
  EXPECT_EQ(env.shell.opened, (std::vector<std::string>{folder.string() + "/"}));
}

TEST_F(TempFolders, MoveDialogMovesTheFilesAndKeepsTheOriginal) {
  fs::path old = useSecureFolder();
  writeFile(old / "a.pdf", "a");
  writeFile(old / "b.pdf", "b");
  fs::path target = env.dir / "Anlagen";
  fs::create_directories(target);

  // Opening the dialog marks it visible in the settings and stores the host's original folder. The
  // proposed new folder is Documents/Outlook-Anlagen below the environment directory.
  ExtrasAttachmentsFolderMove(env.ctx());
  forms::Form* dialog = env.ctx().forms.find("frmMoveOLKFolder");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->caption(), "Move Attachments Folder ");
  EXPECT_EQ(env.ctx().settings.get("General", "frmMoveOLKFolder"), "visible");
  EXPECT_EQ(env.ctx().settings.get("General", "OutlookOriginalSecureTempfolder"),
            old.string() + "/");
  auto& newFolder = dialog->get<forms::TextBox>("TextBoxNewFolder");
  EXPECT_EQ(newFolder.text(), env.dir.path().string() + "/Documents/Outlook-Anlagen/");

  env.ui.answerFolderDialog(target.string());
  // The picked folder gains a separator. The hidden save image means a change awaits saving.
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonSelectNewFolder"));
  EXPECT_EQ(newFolder.text(), target.string() + "/");
  EXPECT_FALSE(dialog->get<forms::Image>("ImageSave").visible()) << "a save is pending";

  // Saving asks about the files left in the old folder. Yes moves them, empties the old folder and
  // records the new path in the registry.
  env.ui.answerMsgBox(forms::vbYes, "There are still files in the old folder.");
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonSave"));
  EXPECT_TRUE(fs::exists(target / "a.pdf"));
  EXPECT_TRUE(fs::exists(target / "b.pdf"));
  EXPECT_TRUE(fs::is_empty(old));
  EXPECT_EQ(text("OutlookSecureTempFolder"), target.string() + "/");
  EXPECT_TRUE(dialog->get<forms::Image>("ImageSave").visible());

  // Back to the original: pending until saved; closing asks, Cancel keeps the dialog.
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonRestoreToOriginalFolder"));
  EXPECT_EQ(newFolder.text(), old.string() + "/");
  env.ui.answerMsgBox(forms::vbCancel, "Save changes?");
  forms::user::click(*dialog, "CommandButtonExit");
  EXPECT_TRUE(env.ctx().forms.find("frmMoveOLKFolder"));
  env.ui.answerMsgBox(forms::vbNo, "Save changes?");
  forms::user::click(*dialog, "CommandButtonExit");
  EXPECT_FALSE(env.ctx().forms.find("frmMoveOLKFolder"));
  EXPECT_EQ(env.ctx().settings.get("General", "frmMoveOLKFolder"), "");
  EXPECT_EQ(env.ctx().settings.get("General", "OutlookOriginalSecureTempfolder"),
            old.string() + "/")
      << "written once";
  env.ui.verify();
}

// The close of the last main window, as the host's window asks the add-in.
class ClosingTheMainWindow : public ::testing::Test {
 protected:
  // connect() rather than attach(), plus an open main window, so the add-in hooks the window whose
  // close it handles.
  void SetUp() override {
    env.connect();
    explorer = env.openExplorer();
    ASSERT_NE(env.windows.hookedWindow(), 0) << "the add-in watches the main window";
    folder = env.dir / "OLK1";
    fs::create_directories(folder);
    env.registry.setValue(RegRoot::CurrentUser, kSecurityKey, "OutlookSecureTempFolder",
                          RegValue::fromText(folder.string() + "/"));
    writeFile(folder / "report.pdf", "x");
    // Thirty days old, so the default age limit does not spare it.
    fs::last_write_time(folder / "report.pdf", fs::file_time_type::clock::now() - 30 * 24h);
  }
  static EnvironmentOptions hostVersion14() {
    EnvironmentOptions options;
    options.version = "14.0";
    return options;
  }
  AddinEnvironment env{hostVersion14()};
  Ref<ol::Explorer> explorer;
  fs::path folder;
};

TEST_F(ClosingTheMainWindow, EmptiesTheFolderWhenTheOptionIsOnAndCancelKeepsItOpen) {
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmpty", true);
  // With the option on, closing asks. Cancel returns false from requestClose, keeps the file and
  // leaves the hook in place.
  env.ui.answerMsgBox(forms::vbCancel, "Do you want to empty the folder for temporar attachments");
  EXPECT_FALSE(env.windows.requestClose(explorer)) << "Cancel keeps the window open";
  EXPECT_TRUE(fs::exists(folder / "report.pdf"));
  EXPECT_NE(env.windows.hookedWindow(), 0) << "still watched";

  // Yes lets the window close and empties the folder.
  env.ui.answerMsgBox(forms::vbYes, "Do you want to empty the folder for temporar attachments");
  EXPECT_TRUE(env.windows.requestClose(explorer));
  EXPECT_FALSE(fs::exists(folder / "report.pdf"));
  env.ui.verify();
}

TEST_F(ClosingTheMainWindow, LeavesTheFolderAloneWhenTheOptionIsOff) {
  // With the option off by default, the window closes without a question and the file stays.
  EXPECT_TRUE(env.windows.requestClose(explorer));
  EXPECT_TRUE(fs::exists(folder / "report.pdf"));
  EXPECT_TRUE(env.ui.transcript().empty());
}

}  // namespace
}  // namespace qb::test
