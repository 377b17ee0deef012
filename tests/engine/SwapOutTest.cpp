/*
 * Exercises the swap-out of single received mails through the fixture. Each test writes settings
 * or rules, delivers a mail, runs SwapOut or ProcessItem, and checks both the files filed below
 * the rules' folder and the attachments the mail keeps, often after rereading it from disk. The
 * cases cover the existing-file policy, the size threshold, the choice of entry by sender, the
 * modifier keys, sensitivity, signed mails, moving, asking the user, deletion and the outcome
 * structure. Several tests that loop over cases call begin() for each one, so every case starts
 * with a fresh installation and an empty folder.
 */
#include "engine/SwapOut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/AttachmentComment.h"
#include "engine/AttachmentRecords.h"
#include "engine/ProcessAttachment.h"
#include "engine/ProcessItem.h"
#include "engine/SwapOutFixture.h"
#include "forms/MessageBox.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A small PDF body whose exact bytes are later compared with the filed copy.
const std::string kPdf = "%PDF-1.4\n% a small document\n";

class SwapOutTest : public SwapOutFixture {};

TEST_F(SwapOutTest, TheMailReadAgainFromDiskCarriesCommentAndInfoFileInsteadOfTheFile) {
  auto mail = deliver(
      receivedMail("Invoice", {{.name = "Invoice.pdf", .bytes = kPdf, .type = "application/pdf"}}));
  ASSERT_TRUE(swapOut(mail));
  EXPECT_EQ(filed(), Names{"Invoice.pdf"});

  // Rereading opens a new session on the store, so the checks below see what was saved to disk,
  // not the item in memory.
  auto again = reread("Invoice");
  ASSERT_TRUE(again);
  EXPECT_EQ(attachmentNames(again), Names{"Quillbox.txt"});
  EXPECT_NE(again->HTMLBody().find("Invoice.pdf"), std::string::npos) << again->HTMLBody();

  const fs::path info = dir / "info.txt";
  // The info file is saved to disk so that the records it holds can be read.
  again->Attachments()->Item(1)->SaveAsFile(info.string());
  const std::string records = readFile(info);
  EXPECT_NE(records.find(";saved;"), std::string::npos) << records;
  EXPECT_NE(records.find("Invoice.pdf"), std::string::npos) << records;
  // Only the first record line is parsed; its field at index 2 is the path of the filed copy,
  // whose bytes must equal kPdf.
  const auto record = AttachmentRecord::parse(records.substr(0, records.find("\r\n")));
  EXPECT_EQ(readFile(record[2]), kPdf) << "the record names the filed copy";
  EXPECT_TRUE(reporter->reports.empty()) << reporter->reports.front();
}

