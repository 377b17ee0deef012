/*
 * Tests for bringing swapped-out attachments back into a mail from the files its info-file records
 * name. Each test builds a processed mail through the fixture, reads its records with recordsOf,
 * passes them to ReplaceLinksByAttachments or ReAttach, then rereads the mail from the store. It
 * then checks which attachments the mail holds, whether the comment is gone, and which stored
 * files were deleted or kept. Dialog answers are queued on env->ui before the call that shows
 * them, and verify is called afterwards; the UI transcript shows what the user was asked.
 */
#include "reply/ReAttach.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maintenance/TempFolders.h"
#include "reply/ReAttachFixture.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using forms::Shown;
using test::readFile;
using test::TestMail;
using test::writeFile;

// Adds one helper that picks the file dialogs out of everything the UI recorded, so a test can
// count them apart from message boxes.
class ReAttachTest : public test::ReAttachFixture {
 protected:
  std::vector<Shown> fileDialogs() const {
    std::vector<Shown> shown;
    // The transcript holds every shown form in order; only entries of kind FileDialog are copied,
    // in that same order.
    for (const Shown& s : env->ui.transcript())
      if (s.kind == Shown::Kind::FileDialog) shown.push_back(s);
    return shown;
  }
};

// Six records, one per action. Saved and numbered files come back and are deleted from disk.
// Linked and replaced files come back but stay on disk. Printed and copied records are skipped, so
// 4 of the 6 records become attachments.
TEST_F(ReAttachTest, EachActionIsBroughtBackOrKeptAsItsRecordSays) {
  start();
  const std::string saved = storeFile("Filed/Offer.pdf", "offer bytes");
  const std::string numbered = storeFile("Filed/Offer(1).pdf", "numbered bytes");
  const std::string linked = storeFile("Shared/Plan.dwg", "plan bytes");
  const std::string replaced = storeFile("Shared/List.xlsx", "list bytes");
  const std::string printed = storeFile("Filed/Printed.pdf", "printed bytes");
  const std::string copied = storeFile("Filed/Copied.pdf", "copied bytes");
  Ref<ol::MailItem> mail =
      processedMail("Actions", recordLine("saved", saved) + recordLine("numbered", numbered) +
                                   recordLine("linked", linked) + recordLine("replaced", replaced) +
                                   recordLine("printed", printed) + recordLine("copied", copied));
  ASSERT_TRUE(hasComment(mail));

  // Each AttachmentAdd event stores the guard flag as it is at that moment, so the test can show
  // the guard was set for all four additions and cleared once the call returns.
  std::vector<bool> guardWhileAdding;
  mail->Events().AttachmentAdd.connect(
      [&](const Ref<ol::Attachment>&) { guardWhileAdding.push_back(ctx->state.reattachGuard); });
  AttachmentRecords records = recordsOf(mail);
  ASSERT_EQ(records.size(), 6u);
  // The call consumes the records: on return the vector is empty, whatever was done with each one.
  EXPECT_TRUE(ReplaceLinksByAttachments(*ctx, mail, records, false));

  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(ctx->state.reattachGuard);
  EXPECT_EQ(guardWhileAdding, std::vector<bool>(4, true));
  Ref<ol::MailItem> stored = reread(mail);
  EXPECT_FALSE(hasComment(stored));
  const auto attachments = attachmentsOf(stored);
  ASSERT_EQ(attachments.size(), 4u);
  EXPECT_EQ(attachments.at("Offer.pdf").second, "offer bytes");
  EXPECT_EQ(attachments.at("Offer(1).pdf").second, "numbered bytes");
  EXPECT_EQ(attachments.at("Plan.dwg").second, "plan bytes");
  // The replaced file must arrive as an ordinary by-value attachment holding the file's bytes, not
  // as a link.
  EXPECT_EQ(attachments.at("List.xlsx"), std::make_pair(ol::olByValue, std::string("list bytes")));
  // Files of this mail alone go; linked and replaced ones, and skipped records, stay.
  EXPECT_FALSE(exists(saved));
  EXPECT_FALSE(exists(numbered));
  EXPECT_TRUE(exists(linked));
  EXPECT_TRUE(exists(replaced));
  EXPECT_TRUE(exists(printed));
  EXPECT_TRUE(exists(copied));
  // No temporary copy is left behind.
  EXPECT_TRUE(fs::is_empty(dir / "~tmp"));
  // A run where every file is found shows nothing to the user and reports no error.
  EXPECT_TRUE(env->ui.transcript().empty());
  EXPECT_TRUE(reporter->reports.empty());
}

