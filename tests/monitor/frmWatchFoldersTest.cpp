// The monitored-folders dialog driven as a user drives it, on the real registry and a real
// Maildir: adding with the duplicate warning, Ctrl+Add and Ctrl+Remove, the sent-items option,
// saving and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forms/ListControls.h"
#include "forms/MessageBox.h"
#include "forms/UserActions.h"
#include "host/Lifecycle.h"
#include "monitor/FolderWatchers.h"
#include "monitor/frmWatchFolders.h"
#include "support/AddinEnvironment.h"

namespace qb::test {
namespace {

using namespace forms;

// The expert dialog as far as this dialog touches it.
class ExpertStandIn : public Form {
 public:
  // Registers a form named "frmSetupExpert" in ctx.forms that holds only the watch checkbox the
  // dialog sets when it closes.
  explicit ExpertStandIn(AddinContext& ctx)
      : Form(ctx.forms, "frmSetupExpert"),
        OptionsCheckBoxWatchInBox(add<CheckBox>("OptionsCheckBoxWatchInBox")) {}
  CheckBox& OptionsCheckBoxWatchInBox;
};

// Attaches the add-in environment and creates Sent Items, Inbox\Projects, and Projects\2026, so
// each test has a small folder tree to pick from.
class WatchFoldersDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    env.attach();
    // The store as a mail program has used it: its Sent Items folder exists.
    for (const char* sub : {"cur", "new", "tmp"})
      std::filesystem::create_directories(env.storeRoot() / ".Sent Items" / sub);
    inbox = env.application->Session()->GetDefaultFolder(ol::olFolderInbox);
    sent = env.application->Session()->GetDefaultFolder(ol::olFolderSentMail);
    projects = inbox->Folders()->Add("Projects");
    year = projects->Folders()->Add("2026");
  }
  void TearDown() override {
    // Save may have started watchers, so they are stopped first; then verify checks that every
    // scripted message box answer was used.
    StopWatchingFolders(ctx());
    env.ui.verify();
  }
  AddinContext& ctx() { return env.ctx(); }
  // The folder picker answers with these folders in turn, then cancels.
  void picks(std::vector<Ref<ol::Folder>> folders) {
    // Each folder is looked up again by its entry ID to get the handle type the picker returns.
    // The queue sits behind a shared_ptr so that the stored lambda and its copies share one list.
    Ref<safe::RDOSession> session = StartRDOSession(ctx());
    auto queue = std::make_shared<std::vector<Ref<safe::RDOFolder>>>();
    for (const auto& f : folders) queue->push_back(session->GetFolderFromID(f->EntryID()));
    env.components.folderPicker = [queue](Ref<safe::RDOFolder>) -> Ref<safe::RDOFolder> {
      // An empty queue returns nullptr, which the dialog treats as a cancel; the folder passed to
      // the picker is ignored.
      if (queue->empty()) return nullptr;
      auto next = queue->front();
      queue->erase(queue->begin());
      return next;
    };
  }
  frmWatchFolders& open() {
    // Replaces any earlier dialog. The dialog is shown modeless so the test can keep driving it.
    form = std::make_unique<frmWatchFolders>(ctx());
    EXPECT_TRUE(form->show(ShowMode::Modeless));
    return *form;
  }
  std::vector<std::string> listed() {
    std::vector<std::string> rows;
    auto& list = form->get<ListBox>("ListBoxFolders");
    for (int i = 0; i < list.listCount(); ++i) rows.push_back(list.list(i));
    return rows;
  }
  // Reads the saved setting rather than the list, which shows whether a change has been written
  // yet.
  std::string stored() { return ctx().settings.get("Options", "WatchedFolders"); }

  AddinEnvironment env;
  Ref<ol::Folder> inbox, sent, projects, year;
  std::unique_ptr<frmWatchFolders> form;
};