// The rule's existing-file policy: "0" numbers, "1" skips, "2" replaces, and anything else a
// rule may hold (an empty value, a word, another number) asks the user.
TEST_F(SwapOutTest, AnExistingFileIsTreatedByTheStoredPolicy) {
  // stored is the value written as the rule's existing-file setting, and asked says whether the
  // second, same-named file raises a prompt, which each case answers No.
  struct Case {
    const char* stored;  // nullptr: never written
    bool asked;
    Names filedAfter;
  } cases[] = {
      {nullptr, false, {"a(1).pdf", "a.pdf"}},
      {"0", false, {"a(1).pdf", "a.pdf"}},
      {"1", false, {"a.pdf"}},
      {"", true, {"a.pdf"}},
      {"Ask", true, {"a.pdf"}},
      {"7", true, {"a.pdf"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // begin() reinstalls and rewrites the default rule, so each case starts with an empty filed
    // list and, for nullptr, with no policy stored at all.
    begin();
    if (c.stored) {
      setRules(defaultEntry(),
               {{"Default Rule", "*.*", 0, {{"ReceiveSwapOutComboBoxExistingFiles", c.stored}}}});
    }
    // Distinct subjects give distinct message ids, because receivedMail hashes the subject into
    // the id.
    const std::string first = "First " + std::to_string(++n);
    ASSERT_TRUE(swapOut(deliver(receivedMail(first, {{.name = "a.pdf", .bytes = kPdf}}))));
    // The answer is queued before the second swap-out, whose a.pdf clashes with the first;
    // answering No keeps only the first copy.
    if (c.asked) env->ui.answerMsgBox(forms::vbNo, "\"a.pdf\" already exists!");
    const std::string second = "Second " + std::to_string(n);
    swapOut(deliver(receivedMail(second, {{.name = "a.pdf", .bytes = "%PDF other"}})));
    // Numbering keeps both files as a(1).pdf and a.pdf, while skipping or declining leaves only
    // a.pdf.
    EXPECT_EQ(filed(), c.filedAfter);
    env->ui.verify();
  }
}

TEST_F(SwapOutTest, AttachmentsUpToTheThresholdStay) {
  // Threshold 100 with unit 0: exact.bin has 102400 bytes, which is 100 × 1024, and stays, while
  // bigger.bin at 102401 is filed, so a size equal to the threshold is not bigger.
  setReceive(defaultEntry(), "ReceiveTextBoxAttachmentsBiggerAsSize", "100");
  setReceive(defaultEntry(), "ReceiveComboBoxAttachmentsBiggerAsUnit", "0");
  auto mail =
      deliver(receivedMail("Sizes", {{.name = "exact.bin", .bytes = std::string(102400, 'x')},
                                     {.name = "bigger.bin", .bytes = std::string(102401, 'y')}}));
  ASSERT_TRUE(swapOut(mail));
  EXPECT_EQ(filed(), Names{"bigger.bin"});
  EXPECT_EQ(attachmentNames(mail), (Names{"Quillbox.txt", "exact.bin"}));

  // ProcessAttachment reads the entry from the run state, so the entry is set before the direct
  // calls.
  ctx->state.entry = defaultEntry();
  // Index 2, because the info file now comes first.
  auto exact = mail->Attachments()->Item(2);
  EXPECT_EQ(ProcessAttachment(*ctx, exact), "FileTooSmall;");
  setReceive(defaultEntry(), "ReceiveComboBoxAttachmentsBiggerAsUnit",
             "1");  // megabytes
  // At 1 megabyte the 102400-byte file is still under the limit.
  setReceive(defaultEntry(), "ReceiveTextBoxAttachmentsBiggerAsSize", "1");
  EXPECT_EQ(ProcessAttachment(*ctx, exact), "FileTooSmall;");
}

TEST_F(SwapOutTest, TheSendersAddressThenDomainThenDefaultEntryDecides) {
  // The entries are the full address, the domain with a leading @, and the default entry; each
  // gets a rule that files into its own subfolder.
  const std::string address = "tomas@reller.example", domain = "@reller.example";
  struct Case {
    bool addressOn, domainOn, defaultOn;
    const char* folder;  // "" nothing is filed
  } cases[] = {
      {true, true, true, "address"},
      {false, true, true, "domain"},
      {false, false, true, "default"},
      {false, false, false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    begin();
    for (const auto& [entry, folder] : {std::pair{address, "address"}, std::pair{domain, "domain"},
                                        std::pair{defaultEntry(), "default"}}) {
      setRules(entry, {{"Rule",
                        "*.*",
                        0,
                        {{"ReceiveSwapOutTextBoxSaveFolder", (files / folder).string() + "/"}}}});
    }
    // Enabling decides the order: the address entry wins when on, then the domain, then the
    // default; with none on, nothing is filed and the attachment stays.
    enable(address, c.addressOn);
    enable(domain, c.domainOn);
    enable(defaultEntry(), c.defaultOn);
    const std::string subject = "Entry " + std::to_string(++n);
    auto mail = deliver(receivedMail(subject, {{.name = "a.pdf", .bytes = kPdf}}));
    // The comparison is true for every case but the last, whose empty folder name means swapOut
    // reports no change.
    EXPECT_EQ(swapOut(mail), *c.folder != '\0') << subject;
    if (*c.folder) {
      EXPECT_EQ(filed(files / c.folder), Names{"a.pdf"}) << subject;
      // One file in total shows that only the chosen entry filed anything.
      EXPECT_EQ(filed().size(), 1u) << subject;
    } else {
      EXPECT_TRUE(filed().empty()) << subject;
      EXPECT_EQ(attachmentNames(mail), Names{"a.pdf"}) << subject;
    }
  }
}

TEST_F(SwapOutTest, ModifierKeysChooseBetweenFilesAndPicturesOfTheBody) {
  struct Case {
    bool shift, ctrl;
    Names filed, left;
  } cases[] = {
      {false, false, {"report.pdf"}, {"Quillbox.txt", "logo.png"}},
      {false, true, {"logo.png"}, {"Quillbox.txt", "report.pdf"}},
      {true, false, {"logo.png", "report.pdf"}, {"Quillbox.txt"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    begin();
    // The keys are written as General settings rather than read from the keyboard.
    ctx->settings.setBool("General", "SHIFT", c.shift);
    ctx->settings.setBool("General", "CTRL", c.ctrl);
    const std::string subject = "Keys " + std::to_string(++n);
    auto mail = deliver(
        receivedMail(subject, {{.name = "logo.png",
                                .bytes = "PNG",
                                .type = "image/png",
                                .disposition = "inline",
                                .contentId = "logo@test"},
                               {.name = "report.pdf", .bytes = kPdf, .type = "application/pdf"}}));
    ASSERT_TRUE(swapOut(mail)) << subject;
    // With no key, only report.pdf is filed and the picture shown through cid: stays; Ctrl files
    // only the picture; Shift files both.
    EXPECT_EQ(filed(), c.filed) << subject;
    auto again = reread(subject);
    ASSERT_TRUE(again);
    Names left = attachmentNames(again);
    // Sorted, so the check does not depend on the order in which the reread attachments come back.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << subject;
  }
}

TEST_F(SwapOutTest, SignedMailsAreNeverSwappedOut) {
  const std::string bytes = readFile(testData("mime/smime-signed.eml"));
  auto mail = deliver(bytes);
  EXPECT_FALSE(swapOut(mail));
  long count = 0;
  // ProcessItem adds each processed mail to count; the signed mail adds none.
  ProcessItem(*ctx, mail, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(filed().empty());
  // Every message file in the store's cur folder must still equal the delivered bytes.
  for (const auto& file : fs::directory_iterator(env->storeRoot() / "cur")) {
    EXPECT_EQ(readFile(file.path()), bytes) << "the signed message was rewritten";
  }
}

TEST_F(SwapOutTest, PersonalMailsAreSkippedUnlessTheOptionAllowsThem) {
  TestMail personal = receivedMail("Personal", {{.name = "a.pdf", .bytes = kPdf}});
  // This header marks the mail Personal, which is skipped while the sensitivity option is off.
  personal.headers = "Sensitivity: Personal\r\n";
  auto mail = deliver(personal);
  long count = 0;
  ProcessItem(*ctx, mail, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(filed().empty());
  EXPECT_TRUE(env->ui.transcript().empty()) << "skipped without asking";

  ctx->settings.setBool("Options", "OptionsCheckBoxSensitivity", true);
  // count carries on from 0, so 1 means this second call processed the mail.
  ProcessItem(*ctx, mail, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(filed(), Names{"a.pdf"});
}

TEST_F(SwapOutTest, AMoveTargetThatDoesNotExistYetIsCreated) {
  setReceive(defaultEntry(), "ReceiveOptionsCheckBoxMoveFolder", "True");
  setReceive(defaultEntry(), "Test:ReceiveOptionsTextBoxSaveFolderFolderPath",
             "\\\\Mail\\Archive\\2026");
  auto mail = deliver(receivedMail("Moved", {{.name = "a.pdf", .bytes = kPdf}}));
  // The archive folder does not exist in the store until the swap-out creates it and moves the
  // mail there.
  ASSERT_TRUE(swapOut(mail));
  auto again = reread("Moved");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Parent()->FolderPath(), "\\\\Mail\\Archive\\2026");
  EXPECT_EQ(attachmentNames(again), Names{"Quillbox.txt"});
  // The target is also remembered as LastMoveToFolder in the General settings.
  EXPECT_EQ(ctx->settings.get("General", "LastMoveToFolder"), "\\\\Mail\\Archive\\2026");
}

TEST_F(SwapOutTest, AskUserTakesTheChosenActionAndCancelStopsTheMail) {
  // Action 4 asks the user about each attachment.
  setRules(defaultEntry(), {{"Ask", "*.*", 4}});
  // The first prompt names b.pdf, so the attachments are asked about from the last one back: b.pdf
  // is saved, and the prompt for a.pdf is cancelled.
  env->ui.answerForm("frmChooseAction")
      .run("shows the attachment",
           [](forms::Form& form) {
             EXPECT_EQ(form.caption(), "Choose Action for Attachment ");
             EXPECT_EQ(form.control("LabelAttachment").caption(), "b.pdf");
           })
      .click("OptionButtonSave")
      .click("CommandButtonConfirm");
  env->ui.answerForm("frmChooseAction").click("CommandButtonCancel");
  auto mail = deliver(
      receivedMail("Ask", {{.name = "a.pdf", .bytes = kPdf}, {.name = "b.pdf", .bytes = kPdf}}));
  // Although the mail was cancelled halfway, swapOut reports a change, because b.pdf was already
  // filed and a.pdf stays in the mail.
  ASSERT_TRUE(swapOut(mail));
  EXPECT_EQ(filed(), Names{"b.pdf"});
  EXPECT_TRUE(ctx->state.cancel);
  EXPECT_EQ(ctx->settings.get("General", "UserAction"), "0");
  EXPECT_EQ(attachmentNames(reread("Ask")), (Names{"Quillbox.txt", "a.pdf"}));
  env->ui.verify();
}

// The outcome tells the caller what became of the one mail: changed, stopped, and the error
// entries of this mail alone. The run's own flag and error text say the same to the walk and the
// summary, and keep what earlier mails left.
TEST_F(SwapOutTest, TheOutcomeTellsWhatBecameOfTheMailAndTheRunKeepsItsFlags) {
  // Text left by an earlier mail; the run's error text must keep it and append only this mail's
  // entries.
  const std::string earlier = "Earlier mail\r\n\r\n";
  // The store's index cannot be written while a folder stands in its place: the mail's save
  // fails after its attachment was filed.
  const fs::path index = env->storeRoot() / "quillbox-ids";
  struct Case {
    const char* subject;
    int action;
    bool cancelAsk;
    bool unsaveable;
    bool changed;
    bool cancelled;
    const char* error;  // what this mail's entries say; nullptr: none
  } cases[] = {
      {"Filed", 0, false, false, true, false, nullptr},
      {"Cancelled", 4, true, false, false, true, nullptr},
      {"Unsaved", 0, false, true, false, false,
       "The e-mail was not changed; its attachments stay in it."},
  };
  for (const Case& c : cases) {
    // There is no begin() here: the rule is rewritten for each case, and each mail has its own
    // subject.
    setRules(defaultEntry(), {{"Rule", "*.*", c.action}});
    if (c.cancelAsk) env->ui.answerForm("frmChooseAction").click("CommandButtonCancel");
    auto mail = deliver(receivedMail(c.subject, {{.name = "a.pdf", .bytes = kPdf}}));
    if (c.unsaveable) fs::create_directory(index);
    ctx->state.errorText = earlier;

    // Called directly to see the whole outcome rather than only changed.
    const SwapOutOutcome outcome = SwapOut(*ctx, mail, false, false);
    // The blocking directory is removed at once so that later cases can save.
    fs::remove_all(index);
    EXPECT_EQ(outcome.changed, c.changed) << c.subject;
    EXPECT_EQ(outcome.cancelled, c.cancelled) << c.subject;
    EXPECT_EQ(ctx->state.cancel, c.cancelled) << c.subject;
    // Errors accumulate: the state text is exactly the earlier text followed by this mail's
    // entries.
    EXPECT_EQ(ctx->state.errorText, earlier + outcome.errors) << c.subject;
    if (c.error) {
      EXPECT_NE(outcome.errors.find(c.error), std::string::npos) << outcome.errors;
      // The entry names the mail by its subject in quotes.
      EXPECT_NE(outcome.errors.find(std::string("E-mail \"") + c.subject + "\""), std::string::npos)
          << outcome.errors;
    } else {
      EXPECT_EQ(outcome.errors, "") << c.subject;
    }
    env->ui.verify();
  }
}

TEST_F(SwapOutTest, DeleteRuleRemovesTheAttachmentAndRecordsIt) {
  // a.zip also matches *.*, yet it is deleted, so the Zip rule listed first (action 3) takes it
  // and only b.txt reaches the catch-all rule.
  setRules(defaultEntry(), {{"Zip", "*.zip", 3}, {"Rest", "*.*", 0}});
  auto mail = deliver(receivedMail(
      "Delete", {{.name = "a.zip", .bytes = "PK"}, {.name = "b.txt", .bytes = "text"}}));
  ASSERT_TRUE(swapOut(mail));
  EXPECT_EQ(filed(), Names{"b.txt"});
  auto again = reread("Delete");
  EXPECT_EQ(attachmentNames(again), Names{"Quillbox.txt"});
  again->Attachments()->Item(1)->SaveAsFile((dir / "info.txt").string());
  // The deletion is recorded in the info file under the deleted marker.
  EXPECT_NE(readFile(dir / "info.txt").find(";deleted;"), std::string::npos);
}

TEST_F(SwapOutTest, DoNotProcessListAndInfoFileArePassedBy) {
  setReceive(defaultEntry(), "ReceiveOptionsCheckBoxDoNotProcess", "True");
  // Extensions may be listed with or without a dot; both a.exe and b.msg are passed by.
  setReceive(defaultEntry(), "ReceiveOptionsTextBoxDoNotProcess", ".msg, exe");
  auto mail = deliver(receivedMail("List", {{.name = "a.exe", .bytes = "MZ"},
                                            {.name = "b.msg", .bytes = "x"},
                                            {.name = "c.pdf", .bytes = kPdf}}));
  ASSERT_TRUE(swapOut(mail));
  EXPECT_EQ(filed(), Names{"c.pdf"});
  // A second pass finds nothing new: the info file is not filed as an
  // attachment.
  swapOut(mail);
  EXPECT_EQ(filed(), Names{"c.pdf"});

  // Ignoring the options lifts the do-not-process list, so this third pass files the other two.
  ctx->settings.setBool("Settings", "CheckBoxIgnoreOptions", true);
  swapOut(mail);
  EXPECT_EQ(filed(), (Names{"a.exe", "b.msg", "c.pdf"}));
}

TEST_F(SwapOutTest, DeleteActionOfARunRemovesTheRestAndRewritesTheRecordsAsDeleted) {
  setRules(defaultEntry(), {{"Pdf", "*.pdf", 0}});
  auto mail = deliver(
      receivedMail("Run", {{.name = "a.pdf", .bytes = kPdf}, {.name = "b.txt", .bytes = "text"}}));
  ASSERT_TRUE(swapOut(mail));
  ASSERT_EQ(attachmentNames(reread("Run")), (Names{"Quillbox.txt", "b.txt"}));

  // With the run's action set to Delete, the attachments left in the mail are removed, and the
  // earlier saved record for a.pdf is rewritten as deleted too.
  ctx->settings.set("Settings", "Action", "Delete");
  long count = 0;
  // ProcessItem works on a freshly reread mail, so it starts from the saved state.
  ProcessItem(*ctx, reread("Run"), count);
  EXPECT_EQ(count, 1);
  auto again = reread("Run");
  EXPECT_EQ(attachmentNames(again), Names{"Quillbox.txt"});
  again->Attachments()->Item(1)->SaveAsFile((dir / "records.txt").string());
  const std::string records = readFile(dir / "records.txt");
  EXPECT_EQ(records.find(";saved;"), std::string::npos) << records;
  EXPECT_NE(records.find(";deleted;"), std::string::npos) << records;
  EXPECT_NE(records.find("a.pdf"), std::string::npos) << records;
  EXPECT_NE(records.find("b.txt"), std::string::npos) << records;
  EXPECT_EQ(filed(), Names{"a.pdf"}) << "the filed copy stays on disk";
}

}  // namespace
}  // namespace qb::test
