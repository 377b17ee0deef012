/*
 * Checks the relinking of swapped-out attachment files: RelinkPath rewrites one stored path, and
 * RunRelink moves every file from the old folder to the new one and points each mail's info-file
 * records, comment and links at the new place. The fixture delivers kMails mails with two
 * attachments each, swaps them out into `files` and prepares a RelinkJob from `files` to `moved`
 * over the inbox. During a run a journal file exists. While it does, only the same job may run,
 * and running it finishes the interrupted work. Refusals must leave every file and record where it
 * was.
 */
#include "maintenance/Relink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/AttachmentComment.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"
#include "forms/UserActions.h"
#include "maintenance/RelinkPath.h"
#include "maintenance/frmMoveFolder.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// Matching ignores case, including non-ASCII letters, and must end on a whole path component
// ("/d/Attic" is not below "/d/Att"). A trailing separator on the old folder is optional. A path
// equal to the old folder, or a relative one, is returned unchanged with changed false.
TEST(RelinkPathTest, PathsBelowTheOldFolderMoveAndOthersStay) {
  struct Case {
    const char* path;
    const char* oldFolder;
    const char* newFolder;
    const char* expected;
    bool changed;
  } cases[] = {
      {"/d/Att/2009/Invoice.pdf", "/d/Att", "/e/Files/", "/e/Files/2009/Invoice.pdf", true},
      {"/D/ATT/x.pdf", "/d/Att", "/e/Files/", "/e/Files/x.pdf", true},
      {"/d/Attic/x.pdf", "/d/Att", "/e/Files/", "/d/Attic/x.pdf", false},
      {"/d/Att/x.pdf", "/d/Att/", "/e/Files/", "/e/Files/x.pdf", true},
      // A new folder picked without its separator still gets one before the rest.
      {"/d/Att/2009/x.pdf", "/d/Att", "/e/Files", "/e/Files/2009/x.pdf", true},
      {"/d/Att/a/b/x.pdf", "/d/Att", "/e", "/e/a/b/x.pdf", true},
      {"/d/ÄRGER/x.pdf", "/d/ärger", "/e/", "/e/x.pdf", true},
      {"x.pdf", "/d/Att", "/e/", "x.pdf", false},
      {"/d/Att", "/d/Att", "/e/", "/d/Att", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Set to true first, so a false result proves RelinkPath clears the flag itself.
    bool changed = true;
    EXPECT_EQ(RelinkPath(c.path, c.oldFolder, c.newFolder, changed), c.expected);
    EXPECT_EQ(changed, c.changed);
  }
}

// Fixed contents whose MD5 the swap-out records; after the move each file must still hash to the
// recorded value.
const std::string kPdf = "%PDF-1.4\n% an invoice\n";
const std::string kText = "plain notes\n";

// Processed mails whose files lie in `files`, moved to `moved` and relinked.
class RelinkTest : public SwapOutFixture {
 protected:
  // `moved` is only named here and not created. The dialog test creates it itself before picking
  // it. The job's old folder has no trailing separator, unlike what the dialog shows.
  void SetUp() override {
    SwapOutFixture::SetUp();
    moved = dir / "Moved";
    for (int i = 1; i <= kMails; ++i) {
      const std::string n = std::to_string(i);
      auto mail =
          deliver(receivedMail("Mail " + n, {{.name = "Invoice" + n + ".pdf", .bytes = kPdf},
                                             {.name = "notes" + n + ".txt", .bytes = kText}}));
      ASSERT_TRUE(swapOut(mail));
    }
    job.oldFolder = files.string();
    job.newFolder = moved.string();
    job.folder = ctx->application->Session()->GetDefaultFolder(ol::olFolderInbox);
  }

  // Rereads the mail so the records come from what is stored, not from an object already in
  // memory. Field 2 of a record holds the file path and field 6 the MD5 the checks compare with.
  AttachmentRecords recordsOf(const std::string& subject) {
    auto mail = reread(subject);
    Ref<ol::Attachments> attachments;
    AttachmentRecords records;
    GetAttachments(*ctx, mail, attachments, records, false);
    return records;
  }

  // Every mail's info file and comment point below the new folder, at files with the
  // recorded MD5; nothing is left below the old one.
  void expectAllRelinked() {
    for (int i = 1; i <= kMails; ++i) {
      const std::string subject = "Mail " + std::to_string(i);
      SCOPED_TRACE(subject);
      const AttachmentRecords records = recordsOf(subject);
      ASSERT_EQ(records.size(), 2u);
      for (const AttachmentRecord& r : records) {
        // rfind(prefix, 0) == 0 is a starts-with test. The appended "/" keeps a sibling such as
        // "MovedX" from passing.
        EXPECT_EQ(r[2].rfind(moved.string() + "/", 0), 0u) << r[2];
        EXPECT_EQ(ctx->platform.digest.md5OfFile(r[2]), r[6]) << r[2];
      }
      const std::string body = reread(subject)->HTMLBody();
      // The first record's file URL must appear in the body, and no URL under the old folder may
      // remain. Quillbox.txt is the one attachment swap-out leaves on each mail.
      EXPECT_NE(body.find(FileUrl(records[0][2])), std::string::npos) << body;
      EXPECT_EQ(body.find(FileUrl(files.string() + "/")), std::string::npos) << body;
      EXPECT_EQ(attachmentNames(reread(subject)), std::vector<std::string>{"Quillbox.txt"});
    }
    // All 2 × 4 = 8 files now lie below the new folder, none below the old, and the journal is
    // gone once the run ends.
    EXPECT_TRUE(filed(files).empty());
    EXPECT_EQ(filed(moved).size(), 2u * kMails);
    EXPECT_FALSE(fs::exists(RelinkJournalPath(*ctx)));
  }

  static constexpr int kMails = 4;
  fs::path moved;
  RelinkJob job;
};

TEST_F(RelinkTest, MovesTheFilesAndPointsCommentInfoFileAndLinksAtThem) {
  const AttachmentRecords before = recordsOf("Mail 1");
  const RelinkOutcome outcome = RunRelink(*ctx, job);
  EXPECT_EQ(outcome.refusal, "");
  EXPECT_EQ(outcome.total, kMails);
  EXPECT_EQ(outcome.changed, kMails);
  EXPECT_TRUE(outcome.failed.empty());
  EXPECT_EQ(outcome.moveError, "");
  expectAllRelinked();
  const AttachmentRecords after = recordsOf("Mail 1");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Each record has at least nine fields. Apart from the path in field 2, every field must be
    // byte-for-byte what it was before.
    for (std::size_t f = 0; f < 9; ++f) {
      if (f != 2) {
        EXPECT_EQ(after[i][f], before[i][f]) << "only the path changes";
      }
    }
  }
}