TEST_F(WatchFoldersDialog, AddWarnsAboutADuplicateAndAsksAgainCancelEnds) {
  ctx().settings.set("Options", "WatchedFolders", inbox->FolderPath());
  open();
  // The caption ends with a space.
  EXPECT_EQ(form->caption(), "Monitored Folders ");
  EXPECT_FALSE(form->Changed());
  picks({inbox, projects});
  // The first pick, Inbox, is already listed, so the warning appears and the picker is asked
  // again, which yields Projects.
  env.ui.answerMsgBox(vbOK, "The selected folder is already in the list.");
  ASSERT_TRUE(user::click(*form, "CommandButtonAddEntry"));
  EXPECT_EQ(env.ui.transcript().back().title, "Add Folder");
  EXPECT_EQ(listed(), (std::vector<std::string>{inbox->FolderPath(), projects->FolderPath()}));
  // The newly added folder becomes the selected row.
  EXPECT_EQ(form->get<ListBox>("ListBoxFolders").text(), projects->FolderPath());
  EXPECT_TRUE(form->Changed());

  picks({});
  ASSERT_TRUE(user::click(*form, "CommandButtonAddEntry"));
  EXPECT_EQ(listed().size(), 2u) << "a cancelled pick changes nothing";
  EXPECT_EQ(stored(), inbox->FolderPath()) << "nothing is stored before Save";
  // Answering No on closing leaves the stored list as it was.
  env.ui.answerMsgBox(vbNo, "Save changes?");
  EXPECT_TRUE(user::closeBox(*form));
  EXPECT_EQ(stored(), inbox->FolderPath());
}

TEST_F(WatchFoldersDialog, CtrlAddAddsEveryMailFolderBelowOnce) {
  ctx().settings.set("Options", "WatchedFolders", year->FolderPath());
  open();
  // Holds Ctrl, which turns Add into adding the picked folder and every mail folder below it.
  env.keys.set(false, true);
  picks({inbox});
  ASSERT_TRUE(user::click(*form, "CommandButtonAddEntry"));
  // 2026 was already listed and appears only once.
  EXPECT_EQ(listed(), (std::vector<std::string>{inbox->FolderPath(), projects->FolderPath(),
                                                year->FolderPath()}));
}

TEST_F(WatchFoldersDialog, CtrlRemoveEmptiesTheStoredListAtOnce) {
  ctx().settings.set("Options", "WatchedFolders", inbox->FolderPath() + ";" + year->FolderPath());
  open();
  // Remove with no row selected only shows this box.
  env.ui.answerMsgBox(vbOK, "To remove a folder please select one of the list");
  form->get<ListBox>("ListBoxFolders").setListIndex(-1);
  ASSERT_TRUE(user::click(*form, "CommandButtonDeleteEntry"));
  EXPECT_EQ(listed().size(), 2u);

  // Ctrl+Remove clears the list and writes an empty WatchedFolders straight away.
  env.keys.set(false, true);
  ASSERT_TRUE(user::click(*form, "CommandButtonDeleteEntry"));
  EXPECT_EQ(stored(), "") << "before any Save";
  EXPECT_TRUE(listed().empty());
  // With the list empty, the remove button is disabled, its image is shown instead, and the list
  // box is disabled.
  EXPECT_FALSE(form->get<CommandButton>("CommandButtonDeleteEntry").enabled());
  EXPECT_TRUE(form->get<Image>("ImageDeleteEntry").visible());
  EXPECT_FALSE(form->get<ListBox>("ListBoxFolders").enabled());
}

