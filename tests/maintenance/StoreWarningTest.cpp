// The data-file size warning over real Maildir stores, the dialog's actions and the emptying of
// Deleted Items, which must never reach beyond the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/ListControls.h"
#include "forms/MessageBox.h"
#include "forms/UserActions.h"
#include "maintenance/StoreWarning.h"
#include "maintenance/frmStoreWarning.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using forms::vbNo;
using forms::vbYes;

// A plain mail with a subject and short body, used to fill Maildir folders.
TestMail mail(const std::string& subject) {
  return {.from = "anna@example.org", .to = "bob@example.com", .subject = subject, .text = "Hi"};
}

class StoreWarning : public ::testing::Test {
 protected:
  // Two stores beyond the default one. Archive lives at env.dir/"Archive", and Small is left empty
  // so it never exceeds a limit.
  static EnvironmentOptions twoMoreStores() {
    EnvironmentOptions options;
    options.moreStores = {"Archive", "Small"};
    return options;
  }
  void SetUp() override { env.attach(); }
  AddinContext& ctx() { return env.ctx(); }
  // Creates the parent directories and writes exactly `bytes` bytes, so store sizes are known to
  // the byte.
  void writeBytes(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    writeFile(file, std::string(bytes, 'x'));
  }
  // A Maildir++ folder's directory below the store root (".Deleted Items.Old").
  fs::path folderDir(const std::string& name) { return env.storeRoot() / name; }
  // Creates cur, new and tmp so the directory counts as a Maildir folder. An empty name means the
  // store root, which is the Inbox.
  void putMail(const std::string& folder, const std::string& file, const std::string& subject) {
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(folderDir(folder) / sub);
    writeFile(folderDir(folder) / "cur" / file, mail(subject));
  }
  forms::Form* warningDialog() { return ctx().forms.find("frmStoreWarning"); }

  AddinEnvironment env{twoMoreStores()};
};

TEST_F(StoreWarning, StoresOverTheLimitAreListedInTheUsersNumberFormat) {
  // A German locale and language give German text and a decimal comma. With the default-store-only
  // option off, every store is checked against a 1 MB limit.
  env.locale = FixedLocale::german();
  ctx().state.language = "German";
  ctx().settings.setBool("Options", "ExtrasCheckBoxDefaultStoreOnly", false);
  ctx().settings.set("Options", "ExtrasTextBoxStoreWarningSize", "1");
  // 1536 KiB = 1.5 MB and 2304 KiB = 2.25 MB, so a megabyte here is 1024 × 1024 bytes, shown as
  // "1,5" and "2,25".
  writeBytes(env.storeRoot() / "cur" / "big:2,S", 1536 * 1024);
  writeBytes(env.dir / "Archive" / ".Old" / "cur" / "bigger:2,S", 2304 * 1024);
  // A link to a large file elsewhere is not part of the store.
  writeBytes(env.dir / "elsewhere.bin", 5 * 1024 * 1024);
  // The symlink's 5 MB target would make the Mail store 6.5 MB if links were followed; the message
  // must still say 1.5.
  fs::create_symlink(env.dir / "elsewhere.bin", env.storeRoot() / "cur" / "link:2,S");

  ExtrasCheckStoreSize(ctx());

  const std::string mailRoot = env.storeRoot().string();
  const std::string archiveRoot = (env.dir / "Archive").string();
  // Over-limit stores are joined by a blank line, each as ">> name <<", its root in parentheses
  // and the size sentence, with CRLF line ends.
  EXPECT_EQ(ctx().settings.get("General", "StoreWarningMessage"),
            ">> Mail <<\r\n(" + mailRoot +
                ")\r\nhat die Größe von 1 MB überschritten (Aktuell: 1,5 MB)\r\n\r\n"
                ">> Archive <<\r\n(" +
                archiveRoot + ")\r\nhat die Größe von 1 MB überschritten (Aktuell: 2,25 MB)");
  // Store ids are kept in session order. Small, under the limit, gets no entry, hence no Store3.
  EXPECT_EQ(ctx().settings.get("General\\StoreWarning", "Stores"), "2");
  auto stores = env.session().stores();
  EXPECT_EQ(ctx().settings.get("General\\StoreWarning", "Store1"), stores[0]->storeId());
  EXPECT_EQ(ctx().settings.get("General\\StoreWarning", "Store2"), stores[1]->storeId());
  EXPECT_FALSE(ctx().settings.find("General\\StoreWarning", "Store3"));
  // A warning pushes the next check three days ahead.
  EXPECT_EQ(ctx().settings.get("General", "LastStoreWarning"),
            std::to_string(TodayDayNumber() + 3));
  forms::Form* dialog = warningDialog();
  ASSERT_TRUE(dialog) << "the warning is shown";
  EXPECT_EQ(dialog->caption(), "Speicherwarnung!");
  EXPECT_EQ(dialog->get<forms::TextBox>("TextBoxMessage").text(),
            ctx().settings.get("General", "StoreWarningMessage"));
  dialog->unload();

  // Only the default store by default; an English user reads a decimal point.
  env.locale = FixedLocale::english();
  ctx().state.language = "English";
  ctx().settings.remove("Options", "ExtrasCheckBoxDefaultStoreOnly");
  ctx().settings.set("General", "LastStoreWarning", std::to_string(TodayDayNumber()));
  ExtrasCheckStoreSize(ctx());
  EXPECT_EQ(ctx().settings.get("General", "StoreWarningMessage"),
            ">> Mail <<\r\n(" + mailRoot + ")\r\nis bigger than 1 MB (Actual: 1.5 MB)");
  EXPECT_EQ(ctx().settings.get("General\\StoreWarning", "Stores"), "1");
  EXPECT_TRUE(env.ui.messages().empty());
}

