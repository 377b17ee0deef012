/*
 * Tests for what happens to a processed mail's recorded files when the user replies to it or
 * forwards it. Each test sets options under a recipient entry, processes a mail through the
 * fixture, and clicks the host's response button. It waits for the check timer to stop, then
 * inspects the response's attachments and comment. SetUp connects the host and opens a main
 * window. TearDown fails on any error report and calls verify on the UI.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/ItemTests.h"
#include "forms/ListControls.h"
#include "linux/maildir/MaildirUserActions.h"
#include "reply/ReAttachFixture.h"
#include "reply/ReplyForward.h"

namespace qb::test {
namespace {

using namespace std::chrono_literals;
using maildir::Response;

// The add-in connected to the Maildir host with a main window; replies and forwards are made
// through the host's buttons and handled by the check timer's tick, as a user's clicks are.
class ReplyForwardTest : public ReAttachFixture {
 protected:
  void SetUp() override {
    start();
    env->connect();
    ctx->errorReporter = reporter;
    explorer = env->openExplorer();
  }
  void TearDown() override {
    // The message after << is built only when the expectation fails, so front() is read only when
    // there is at least one report.
    EXPECT_TRUE(reporter->reports.empty()) << reporter->reports.front();
    env->ui.verify();
  }

  // Answers the original with the host's button and lets the check timer tick.
  Ref<ol::MailItem> respond(const Ref<ol::MailItem>& original, Response kind) {
    original->Display();
    Ref<ol::MailItem> response = maildir::respond(original, kind);
    EXPECT_TRUE(response);
    // The timer id is 0 once the tick has handled the response; after two seconds the wait counts
    // as failed.
    EXPECT_TRUE(env->eventLoop.waitUntil([this] { return ctx->state.timerId == 0; }, 2s));
    return response;
  }

  // The response as the store has it, or as it is when it was never saved.
  Ref<ol::MailItem> current(const Ref<ol::MailItem>& mail) {
    // A response left unsaved has no entry ID and so nothing to reread; it is returned as it is.
    return mail->EntryID().empty() ? mail : reread(mail);
  }

  std::string digestOf(const std::string& path) { return env->digest.md5OfFile(path); }

  void setOption(const std::string& entry, const std::string& sub, const std::string& key,
                 const std::string& value) {
    // Options are kept under Recipients\<entry>\<sub>, where entry is a domain beginning with '@',
    // an address, or the default entry.
    ctx->settings.set("Recipients\\" + entry + "\\" + sub, key, value);
  }
  std::string defaultEntry() const { return "All (default settings)"; }

  Ref<ol::Explorer> explorer;
};

// Both files are recorded with their digests, and then b.pdf is edited. The reply carries only
// b.pdf, the file whose digest no longer matches, and the reply is saved by the add-in.
TEST_F(ReplyForwardTest, ReplyWithChangedCarriesOnlyTheEditedFileAndLosesTheComment) {
  const std::string a = storeFile("a.pdf", "first");
  const std::string b = storeFile("b.pdf", "second");
  auto original = processedMail(
      "Plans", recordLine("saved", a, "", digestOf(a)) + recordLine("saved", b, "", digestOf(b)));
  writeFile(b, "second, edited");

  auto reply = current(respond(original, Response::Reply));

  const auto files = attachmentsOf(reply);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.count("b.pdf"), 1u);
  EXPECT_EQ(files.at("b.pdf").second, "second, edited");
  EXPECT_FALSE(hasComment(reply));
  EXPECT_TRUE(IsProgramMail(*ctx, reply));  // built and saved by the add-in
  EXPECT_TRUE(exists(a) && exists(b));      // sending back never takes the stored files away
}

// A forward carries the stored a.pdf and the mail's own keep.txt, but neither the info file nor
// the comment.
TEST_F(ReplyForwardTest, ForwardWithAllCarriesStoredFilesAndRealAttachmentsButNoInfoFile) {
  const std::string a = storeFile("a.pdf", "stored");
  auto original = processedMail("Offer", recordLine("saved", a, "", digestOf(a)),
                                {{"keep.txt", "kept in the mail"}});
  ASSERT_EQ(attachmentsOf(original).count("Quillbox.txt"), 1u);

  auto forward = respond(original, Response::Forward);
  forward = current(forward);

  const auto files = attachmentsOf(forward);
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(files.count("keep.txt"), 1u);
  ASSERT_EQ(files.count("a.pdf"), 1u);
  EXPECT_EQ(files.at("a.pdf").second, "stored");
  EXPECT_EQ(files.count("Quillbox.txt"), 0u);
  EXPECT_FALSE(hasComment(forward));
}

// The default entry sends everything back, yet Reply All is left alone until an entry sets
// ReplyCheckBoxReplyToAll. Until then the response is never saved and keeps the comment.
TEST_F(ReplyForwardTest, ReplyAllIsHandledOnlyWhenAnEntryOpensTheGate) {
  const std::string a = storeFile("a.pdf", "stored");
  setOption(defaultEntry(), "ReplySettings", "ReplyOptionButtonAttachments",
            "SendBackAllAttachments");
  auto original = processedMail("Gate", recordLine("saved", a, "", digestOf(a)));

  auto closed = current(respond(original, Response::ReplyAll));
  EXPECT_TRUE(closed->EntryID().empty());
  EXPECT_TRUE(attachmentsOf(closed).empty());
  EXPECT_TRUE(hasComment(closed));  // nothing at all changed

  // The reply goes to the sender alone; its domain's entry opens the gate.
  setOption("@reller.example", "ReplySettings", "ReplyCheckBoxReplyToAll", "True");
  auto open = current(respond(original, Response::ReplyAll));
  EXPECT_EQ(attachmentsOf(open).count("a.pdf"), 1u);
  EXPECT_FALSE(hasComment(open));
}

// The sender's domain entry says None while the default entry says all. The domain wins, so
// nothing is attached, yet the comment is still removed.
TEST_F(ReplyForwardTest, TheDomainEntryDecidesForASingleRecipientShownByName) {
  const std::string a = storeFile("a.pdf", "stored");
  auto original = processedMail("Domain", recordLine("saved", a, "", digestOf(a)));
  setOption("@reller.example", "ReplySettings", "ReplyOptionButtonAttachments", "None");
  setOption(defaultEntry(), "ReplySettings", "ReplyOptionButtonAttachments",
            "SendBackAllAttachments");

  auto reply = current(respond(original, Response::Reply));
  EXPECT_TRUE(attachmentsOf(reply).empty());  // the domain said "None"
  EXPECT_FALSE(hasComment(reply));
}

// The sender's display name arrives as an RFC 2047 encoded word. The reply shows it decoded, and
// the address's own entry is what sends a.pdf back.
TEST_F(ReplyForwardTest, AnEncodedSenderNameIsMatchedDecoded) {
  const std::string a = storeFile("a.pdf", "stored");
  TestMail mail = mailText("Umlaut");
  mail.from = "=?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <juergen@mueller.example>";
  Ref<ol::MailItem> original = deliver(mail);
  InsertComment(*ctx, original, recordLine("saved", a, "", digestOf(a)), ol::olFormatPlain);
  original = reread(original);
  setOption("juergen@mueller.example", "ReplySettings", "ReplyOptionButtonAttachments",
            "SendBackAllAttachments");

  auto reply = current(respond(original, Response::Reply));
  EXPECT_EQ(reply->To(), "J\xc3\xbcrgen M\xc3\xbcller");
  EXPECT_EQ(attachmentsOf(reply).count("a.pdf"), 1u);  // the address's own entry decided
}

// With AskUser, choosing the selection option leads to the list of files, and selecting row 1
// (a.pdf) sends only that file. The stored choice is empty afterwards.
TEST_F(ReplyForwardTest, AskedTheUserChoosesASubset) {
  const std::string a = storeFile("a.pdf", "first");
  const std::string b = storeFile("b.pdf", "second");
  setOption(defaultEntry(), "ReplySettings", "ReplyOptionButtonAttachments", "AskUser");
  auto original = processedMail(
      "Choice", recordLine("saved", a, "", digestOf(a)) + recordLine("saved", b, "", digestOf(b)));
  // Queued form answers are used in order: first the ask form, then the selection form.
  env->ui.answerForm("frmAskUser").click("OptionButtonChoosedAttachments");
  // Rows run from the last record to the first: b.pdf, a.pdf.
  env->ui.answerForm("frmSelectAttachments")
      .run("rows",
           [](forms::Form& form) {
             auto& list = form.get<forms::ListBox>("ListBoxAttachments");
             ASSERT_EQ(list.listCount(), 2);
             EXPECT_EQ(list.list(0, 0), "b.pdf");
             EXPECT_EQ(list.list(1, 0), "a.pdf");
           })
      .select("ListBoxAttachments", 1)
      .click("CommandButtonSelected");

  auto reply = current(respond(original, Response::Reply));

  const auto files = attachmentsOf(reply);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.count("a.pdf"), 1u);
  EXPECT_FALSE(hasComment(reply));
  EXPECT_EQ(ctx->settings.get("General", "ChoosenAttachments"), "");
  ASSERT_GE(env->ui.transcript().size(), 2u);
  // The first two shown forms are the ask form and the selection form, told apart by their text.
  EXPECT_EQ(env->ui.transcript()[0].text, "Send back attachments ");
  EXPECT_EQ(env->ui.transcript()[1].text, "Select Attachments");
}

// Closing the ask form with its close box is read differently for each kind. A reply then gets
// nothing, while a forward gets the stored file but not the info file.
TEST_F(ReplyForwardTest, AskDialogClosedByItsBoxForwardsAllAndRepliesWithNone) {
  const std::string a = storeFile("a.pdf", "stored");
  setOption(defaultEntry(), "ReplySettings", "ReplyOptionButtonAttachments", "AskUser");
  setOption(defaultEntry(), "ForwardSettings", "ForwardOptionButtonAttachments", "AskUser");
  auto original = processedMail("Closed", recordLine("saved", a, "", digestOf(a)));

  env->ui.answerForm("frmAskUser").closeBox();
  auto reply = current(respond(original, Response::Reply));
  EXPECT_TRUE(attachmentsOf(reply).empty());

  env->ui.answerForm("frmAskUser").closeBox();
  auto forward = current(respond(original, Response::Forward));
  EXPECT_EQ(attachmentsOf(forward).count("a.pdf"), 1u);
  EXPECT_EQ(attachmentsOf(forward).count("Quillbox.txt"), 0u);
}

// A received mail can carry an info file of its own making: a file it names outside the
// folders this program files into goes nowhere unless the user says so, and the default
// answer is No.
TEST_F(ReplyForwardTest, ACraftedInfoFileCannotSendAFileFromTheHomeFolder) {
  // The file lies in the home folder, outside every filing folder, and its record's digest does
  // not match. The queued No keeps it out of the reply and on disk; No is also the default button.
  const std::string secret = (dir / ".secret").string();
  writeFile(secret, "private key");
  auto original = processedMail("Crafted", recordLine("saved", secret, "", "00"));

  env->ui.answerMsgBox(forms::vbNo, secret);
  auto reply = current(respond(original, Response::Reply));

  EXPECT_TRUE(attachmentsOf(reply).empty());
  EXPECT_TRUE(exists(secret));
  ASSERT_FALSE(env->ui.transcript().empty());
  EXPECT_EQ(env->ui.transcript().back().defaultButton, 2);
}

// The original is destroyed between the click and the timer tick. The response is then never
// saved, gets no attachments and keeps the comment it was given.
TEST_F(ReplyForwardTest, AnOriginalDeletedMeanwhileLeavesTheResponseAlone) {
  const std::string a = storeFile("a.pdf", "stored");
  auto original = processedMail("Gone", recordLine("saved", a, "", "00"));
  original->Display();
  auto reply = maildir::respond(original, Response::Reply);
  ASSERT_TRUE(reply);
  Ref<ol::OutlookItem> gone = original;
  DestroyItem(*ctx, gone);
  ASSERT_TRUE(env->eventLoop.waitUntil([this] { return ctx->state.timerId == 0; }, 2s));
  EXPECT_TRUE(reply->EntryID().empty());  // never saved
  EXPECT_TRUE(attachmentsOf(reply).empty());
  EXPECT_TRUE(hasComment(reply));
}

}  // namespace
}  // namespace qb::test