// Every record here is printed or copied, so nothing comes back. With no attachment of its own,
// the call returns false and the mail keeps its comment and info file. With Own.txt in the mail,
// the call returns true and both the comment and the info file are removed.
TEST_F(ReAttachTest, RecordsWithNothingToBringBackLeaveTheCommentUnlessTheMailHoldsAFile) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    bool expected;
  };
  for (const Case& c : std::vector<Case>{{{}, false}, {{{"Own.txt", "own"}}, true}}) {
    start();
    const std::string printed = storeFile("Filed/Printed.pdf", "printed");
    const std::string copied = storeFile("Filed/Copied.pdf", "copied");
    Ref<ol::MailItem> mail = processedMail(
        "Skipped", recordLine("printed", printed) + recordLine("copied", copied), c.files);
    AttachmentRecords records = recordsOf(mail);
    EXPECT_EQ(ReplaceLinksByAttachments(*ctx, mail, records, false), c.expected);
    Ref<ol::MailItem> stored = reread(mail);
    EXPECT_EQ(hasComment(stored), !c.expected);
    // The info file counts as an attachment. While the comment stays, the total is the mail's own
    // files plus one; for example, no own files gives 0 + 1 = 1.
    EXPECT_EQ(attachmentsOf(stored).count(kInfoFileName), c.expected ? 0u : 1u);
    EXPECT_EQ(attachmentsOf(stored).size(), c.files.size() + (c.expected ? 0 : 1));
    EXPECT_TRUE(exists(printed));
    EXPECT_TRUE(exists(copied));
  }
}

TEST_F(ReAttachTest, AMovedFolderIsAskedForOnceAndRememberedForEveryLaterFile) {
  start();
  const std::string oldFolder = (dir / "Documents" / "Att" / "2009").string() + "/";
  const std::string newFolder = (dir / "Archive").string() + "/";
  // The files exist only in the new folder, and each holds its own name as content, so a content
  // check shows which file was attached.
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) writeFile(newFolder + name, name);
  // The compatibility import keeps plain folders in the same list.
  ctx->settings.set("Options", "SearchPathes", "/srv/other tool/");
  Ref<ol::MailItem> first = processedMail(
      "Moved", recordLine("saved", oldFolder + "a.pdf") + recordLine("saved", oldFolder + "b.pdf"));
  Ref<ol::MailItem> second = processedMail("Moved later", recordLine("saved", oldFolder + "c.pdf"));

  // The only queued answer picks a.pdf in the new folder; it is given with the title the dialog is
  // expected to show.
  env->ui.answerFileDialog({newFolder + "a.pdf"}, "Attachment not found:");
  AttachmentRecords records = recordsOf(first);
  EXPECT_TRUE(ReplaceLinksByAttachments(*ctx, first, records, false));
  records = recordsOf(second);
  EXPECT_TRUE(ReplaceLinksByAttachments(*ctx, second, records, false));

  // The pair is appended after the existing plain entry with ';' as separator, in the form old
  // folder '=' new folder, both ending in '/'.
  EXPECT_EQ(ctx->settings.get("Options", "SearchPathes"),
            "/srv/other tool/;" + oldFolder + "=" + newFolder);
  const auto dialogs = fileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Attachment not found:");
  // The dialog offers the missing file's name alone, not its old path.
  EXPECT_EQ(dialogs[0].defaultText, "a.pdf");
  EXPECT_EQ(attachmentsOf(reread(first)).at("b.pdf").second, "b.pdf");
  EXPECT_EQ(attachmentsOf(reread(second)).at("c.pdf").second, "c.pdf");
  // Found in its new place, a saved file goes from there.
  EXPECT_FALSE(exists(newFolder + "a.pdf"));
  EXPECT_FALSE(exists(newFolder + "c.pdf"));
  env->ui.verify();
}