TEST_F(StoreWarning, NothingIsStoredWhenNoStoreIsOverTheLimitOrTheCheckRests) {
  writeBytes(env.storeRoot() / "cur" / "big:2,S", 1536 * 1024);
  struct Case {
    const char* what;
    std::string limit;
    // +1 means a warning was given and the check still rests; 0 means the rest is over.
    long lastWarning;  // relative to today
    bool checked;
  };
  for (const Case& c :
       {Case{"below the limit", "100", 0, true}, Case{"resting since a warning", "1", 1, false},
        Case{"rested three days", "1", 0, true}}) {
    SCOPED_TRACE(c.what);
    ctx().settings.set("Options", "ExtrasTextBoxStoreWarningSize", c.limit);
    ctx().settings.set("General", "LastStoreWarning",
                       std::to_string(TodayDayNumber() + c.lastWarning));
    // A former count of 7 shows whether the check overwrote the old list: a resting check keeps
    // it, a check below the limit clears it to 0.
    ctx().settings.set("General\\StoreWarning", "Stores", "7");  // a former warning
    ExtrasCheckStoreSize(ctx());
    const bool warned = c.limit == "1" && c.checked;
    EXPECT_EQ(ctx().settings.get("General\\StoreWarning", "Stores"), warned      ? "1"
                                                                     : c.checked ? "0"
                                                                                 : "7");
    // Only a new warning moves the date to today + 3; the other cases leave it as set.
    EXPECT_EQ(ctx().settings.get("General", "LastStoreWarning"),
              std::to_string(TodayDayNumber() + (warned ? 3 : c.lastWarning)));
    EXPECT_EQ(warningDialog() != nullptr, warned);
    // The dialog is closed and the message removed, so the next case starts without a warning left
    // over.
    if (warningDialog()) warningDialog()->unload();
    ctx().settings.remove("General", "StoreWarningMessage");
  }
}

TEST_F(StoreWarning, EmptyingTheTrashRemovesItsMailsAndSubFoldersAndNothingElse) {
  putMail(".Deleted Items", "1:2,S", "gone 1");
  putMail(".Deleted Items", "2:2,S", "gone 2");
  putMail(".Deleted Items.Old", "3:2,S", "gone 3");
  putMail(".Deleted Items.Old.Deeper", "4:2,S", "gone 4");
  putMail(".Deleted Items.Deleted Items", "5:2,S", "kept: named like Deleted Items");
  putMail("", "6:2,S", "kept: in the Inbox");
  // Outside the store: a mail a link in Deleted Items points to, a Maildir a sub-folder link
  // points to.
  writeFile(env.dir / "outside.eml", mail("outside"));
  // A link inside the trash's cur to a mail outside the store; only the link may be removed, never
  // its target.
  fs::create_symlink(env.dir / "outside.eml", folderDir(".Deleted Items") / "cur" / "7:2,S");
  const fs::path outsideMaildir = env.dir / "OutsideMaildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(outsideMaildir / sub);
  writeFile(outsideMaildir / "cur" / "8:2,S", mail("outside maildir"));
  // A sub-folder that is a link to a Maildir outside the store; the link goes, the outside Maildir
  // and its mail stay.
  fs::create_symlink(outsideMaildir, folderDir(".Deleted Items.Linked"));

  ExtrasEmptyTrash(ctx(), nullptr);

  EXPECT_TRUE(fs::is_empty(folderDir(".Deleted Items") / "cur"));
  for (const char* gone :
       {".Deleted Items.Old", ".Deleted Items.Old.Deeper", ".Deleted Items.Linked"}) {
    // symlink_status checks the entry itself, so a link left behind would be caught even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folderDir(gone)))) << gone;
  }
  EXPECT_TRUE(fs::exists(folderDir(".Deleted Items.Deleted Items") / "cur" / "5:2,S"));
  EXPECT_TRUE(fs::exists(env.storeRoot() / "cur" / "6:2,S"));
  EXPECT_TRUE(fs::exists(env.dir / "outside.eml"));
  EXPECT_TRUE(fs::exists(outsideMaildir / "cur" / "8:2,S"));
  EXPECT_TRUE(env.ui.messages().empty());
}

