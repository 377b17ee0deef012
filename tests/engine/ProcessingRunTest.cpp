/*
 * Checks ProcessingRun.Start for each scope (a selection, the current folder with or without
 * subfolders, a folder chosen by id, an item window), along with the folder-counting and
 * skip-folder helpers and ShowErrors. The fixture's recorder serves as the per-mail step: it
 * appends each subject to seen, calls the test's optional onItem hook, and adds one to the
 * processed count. Message boxes must be answered before the run through expectMessage or
 * answerMsgBox. The run's summary text and counts are then compared with what the step saw.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "RunFixture.h"
#include "engine/FolderTests.h"
#include "engine/FolderWalk.h"
#include "engine/ProcessingRun.h"
#include "engine/ShowErrors.h"
#include "engine/frmDebug.h"
#include "settings/WellKnownFolders.h"

namespace qb::test {
namespace {

using namespace forms;

class ProcessingRunTest : public RunFixture {
 protected:
  // Fills in the fixture's explorer when the options give none, so scopes that read the current
  // folder or selection work.
  RunResult run(ProcessOptions options) {
    if (!options.explorer) options.explorer = explorer;
    return ProcessingRun(ctx(), recorder()).Start(options);
  }
  // Options for the explorer's current folder; withSub decides whether subfolders are walked.
  ProcessOptions actualFolder(bool withSub) {
    ProcessOptions options;
    options.scope = RunScope::ActualFolder;
    options.actualSubFolders = withSub;
    return options;
  }
};

TEST_F(ProcessingRunTest, ASelectionPassesOverAMeetingRequestAndCountsOnlyMails) {
  deliver(testMail("First"));
  // A meeting request among the selected items: it counts toward the total but is never handed to
  // the step.
  deliver(readFile(testData("mime/calendar-request.eml")));
  deliver(testMail("Third", ""));
  select({"First", "Invitation: Planning", "Third"});

  ProcessOptions options;
  options.scope = RunScope::Selection;
  // The summary counts the two mails the step handled against the three selected items.
  expectMessage("Processed e-mails: 2 of 3");
  RunResult result = run(options);

  // From the last selected to the first; the request never reaches the per-mail step.
  EXPECT_EQ(seen, (std::vector<std::string>{"Third", "First"}));
  EXPECT_EQ(result.processed, 2);
  EXPECT_EQ(result.total, 3);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Processed e-mails: 2 of 3");
}

// A run with nothing selected is refused with a critical box and never starts.
TEST_F(ProcessingRunTest, NothingSelectedOrNoMailFolderIsRefused) {
  ProcessOptions options;
  options.scope = RunScope::Selection;
  expectMessage("Please select e-mails.");
  RunResult result = run(options);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(lastBox().icon, "critical");
  EXPECT_EQ(messages(), (std::vector<std::string>{"Please select e-mails."}));

  // A contacts folder as the current folder is refused the same way.
  explorer->SetCurrentFolder(env.session().GetDefaultFolder(ol::olFolderContacts));
  expectMessage("Please select an e-mail folder.");
  run(actualFolder(false));
  EXPECT_EQ(messages().back(), "Please select an e-mail folder.");
  EXPECT_TRUE(seen.empty());
}

TEST_F(ProcessingRunTest, SubFoldersNamedLikeSentItemsAreWalkedPastButTheirChildrenAreProcessed) {
  deliver(testMail("Inbox old"));
  deliver(testMail("Inbox plain", ""));
  deliver(testMail("Inbox new"));
  deliver(testMail("Client"), ".INBOX.Clients");
  deliver(testMail("Sent copy"), ".INBOX.Sent Items 2023");
  deliver(testMail("Project"), ".INBOX.Sent Items 2023.Projects");
  deliver(testMail("Draft"), ".INBOX.Drafts");
  deliver(testMail("Bin"), ".INBOX.Deleted Items (old)");

  // Only Inbox mails with attachments count (old and new). With subfolders the count is 3, while
  // the walk below handles 4, hence "4 of 3".
  EXPECT_EQ(GetMailItems(ctx(), folder(""), false), 2);
  EXPECT_EQ(GetMailItems(ctx(), folder(""), true), 3);
  // A folder whose name begins like the sent folder is skipped, but a folder such as "Clients" is
  // not.
  EXPECT_TRUE(IsSkipFolder(ctx(), folder(".INBOX.Sent Items 2023")));
  EXPECT_FALSE(IsSkipFolder(ctx(), folder(".INBOX.Clients")));
  EXPECT_TRUE(IsDeletedItemsFolder(ctx(), folder(".INBOX.Deleted Items (old)")));

  expectMessage("Processed e-mails: 4 of 3");
  RunResult result = run(actualFolder(true));
  // Newest first in each folder; the skip folders' own mails stay untouched.
  EXPECT_EQ(seen, (std::vector<std::string>{"Inbox new", "Inbox old", "Client", "Project"}));
  EXPECT_EQ(result.total, 3);
  EXPECT_EQ(result.processed, 4);
}

// Folder names are compared by their first characters, not bytes: "ö" takes two bytes in
// UTF-8, and a byte count would let "Gelöscxyz" pass for "Gelöschte Elemente".
TEST(FolderNames, PrefixesCountCharacters) {
  EnvironmentOptions options;
  // 1031 is the German language id, so the sent and deleted folder names compared are the German
  // ones.
  options.languageId = 1031;
  AddinEnvironment env(options);
  env.attach();
  auto inbox = env.session().GetDefaultFolder(ol::olFolderInbox);
  struct Case {
    const char* name;
    bool deletedItems;
    bool skipped;
  } cases[] = {
      {"Gelöschte Elemente 2020", true, true},
      {"Gelöschtes", true, true},  // the first seven characters agree
      {"Gelöscxyz", false, false},
      {"Gelö", false, false},
      {"Gesendete alt", false, true},
      {"Kunden", false, false},
  };
  for (const Case& c : cases) {
    auto folder = inbox->Folders()->Add(c.name);
    EXPECT_EQ(IsDeletedItemsFolder(env.ctx(), folder), c.deletedItems) << c.name;
    EXPECT_EQ(IsSkipFolder(env.ctx(), folder), c.skipped) << c.name;
  }
}

TEST_F(ProcessingRunTest, ShiftCountsAndProcessesMailsWithoutAttachmentsToo) {
  deliver(testMail("With file"));
  deliver(testMail("Without file", ""));
  // Without SHIFT only mails with attachments count: 1 of the 2.
  EXPECT_EQ(GetFolderItems(ctx(), folder("")), 1);

  // With SHIFT on, the mail without an attachment is counted and processed as well.
  ctx().settings.setBool("General", "SHIFT", true);
  EXPECT_EQ(GetFolderItems(ctx(), folder("")), 2);
  expectMessage("Processed e-mails: 2 of 2");
  RunResult result = run(actualFolder(false));
  EXPECT_EQ(result.total, 2);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ProcessingRunTest, AFolderWithoutCandidatesChangesNothingAndSaysSo) {
  deliver(testMail("Plain", ""));
  // Nothing to process: no start, no step call, and only this box.
  expectMessage("No e-mails with attachments were found.");
  RunResult result = run(actualFolder(true));
  EXPECT_FALSE(result.started);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(messages(), (std::vector<std::string>{"No e-mails with attachments were found."}));

  ProcessOptions saving = actualFolder(false);
  saving.saveEmails = true;
  // Save-e-mails mode is set both in the options and in the shared state.
  ctx().state.saveEmails = true;
  deliver(testMail("Other", ""), ".Empty");
  explorer->SetCurrentFolder(folder(".Empty"));
  // In save-e-mails mode every mail is a candidate, and even one mail is summed up.
  expectMessage("Processed e-mails: 1 of 1");
  EXPECT_EQ(run(saving).total, 1);
}

TEST_F(ProcessingRunTest, ClosingTheStatusWindowStopsAfterTheCurrentMailAndStillSumsUp) {
  for (const char* subject : {"One", "Two", "Three"}) deliver(testMail(subject));
  // The hook runs inside the step while the status window is open. After the first mail, Three
  // (the newest), it checks the counter "1/3" and closes the window.
  onItem = [this](AddinContext& c, const Ref<ol::OutlookItem>&) {
    Form* status = c.forms.find("frmStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->caption(), "Process E-Mails... ");
    if (seen.size() == 1) {
      EXPECT_EQ(static_cast<RunProgressForm*>(status)->Counter(), "1/3");
      user::closeBox(*status);
    }
  };
  expectMessage("Processed e-mails: 1 of 3");
  RunResult result = run(actualFolder(false));
  // Closing stops before the next mail. The run reports cancelled but clears the shared cancel
  // flag, removes the status window, and still shows the summary.
  EXPECT_EQ(seen, (std::vector<std::string>{"Three"}));
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(ctx().state.cancel);
  EXPECT_EQ(ctx().forms.find("frmStatus"), nullptr);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Processed e-mails: 1 of 3"}));
}

TEST_F(ProcessingRunTest, ErrorsGoToErrorLogOneEntryALineAndOpenOnYes) {
  for (const char* subject : {"One", "Two"}) deliver(testMail(subject));
  // Each call appends one error block that ends in a blank line.
  onItem = [](AddinContext& c, const Ref<ol::OutlookItem>& item) {
    c.state.errorText += "Error saving \"" + item->Subject() + "\"\r\nDisk full\r\n\r\n";
  };
  env.ui.answerMsgBox(vbYes, "Do you want to see the errors?");
  RunResult result = run(actualFolder(false));
  EXPECT_FALSE(result.errors.empty());
  // With errors, the summary is followed by a question instead of being shown alone.
  EXPECT_EQ(messages()[0], "Processed e-mails: 2 of 2\r\n\r\nDo you want to see the errors?");

  const std::string log = settings::GetUserFolder(env.folders, "English").path + "Error.log";
  EXPECT_EQ(env.shell.opened, (std::vector<std::string>{log}));
  // The log keeps the order the errors were added, newest mail first, with the blank lines
  // dropped. Answering Yes opened it.
  EXPECT_EQ(readFile(log),
            "Error saving \"Two\"\r\nDisk full\r\n"
            "Error saving \"One\"\r\nDisk full\r\n");
  env.ui.verify();
}

TEST_F(ProcessingRunTest, ShowErrorsReplacesTheOldLogAndOpensNothingWithoutEntries) {
  const std::string log = settings::GetUserFolder(env.folders, "English").path + "Error.log";
  // Blank lines are dropped, so two blocks give two lines.
  ShowErrors(ctx(), "\r\nfirst\r\n\r\nsecond\r\n\r\n");
  EXPECT_EQ(readFile(log), "first\r\nsecond\r\n");
  // Text with no entries removes the old log and opens nothing, so only the first call opened a
  // file.
  ShowErrors(ctx(), "\r\n");
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_EQ(env.shell.opened.size(), 1u);
  // Characters beyond the 8-bit code page are kept, in UTF-8 behind a byte-order mark.
  ShowErrors(ctx(), "Über €uro ✓");
  EXPECT_NE(readFile(log).find("✓"), std::string::npos);
}

// The option is offered when no mail changed because a sensitive mail was passed over; a run
// that passed none over (its mails held only attachments it leaves alone) has nothing to offer.
TEST_F(ProcessingRunTest, NoMailChangedOffersTheSensitiveMailOptionOnlyWhenOneWasPassedOver) {
  deliver(testMail("Private"));
  for (const bool passedOver : {false, true}) {
    SCOPED_TRACE(passedOver ? "a sensitive mail passed over" : "none passed over");
    // This step never adds to the count, so processed stays 0 in both passes.
    ItemStep step = [passedOver](AddinContext& c, const Ref<ol::OutlookItem>&, long&) {
      if (passedOver) c.state.sensitiveSkipped = true;
    };
    // Yes to the question turns the sensitivity option on, as the check below expects.
    if (passedOver) env.ui.answerMsgBox(vbYes, "\"Process sensible e-mails\" is deacivated");
    ProcessOptions options = actualFolder(false);
    options.explorer = explorer;
    RunResult result = ProcessingRun(ctx(), step).Start(options);
    EXPECT_EQ(result.processed, 0);
    EXPECT_EQ(ctx().settings.getBool("Options", "OptionsCheckBoxSensitivity"), passedOver);
    EXPECT_EQ(messages().size(), passedOver ? 1u : 0u);
    if (!passedOver) {
      // With nothing passed over, no box appears and the summary is only returned in
      // result.message.
      EXPECT_EQ(result.message, "Processed e-mails: 0 of 1");
    }
  }
  // The question's default button is the second one, and its icon is "information".
  EXPECT_EQ(lastBox().defaultButton, 2);
  EXPECT_EQ(lastBox().icon, "information");
  env.ui.verify();
}

TEST_F(ProcessingRunTest, AChosenFolderThatIsGoneEndsBeforeAnythingChanges) {
  deliver(testMail("Kept"));
  ProcessOptions options;
  options.scope = RunScope::Folder;
  options.folderEntryId = ".Gone";
  // An id that resolves to no folder ends the run with this box before any mail is touched.
  expectMessage("The choosen folder could not be referred.");
  RunResult result = run(options);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(messages(), (std::vector<std::string>{"The choosen folder could not be referred."}));

  // The same scope with the Inbox's real entry and store ids processes its one mail.
  options.folderEntryId = folder("")->EntryID();
  options.folderStoreId = folder("")->StoreID();
  EXPECT_EQ(run(options).processed, 1);
  // One mail: no success message.
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ProcessingRunTest, TheDebugWindowShowsTheMailInWorkAndStaysOpen) {
  deliver(testMail("Debugged"));
  ProcessOptions options = actualFolder(false);
  // Debug mode opens the debug window, which stays open after the run.
  options.debug = true;
  run(options);
  auto* debug = dynamic_cast<frmDebug*>(ctx().forms.find("frmDebug"));
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(debug->Counter(), "1/1");
  EXPECT_EQ(debug->get<TextBox>("TextBoxFolder").text(), "\\\\Mail\\Inbox");
  EXPECT_EQ(debug->get<TextBox>("TextBoxEmail").text(), "Debugged");
  user::click(*debug, "CommandButtonCopy");
  // Copy puts the folder, mail and attachment lines on the clipboard with German labels, separated
  // by CRLF.
  EXPECT_EQ(env.clipboard.text(), "Ordner: \\\\Mail\\Inbox\r\nE-Mail: Debugged\r\nAnlage: ");
  // The window's visible state is kept in the settings.
  EXPECT_EQ(ctx().settings.get("General", "frmDebug"), "visible");
  user::closeBox(*debug);
  // Closing the debug window sets the shared cancel flag, unlike closing the status window.
  EXPECT_TRUE(ctx().state.cancel);
}

TEST_F(ProcessingRunTest, AnItemWindowRunProcessesItsMailAloneWithoutWindowOrSummary) {
  deliver(testMail("Opened"));
  deliver(testMail("Not opened"));
  // The item window is opened on "Opened", so the run must ignore "Not opened".
  Ref<ol::Inspector> inspector = env.application->Inspectors()->Add(item("Opened"));
  ProcessOptions options;
  options.scope = RunScope::ItemWindow;
  options.inspector = inspector;
  onItem = [](AddinContext& c, const Ref<ol::OutlookItem>&) {
    // During an item-window run the state says so and no status window exists.
    EXPECT_TRUE(c.state.itemWindow);
    EXPECT_EQ(c.forms.find("frmStatus"), nullptr);
  };
  RunResult result = run(options);
  EXPECT_EQ(seen, (std::vector<std::string>{"Opened"}));
  EXPECT_EQ(result.processed, 1);
  // No summary box appears for an item-window run.
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace qb::test