// Picking Other.pdf for a record named Offer.pdf is refused. The call returns false and no folder
// mapping is saved. The picked file is not deleted, and the mail keeps its comment and its single
// record.
TEST_F(ReAttachTest, AFilePickedUnderAnotherNameIsRefusedAndNothingIsRemembered) {
  start();
  const std::string missing = (dir / "Documents" / "Gone" / "Offer.pdf").string();
  const std::string other = storeFile("Elsewhere/Other.pdf", "other");
  Ref<ol::MailItem> mail = processedMail("Other name", recordLine("saved", missing));
  env->ui.answerFileDialog({other});
  AttachmentRecords records = recordsOf(mail);
  EXPECT_FALSE(ReplaceLinksByAttachments(*ctx, mail, records, false));
  EXPECT_EQ(ctx->settings.get("Options", "SearchPathes"), "");
  EXPECT_TRUE(exists(other));
  Ref<ol::MailItem> stored = reread(mail);
  EXPECT_TRUE(hasComment(stored));
  EXPECT_EQ(recordsOf(stored).size(), 1u);
  env->ui.verify();
}

// Runs twice. With the ignore option on (English), a missing record is passed over with no dialog.
// With it off (German), one file dialog with the localized title and the missing name is shown,
// and cancelling it skips the file. In both runs the found file is attached and the call returns
// true.
TEST_F(ReAttachTest, AMissingFileIsSkippedSilentlyOrAfterAskingByTheIgnoreOption) {
  for (const bool ignore : {true, false}) {
    start(ignore ? "English" : "German");
    ctx->settings.setBool("Settings", "CheckBoxIgnoreMissingAttachments", ignore);
    const std::string present = storeFile("Filed/Here.pdf", "here");
    const std::string missing = (dir / "Documents" / "Filed" / "Gone.docx").string();
    Ref<ol::MailItem> mail =
        processedMail("Missing", recordLine("saved", missing) + recordLine("saved", present));
    if (!ignore) env->ui.answerFileDialog({});  // cancelled
    AttachmentRecords records = recordsOf(mail);
    EXPECT_TRUE(ReplaceLinksByAttachments(*ctx, mail, records, false));
    const auto dialogs = fileDialogs();
    ASSERT_EQ(dialogs.size(), ignore ? 0u : 1u);
    if (!ignore) {
      EXPECT_EQ(dialogs[0].title, "Anlage nicht gefunden:");
      EXPECT_EQ(dialogs[0].defaultText, "Gone.docx");
    }
    const auto attachments = attachmentsOf(reread(mail));
    // Only Here.pdf remains: the missing record adds nothing and the info file is gone.
    EXPECT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.count("Here.pdf"), 1u);
    env->ui.verify();
  }
}

TEST_F(ReAttachTest, ALinkAttachmentOfAnotherToolMakesWayForItsFile) {
  start();
  const std::string report = storeFile("Other/report.pdf", "report");
  Ref<ol::MailItem> mail = deliver(mailText("Link", {{"report.drv", "link"}, {"keep.txt", "k"}}));
  // One record built by hand, with fields in info-file order: index 1 is the action, 2 the stored
  // path, 3 the name. The name has a second part after ';', report.drv, which names the link
  // attachment the returned file takes the place of; keep.txt is left untouched.
  AttachmentRecords records(1);
  records[0][1] = "";
  records[0][2] = report;
  records[0][3] = "report.pdf;report.drv";
  // ReAttach is called directly on a mail without info file or comment; false means it is not
  // limited to changed files.
  EXPECT_TRUE(ReAttach(*ctx, mail, records, false));
  const auto attachments = attachmentsOf(reread(mail));
  EXPECT_EQ(attachments.count("report.drv"), 0u);
  EXPECT_EQ(attachments.at("report.pdf").second, "report");
  EXPECT_EQ(attachments.count("keep.txt"), 1u);
  EXPECT_FALSE(exists(report));  // an empty action is the file of this mail alone
}