TEST_F(StoreWarning, TheDialogsActions) {
  putMail(".Deleted Items", "1:2,S", "gone");
  // Settings as a warning left them: the message and one warned store, the default one.
  ctx().settings.set("General", "StoreWarningMessage", ">> Mail <<");
  ctx().settings.set("General\\StoreWarning", "Stores", "1");
  ctx().settings.set("General\\StoreWarning", "Store1", env.session().stores()[0]->storeId());
  ShowFrmStoreWarning(ctx());
  forms::Form* dialog = warningDialog();
  ASSERT_TRUE(dialog);
  auto& all = dialog->get<forms::CheckBox>("CheckBoxAll");
  auto& exit = dialog->get<forms::CommandButton>("CommandButtonExit");
  // With no action ticked the exit button only closes. Ticking All ticks the three actions and
  // changes both tooltips.
  EXPECT_EQ(exit.controlTipText(), "Close");
  ASSERT_TRUE(forms::user::click(*dialog, "CheckBoxAll"));
  for (const char* action :
       {"CheckBoxProcessSentItems", "CheckBoxEmptyTrash", "CheckBoxOpenStoreManagement"})
    EXPECT_TRUE(dialog->get<forms::CheckBox>(action).value()) << action;
  EXPECT_EQ(all.controlTipText(), "Deactivate all actions");
  EXPECT_EQ(exit.controlTipText(), "Run action(s) and close");
  ASSERT_TRUE(forms::user::click(*dialog, "CheckBoxProcessSentItems"));
  ASSERT_TRUE(forms::user::click(*dialog, "CheckBoxOpenStoreManagement"));
  // Unticking two actions clears All, while the trash action stays ticked.
  EXPECT_FALSE(all.value()) << "not all actions are ticked any more";
  EXPECT_TRUE(dialog->get<forms::CheckBox>("CheckBoxEmptyTrash").value());

  // The window's X with an action ticked asks; Yes keeps the dialog, No closes it and runs
  // nothing.
  env.ui.answerMsgBox(vbYes, "If you quit by the X no options will be executed.");
  EXPECT_FALSE(forms::user::closeBox(*dialog));
  env.ui.answerMsgBox(vbNo, "Cancel exit?");
  EXPECT_TRUE(forms::user::closeBox(*dialog));
  EXPECT_TRUE(fs::exists(folderDir(".Deleted Items") / "cur" / "1:2,S"));

  // The door runs the ticked action on the warned stores.
  ShowFrmStoreWarning(ctx());
  dialog = warningDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(forms::user::click(*dialog, "CheckBoxEmptyTrash"));
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonExit"));
  EXPECT_FALSE(dialog->loaded());
  EXPECT_FALSE(fs::exists(folderDir(".Deleted Items") / "cur" / "1:2,S"));
  env.ui.verify();
}

TEST_F(StoreWarning, DataFileManagementIsTheMenuCommandOrElseTheStoreFolder) {
  Ref<ol::Explorer> explorer = env.openExplorer();
  // Without the menu command, the add-in opens the default store's root folder in the shell.
  ExtrasOpenPstManagement(ctx());
  ASSERT_EQ(env.shell.opened.size(), 1u);
  EXPECT_EQ(env.shell.opened.back(), env.storeRoot().string());

  // A host whose File menu has the command runs it instead.
  Ref<ol::CommandBarControl> file =
      explorer->CommandBars()->Item("Menu Bar")->FindControl(ol::msoControlPopup, 30002);
  ASSERT_TRUE(file);
  // Adds a button with the id the add-in searches for under the File popup. Running the function
  // again clicks it once, and the shell opens nothing new.
  Ref<ol::CommandBarControl> command = file->Controls()->Add(ol::msoControlButton, 7091);
  int executed = 0;
  command->Events().Click.connect([&](Ref<ol::CommandBarControl>, bool&) { ++executed; });
  ExtrasOpenPstManagement(ctx());
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(env.shell.opened.size(), 1u);
}

TEST_F(StoreWarning, ClearingTheEmptySubjectWarningOffersTheHostsOwn) {
  ctx().settings.setBool("Options", "UseOutlookNoSubjectWarning", true);
  // On host major version 12 the option stays on and nothing is asked.
  ctx().state.hostMajorVersion = 12;
  ExtrasWarnEmptySubject(ctx());
  EXPECT_TRUE(ctx().settings.getBool("Options", "UseOutlookNoSubjectWarning"))
      << "older hosts have no such warning";
  ctx().state.hostMajorVersion = 16;
  // On version 16 the question is asked each time, and the answer sets the option. The last
  // question's default button is the one numbered 2.
  for (int answer : {vbYes, vbNo}) {
    env.ui.answerMsgBox(answer, "Do you want to use the Outlook warning message instead?");
    ExtrasWarnEmptySubject(ctx());
    EXPECT_EQ(ctx().settings.getBool("Options", "UseOutlookNoSubjectWarning"), answer == vbYes);
  }
  EXPECT_EQ(env.ui.transcript().back().defaultButton, 2);
  env.ui.verify();
}

}  // namespace
}  // namespace qb::test