TEST_F(RelinkTest, RefusesBeforeAnythingMoves) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {"same folder", [&] { job.newFolder = files.string() + "/"; }, "choose different folder"},
      {"inside the old folder", [&] { job.newFolder = (files / "sub").string(); }, "inside"},
      {"names taken",
       [&] {
         // Puts a file at the same relative path the first attachment would take below the new
         // folder, so moving would collide with it.
         const fs::path taken = fs::path(recordsOf("Mail 1")[0][2]).lexically_relative(files);
         fs::create_directories((moved / taken).parent_path());
         writeFile(moved / taken, "another file");
       },
       "already holds files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset before each case's arrange step, so one case's change of new folder does not carry
    // into the next.
    job.newFolder = moved.string();
    c.arrange();
    const RelinkOutcome outcome = RunRelink(*ctx, job);
    EXPECT_NE(outcome.refusal.find(c.message), std::string::npos) << outcome.refusal;
    // All eight files still lie in the old folder, the first record still points there, and no
    // journal was written.
    EXPECT_EQ(filed(files).size(), 2u * kMails) << "nothing moved";
    EXPECT_EQ(recordsOf("Mail 1")[0][2].rfind(files.string(), 0), 0u) << "nothing relinked";
    EXPECT_FALSE(fs::exists(RelinkJournalPath(*ctx)));
  }
}