TEST_F(ReAttachTest, AStoredMessageFileComesBackAsAnAttachedItemWithoutItsExtension) {
  start();
  // The TestMail is turned into its raw message text, which becomes the stored file's content.
  const std::string message = TestMail{.from = "Anna Berg <anna@berg.example>",
                                       .to = "",
                                       .subject = "Meeting",
                                       .messageId = "meeting@test",
                                       .text = "Tuesday at ten."};
  const std::string stored = storeFile("Filed/Meeting.msg", message);
  Ref<ol::MailItem> mail = processedMail("Item", recordLine("saved", stored));
  AttachmentRecords records = recordsOf(mail);
  EXPECT_TRUE(ReplaceLinksByAttachments(*ctx, mail, records, false));
  const auto attachments = attachmentsOf(reread(mail));
  ASSERT_EQ(attachments.size(), 1u);
  ASSERT_EQ(attachments.count("Meeting"), 1u);
  EXPECT_EQ(attachments.at("Meeting").first, ol::olEmbeddeditem);
  EXPECT_NE(attachments.at("Meeting").second.find("Tuesday at ten."), std::string::npos);
  EXPECT_FALSE(exists(stored));
}

// With the last argument true, Same.txt, whose record digest matches the file on disk, is left
// out. Changed.txt, whose record digest differs from the file's, is attached and deleted.
TEST_F(ReAttachTest, OnlyChangedFilesComeBackWhenAsked) {
  start();
  const std::string same = storeFile("Filed/Same.txt", "same");
  const std::string changed = storeFile("Filed/Changed.txt", "changed later");
  const std::string sameDigest = env->digest.md5OfFile(same);
  Ref<ol::MailItem> mail = processedMail(
      "Changed", recordLine("saved", same, "", sameDigest) +
                     recordLine("saved", changed, "", "0123456789ABCDEF0123456789ABCDEF"));
  AttachmentRecords records = recordsOf(mail);
  EXPECT_TRUE(ReAttach(*ctx, mail, records, true));
  const auto attachments = attachmentsOf(reread(mail));
  EXPECT_EQ(attachments.count("Same.txt"), 0u);
  EXPECT_EQ(attachments.at("Changed.txt").second, "changed later");
  // An unchanged file was not brought back, so it must not go from disk either.
  EXPECT_TRUE(exists(same));
  EXPECT_FALSE(exists(changed));
}

// The save fails after the file was attached, so the stored file must stay with its content. The
// call returns false, the records are consumed and the guard is cleared. Exactly one report is
// made, beginning with the routine's name, and the store still holds the comment and the info
// file.
TEST_F(ReAttachTest, AStoredFileStaysWhenTheMailCannotBeSaved) {
  start();
  const std::string saved = storeFile("Filed/Offer.pdf", "offer");
  Ref<ol::MailItem> mail = processedMail("Unsaved", recordLine("saved", saved));
  AttachmentRecords records = recordsOf(mail);
  // The Maildir's tmp/ is where every save writes first; a file in its place fails the save.
  fs::remove_all(env->storeRoot() / "tmp");
  writeFile(env->storeRoot() / "tmp", "not a folder");

  EXPECT_FALSE(ReplaceLinksByAttachments(*ctx, mail, records, false));
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(ctx->state.reattachGuard);
  EXPECT_TRUE(exists(saved));
  EXPECT_EQ(readFile(saved), "offer");
  ASSERT_EQ(reporter->reports.size(), 1u);
  EXPECT_EQ(reporter->reports[0].rfind("basSwapIn.ReAttach: ", 0), 0u);

  // Puts tmp back as a folder so the store can be used for the checks that follow.
  fs::remove(env->storeRoot() / "tmp");
  fs::create_directories(env->storeRoot() / "tmp");
  Ref<ol::MailItem> stored = reread(mail);
  EXPECT_TRUE(hasComment(stored));
  EXPECT_EQ(attachmentsOf(stored).size(), 1u);  // the info file alone
}

