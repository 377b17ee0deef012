/*
 * Drives the swap-out dialog the way a user would: mails are delivered, the dialog is shown, the
 * current-folder option is chosen and Run is clicked. The expected summary message box is queued
 * before the click. Checks count the files filed below the documents folder and look for the info
 * file in each mail. Mails with attachments must be emptied down to that info file. Private mails
 * and a signed mail must be left untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "RunFixture.h"
#include "engine/SwapOutRun.h"

namespace qb::test {
namespace {

using namespace forms;

class SwapOutRunTest : public RunFixture {};

// Counts regular files at any depth below the folder; a missing folder counts as zero instead of
// reaching the iterator, which would fail on it.
int filesBelow(const std::filesystem::path& folder) {
  int count = 0;
  if (!std::filesystem::exists(folder)) return 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) ++count;
  }
  return count;
}

// Tells whether the mail carries the info file that replaces filed attachments; attachment indexes
// run from 1 to Count().
bool hasInfoFile(const Ref<ol::OutlookItem>& mail) {
  Ref<ol::Attachments> attachments = mail->Attachments();
  for (long i = 1; i <= attachments->Count(); ++i) {
    if (attachments->Item(i)->FileName() == "Quillbox.txt") return true;
  }
  return false;
}

TEST_F(SwapOutRunTest, TheDialogsRunFilesTheAttachmentsAndMarksEachMail) {
  deliver(testMail("Offer", "offer.pdf"));
  deliver(testMail("Contract", "contract.pdf"));
  deliver(testMail("Hello", ""));
  frmSwapOut* dialog = ShowFrmSwapOut(ctx(), nullptr);
  ASSERT_NE(dialog, nullptr);
  user::click(*dialog, "OptionButtonActualFolder");
  // Queued before the click because the summary appears during the run; the mail without an
  // attachment is no candidate, hence 2 of 2.
  expectMessage("Processed e-mails: 2 of 2");
  user::click(*dialog, "CommandButtonRun");
  EXPECT_EQ(dialog->LastRun().processed, 2);
  env.ui.verify();

  const auto filed = env.dir / "Documents" / "Korvex" / "Quillbox";
  EXPECT_EQ(filesBelow(filed), 2);
  for (const char* subject : {"Offer", "Contract"}) {
    Ref<ol::OutlookItem> mail = item(subject);
    ASSERT_TRUE(mail) << subject;
    EXPECT_TRUE(hasInfoFile(mail)) << subject;
    // Each processed mail keeps only the info file, and its body names the filed PDF.
    EXPECT_EQ(mail->Attachments()->Count(), 1) << subject << ": only the info file is left";
    EXPECT_NE(mail->Body().find(".pdf"), std::string::npos) << subject << ": the comment";
  }
  EXPECT_EQ(item("Hello")->Attachments()->Count(), 0);
}

TEST_F(SwapOutRunTest, PrivateAndSignedMailsAreLeftAlone) {
  TestMail privateMail = testMail("Private", "secret.pdf");
  privateMail.headers = "Sensitivity: Private\r\n";
  deliver(privateMail);
  // The signature part is no attachment, so the signed mail is no candidate at all.
  deliver(readFile(testData("mime/smime-signed.eml")));
  frmSwapOut* dialog = ShowFrmSwapOut(ctx(), nullptr);
  ASSERT_NE(dialog, nullptr);
  user::click(*dialog, "OptionButtonActualFolder");
  // The signed mail is no candidate, so the total is 1, and the private mail is not processed; the
  // box is answered No.
  env.ui.answerMsgBox(vbNo, "Processed e-mails: 0 of 1");
  user::click(*dialog, "CommandButtonRun");
  EXPECT_EQ(dialog->LastRun().processed, 0);
  EXPECT_FALSE(hasInfoFile(item("Private")));
  EXPECT_EQ(filesBelow(env.dir / "Documents" / "Korvex" / "Quillbox"), 0);
  env.ui.verify();
}

}  // namespace
}  // namespace qb::test