// A crash at any step (thrown past the relink, as a kill would stop it) leaves a journal;
// running the same relink again ends with every mail relinked and no file lost.
TEST_F(RelinkTest, AnInterruptedRelinkIsFinishedByRunningItAgain) {
  // A local type nothing else catches, so it leaves RunRelink the way a killed process would stop
  // mid-run.
  struct Stopped {};
  for (const char* step : {"moved", "begun", "removed", "done"}) {
    SCOPED_TRACE(step);
    // Runs again at the start of every step, so each stop begins from newly delivered and
    // swapped-out mails.
    SetUp();
    int seen = 0;
    RelinkHooks hooks;
    hooks.fault = [&](const std::string& at) {
      // The hook names points in the run. At "moved" it stops on the first hit (2 − 1 = 1). At the
      // others it stops on the second (2 − 0 = 2), so at least one mail is already past that
      // point.
      if (at == step && ++seen == 2 - (std::string(step) == "moved")) throw Stopped{};
    };
    EXPECT_THROW(RunRelink(*ctx, job, hooks), Stopped);
    ASSERT_TRUE(fs::exists(RelinkJournalPath(*ctx)));
    // While the journal exists, a job with any other new folder is refused as interrupted.
    RelinkJob other = job;
    other.newFolder = (dir / "Elsewhere").string();
    EXPECT_NE(RunRelink(*ctx, other).refusal.find("interrupted"), std::string::npos);

    // The same job resumes and counts all four mails as changed, including those done before the
    // stop.
    const RelinkOutcome outcome = RunRelink(*ctx, job);
    EXPECT_TRUE(outcome.resumed);
    EXPECT_EQ(outcome.refusal, "");
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(outcome.changed, kMails);
    expectAllRelinked();
  }
}

// The dialog: the default rule's folder moves to the picked one, the mails of the chosen
// Outlook folder are relinked and the rule then files into the new folder.
TEST_F(RelinkTest, TheDialogMovesTheDefaultRulesFolderAndStoresTheNewOne) {
  Ref<ol::Folder> inbox = job.folder;
  // Stores the inbox as this profile's chosen folder, so the dialog opens with it preselected.
  settings::WriteProfileFolder(ctx->settings, "Settings",
                               ctx->application->Session()->CurrentProfileName(), "TextBoxFolder",
                               {"", inbox->EntryID(), inbox->StoreID(), inbox->FolderPath()});
  ShowFrmMoveFolder(*ctx);
  auto* form = dynamic_cast<frmMoveFolder*>(ctx->forms.find("frmMoveFolder"));
  ASSERT_TRUE(form);
  // The old folder shown is the default rule's save folder, with a trailing separator.
  EXPECT_EQ(form->get<forms::TextBox>("TextBoxOldFolder").text(), files.string() + "/");
  EXPECT_EQ(form->get<forms::TextBox>("TextBoxFolder").text(), inbox->FolderPath());

  // Start before a new folder is picked is refused with the different-folder message.
  env->ui.answerMsgBox(forms::vbOK, "different folder");
  ASSERT_TRUE(forms::user::click(*form, "CommandButtonStart"));

  fs::create_directories(moved);
  // The folder dialog is answered only after `moved` exists. The text "neuen Ordner" must appear
  // in its prompt.
  env->ui.answerFolderDialog(moved.string(), "neuen Ordner");
  ASSERT_TRUE(forms::user::click(*form, "CommandButtonNewFolder"));
  env->ui.answerMsgBox(forms::vbOK, "Please close all e-mails");
  env->ui.answerMsgBox(forms::vbOK, "Processed e-mails: 4 of 4");
  ASSERT_TRUE(forms::user::click(*form, "CommandButtonStart"));
  env->ui.verify();
  expectAllRelinked();
  const std::string rule = settings::RuleSection(defaultEntry(), "Default Rule");
  // After the run, the default rule files into the new folder, and the dialog shows that folder as
  // the old one for any further move.
  EXPECT_EQ(ctx->settings.get(rule, "ReceiveSwapOutTextBoxSaveFolder"), moved.string() + "/");
  EXPECT_EQ(form->get<forms::TextBox>("TextBoxOldFolder").text(), moved.string() + "/");
}

}  // namespace
}  // namespace qb::test