// Three saved records, and copying the second into the temporary folder fails because a folder of
// that name is in the way. The run stops there and one German message box names the failing path.
// The mail is saved with First.pdf, its comment and its info file, and only the first stored file
// is deleted.
TEST_F(ReAttachTest, AFailedCopyEndsTheRunAndKeepsTheComment) {
  start("German");
  const std::string first = storeFile("Filed/First.pdf", "first");
  const std::string second = storeFile("Filed/Second.pdf", "second");
  const std::string third = storeFile("Filed/Third.pdf", "third");
  Ref<ol::MailItem> mail =
      processedMail("Copy fails", recordLine("saved", first) + recordLine("saved", second) +
                                      recordLine("saved", third));
  AttachmentRecords records = recordsOf(mail);
  // A folder in the way of the second copy.
  writeFile(fs::path(GetTempFolder(*ctx)) / "Second.pdf" / "inside", "x");
  // The OK answer for the error box is matched by the box's opening text.
  env->ui.answerMsgBox(forms::vbOK, "Fehler beim importieren der Anlage");

  EXPECT_FALSE(ReplaceLinksByAttachments(*ctx, mail, records, false));
  // The message is the heading, the path and a closing line, each part set apart by a blank line
  // (CR LF twice).
  EXPECT_EQ(env->ui.messages(),
            std::vector<std::string>{"Fehler beim importieren der Anlage\r\n\r\n" + second +
                                     "\r\n\r\nBitte kontaktieren Sie den Programmhersteller."});
  Ref<ol::MailItem> stored = reread(mail);
  EXPECT_TRUE(hasComment(stored));
  const auto attachments = attachmentsOf(stored);
  EXPECT_EQ(attachments.size(), 2u);
  EXPECT_EQ(attachments.at("First.pdf").second, "first");
  EXPECT_EQ(attachments.count(kInfoFileName), 1u);
  // The first file is in the saved mail; the others were never brought back.
  EXPECT_FALSE(exists(first));
  EXPECT_TRUE(exists(second));
  EXPECT_TRUE(exists(third));
  env->ui.verify();
}

// The records travel inside the mail, so whoever wrote the mail chose their paths. A file
// outside the attachment folders, or one whose digest differs from its record's, comes into
// the mail (and goes to the trash) only when the user says so; the question names it.
// Records of this or an earlier installation whose files lie in those folders come back as
// they always did.
TEST_F(ReAttachTest, AFileNotFiledForTheMailIsTakenOnlyWhenTheUserSaysSo) {
  // Each row gives where the file lies, whether its record's digest is wrong, the queued
  // message-box answer and whether the file ends up attached.
  struct Case {
    const char* what;
    std::string where;  // "user", "rule" (a rule's own save folder) or "outside"
    bool wrongDigest;
    int answer;  // 0: no question
    bool taken;
  };
  // Only a file in the user folder or in a rule's save folder, with a matching digest, comes in
  // without a question. A file outside those folders, or one whose digest differs, raises a
  // question and is taken only on Yes.
  const Case cases[] = {
      {"user folder, digest matches", "user", false, 0, true},
      {"rule's save folder, digest matches", "rule", false, 0, true},
      {"outside, answered No", "outside", false, forms::vbNo, false},
      {"outside, answered Yes", "outside", false, forms::vbYes, true},
      {"changed since filing, answered No", "user", true, forms::vbNo, false},
      {"changed since filing, answered Yes", "user", true, forms::vbYes, true},
  };
  // One installation for all rows: the trash is found through the home folder of the first.
  start();
  // Registers a rule's save folder, so a file under dir/Invoices counts as filed; dir/Private is
  // in neither folder.
  ctx->settings.set("Recipients\\@reller.example\\SwapOutRules\\Invoices",
                    "ReceiveSwapOutTextBoxSaveFolder", (dir / "Invoices").string() + "/");
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own file name, Plan1.pdf to Plan6.pdf, so no row sees another row's file.
    const std::string name = "Plan" + std::to_string(++row) + ".pdf";
    std::string path = storeFile("Filed/" + name, "plan");
    if (c.where != "user") {
      path = (dir / (c.where == "rule" ? "Invoices" : "Private") / name).string();
      writeFile(path, "plan");
    }
    // The wrong-digest rows use a digest that differs from the file's own.
    const std::string digest =
        c.wrongDigest ? "0123456789ABCDEF0123456789ABCDEF" : env->digest.md5OfFile(path);
    Ref<ol::MailItem> mail =
        processedMail("Doubt " + std::to_string(row), recordLine("saved", path, "", digest));
    // The answer is matched by the path, which the question must therefore name.
    if (c.answer) env->ui.answerMsgBox(c.answer, path);
    AttachmentRecords records = recordsOf(mail);

    EXPECT_EQ(ReplaceLinksByAttachments(*ctx, mail, records, false), c.taken);
    EXPECT_EQ(attachmentsOf(reread(mail)).count(name), c.taken ? 1u : 0u);
    // A taken file leaves its path, since the question says it is moved to the trash; a refused
    // file stays where it is.
    EXPECT_EQ(exists(path), !c.taken);
    EXPECT_EQ(hasComment(reread(mail)), !c.taken);
    if (c.answer) {
      ASSERT_FALSE(env->ui.transcript().empty());
      const auto& shown = env->ui.transcript().back();
      EXPECT_EQ(shown.title, "Quillbox");
      EXPECT_EQ(shown.buttons, "YesNo");
      // The second button, No, is the default.
      EXPECT_EQ(shown.defaultButton, 2);
      EXPECT_NE(shown.text.find(c.where == "outside" ? "outside the attachment folders"
                                                     : "changed after it was saved"),
                std::string::npos)
          << shown.text;
      EXPECT_NE(shown.text.find("moved to the trash"), std::string::npos) << shown.text;
    }
    env->ui.verify();
  }
}