TEST_F(WatchFoldersDialog, ClosingAsksOnlyAfterAChangeAndSetsTheExpertSwitch) {
  ExpertStandIn expert(ctx());
  // The expert form must be open for the dialog to set its checkbox when it closes.
  ASSERT_TRUE(expert.show(ShowMode::Modeless));
  ctx().settings.set("Options", "WatchedFolders", inbox->FolderPath());
  open();
  EXPECT_TRUE(user::closeBox(*form)) << "only looking asks nothing";
  EXPECT_TRUE(env.ui.messages().empty());
  // Closing with Inbox listed sets the expert's watch switch.
  EXPECT_TRUE(expert.OptionsCheckBoxWatchInBox.value());

  open();
  // Toggling the delay checkbox counts as a change, so closing now asks.
  ASSERT_TRUE(user::click(*form, "CheckBoxDelayProcess"));
  env.ui.answerMsgBox(vbCancel, "Save changes?");
  ASSERT_TRUE(user::click(*form, "CommandButtonExit"));
  EXPECT_TRUE(form->loaded()) << "Cancel keeps the window open";
  // The empty list is stored at once, so answering No below cannot undo it, and the expert's
  // switch goes off.
  env.keys.set(false, true);
  ASSERT_TRUE(user::click(*form, "CommandButtonDeleteEntry"));
  env.ui.answerMsgBox(vbNo, "Save changes?");
  ASSERT_TRUE(user::click(*form, "CommandButtonExit"));
  EXPECT_FALSE(form->loaded());
  EXPECT_FALSE(expert.OptionsCheckBoxWatchInBox.value()) << "Ctrl+Remove stored an empty list";
  EXPECT_TRUE(ctx().settings.getBool("Options", "CheckBoxDelayProcess")) << "No discards";
  expert.unload();
}

TEST_F(WatchFoldersDialog, TheSentItemsOptionAddsAndRemovesExactlyTheSentMailFolders) {
  ctx().settings.setBool("Options", "CheckBoxDeleteSentAttachments", true);
  ctx().settings.set("Options", "WatchedFolders",
                     inbox->FolderPath() + ";" + sent->FolderPath() + ";" + projects->FolderPath());
  open();
  EXPECT_TRUE(form->get<CheckBox>("CheckBoxDeleteSentAttachments").value());
  // Unchecking removes only Sent Items and keeps the other rows in order; checking again appends
  // it at the end.
  ASSERT_TRUE(user::click(*form, "CheckBoxDeleteSentAttachments"));
  EXPECT_FALSE(form->get<CheckBox>("CheckBoxDeleteSentAttachments").value());
  EXPECT_EQ(listed(), (std::vector<std::string>{inbox->FolderPath(), projects->FolderPath()}));
  ASSERT_TRUE(user::click(*form, "CheckBoxDeleteSentAttachments"));
  EXPECT_EQ(listed(), (std::vector<std::string>{inbox->FolderPath(), projects->FolderPath(),
                                                sent->FolderPath()}));
}

TEST_F(WatchFoldersDialog, SaveWritesTheFourKeysAndTheWatchersFollow) {
  ctx().settings.setBool("Options", "OptionsCheckBoxWatchInBox", true);
  ctx().settings.set("Options", "WatchedFolders", inbox->FolderPath());
  WatchFolders(ctx());
  ASSERT_EQ(WatchedFolderCount(ctx()), 1u);
  open();
  // Two steps up and one down leave the text at "3".
  ASSERT_TRUE(user::spinUp(*form, "SpinButtonDelay"));
  ASSERT_TRUE(user::spinUp(*form, "SpinButtonDelay"));
  ASSERT_TRUE(user::spinDown(*form, "SpinButtonDelay"));
  EXPECT_EQ(form->get<TextBox>("TextBoxDelay").text(), "3");
  ASSERT_TRUE(user::click(*form, "CheckBoxDelayProcess"));
  // Clicking the delay checkbox turns the delay off, which disables its text box.
  EXPECT_FALSE(form->get<TextBox>("TextBoxDelay").enabled());
  picks({year});
  ASSERT_TRUE(user::click(*form, "CommandButtonAddEntry"));
  ASSERT_TRUE(user::click(*form, "CommandButtonSave"));
  EXPECT_FALSE(form->Changed());
  EXPECT_EQ(stored(), inbox->FolderPath() + ";" + year->FolderPath());
  EXPECT_EQ(ctx().settings.get("Options", "CheckBoxDeleteSentAttachments"), "False");
  EXPECT_EQ(ctx().settings.get("Options", "CheckBoxDelayProcess"), "False");
  EXPECT_EQ(ctx().settings.get("Options", "TextBoxDelay"), "3");
  // The watchers started before the dialog opened are rebuilt from the saved list of two folders.
  EXPECT_EQ(WatchedFolderCount(ctx()), 2u) << "the running watchers follow the saved list";
  EXPECT_TRUE(user::closeBox(*form));
}

}  // namespace
}  // namespace qb::test