// GetTempFile copies a stored file into the temporary folder under a name taken from the requested
// one. A .msg extension is dropped in either case, and path separators become underscores. An
// empty name falls back to the stored file's name. A symlink already at the target name is
// replaced by a regular file rather than followed.
TEST_F(ReAttachTest, TemporaryCopiesStayPrivateAndInsideTheTemporaryFolder) {
  start();
  const std::string stored = storeFile("Filed/Meeting.msg", "copy me");
  const std::string victim = storeFile("victim.txt", "keep me");
  const std::string folder = GetTempFolder(*ctx);
  // A link planted under the copy's name is replaced, never written through.
  fs::create_symlink(victim, folder + "Planted.pdf");
  struct Case {
    std::string name, copy;
  };
  for (const Case& c : std::vector<Case>{{"Meeting.msg", "Meeting"},
                                         {"Notes.MSG", "Notes"},
                                         {"Planted.pdf", "Planted.pdf"},
                                         {"../../escape.pdf", ".._.._escape.pdf"},
                                         {"", "Meeting.msg"}}) {
    const std::string copy = GetTempFile(*ctx, stored, c.name);
    EXPECT_EQ(copy, folder + c.copy) << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << c.name;
    EXPECT_EQ(readFile(copy), "copy me") << c.name;
  }
  EXPECT_EQ(readFile(victim), "keep me");
  EXPECT_FALSE(exists((dir / "escape.pdf").string()));
  // The folder's permission bits must be exactly owner read, write and execute, with none for
  // group or others.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(env->ui.transcript().empty());

  // A temporary folder that is a link to somewhere else is not taken.
  fs::create_directories(dir / "elsewhere");
  fs::remove_all(folder);
  fs::create_directory_symlink(dir / "elsewhere", dir / "~tmp");
  // A temporary folder that is a link makes GetTempFile show the English import error once and
  // return an empty path, and nothing is written through the link.
  env->ui.answerMsgBox(forms::vbOK, "Error when importing the attachment");
  EXPECT_EQ(GetTempFile(*ctx, stored, "Meeting.msg"), "");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  env->ui.verify();
}

}  // namespace
}  // namespace qb
