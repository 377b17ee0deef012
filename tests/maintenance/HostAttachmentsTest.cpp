/*
 * Checks how the host copies attachments into its private temporary folder and how the add-in
 * finds, empties and unblocks that folder. The fixture drops one mail with two attachments into
 * the store and fetches it as the first item of the inbox. Each test builds an opener from the
 * environment's registry, shell and host version, so folders it records and files it opens show up
 * in the same fakes the add-in reads. Queued message-box answers are matched against the text
 * shown, and verify() checks that every queued answer was used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "forms/MessageBox.h"
#include "host/platform/Error.h"
#include "linux/maildir/AttachmentOpener.h"
#include "maintenance/TempFolders.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;

// Two attachments: report.pdf with a MIME type, and setup.EXE with none and an upper-case
// executable extension, so the blocked check must ignore case.
const TestMail kTwoFiles{.from = "anna@example.org",
                         .to = "bob@example.com",
                         .subject = "Files",
                         .text = "Body",
                         .charset = "",
                         .attachments = {{.name = "report.pdf",
                                          .bytes = "%PDF",
                                          .type = "application/pdf",
                                          .encoding = ""},
                                         {.name = "setup.EXE", .bytes = "MZ", .encoding = ""}},
                         .boundary = "b"};

// The host opens attachments as Outlook does; the add-in finds, empties and unblocks what the
// host keeps.
class HostAttachments : public ::testing::Test {
 protected:
  void SetUp() override {
    env.attach();
    // The mail file must exist before the inbox is read, or Item(1) has nothing to return; the
    // ":2,S" suffix is the Maildir info part marking it seen.
    writeFile(env.storeRoot() / "cur" / "1.host:2,S", kTwoFiles);
    mail = env.application->Session()->GetDefaultFolder(ol::olFolderInbox)->Items()->Item(1);
  }
  // A fresh opener per call, built on the same registry and shell fakes the add-in functions read,
  // so whatever folder it records is what GetSecureTempFolder later finds.
  maildir::AttachmentOpener opener() {
    return maildir::AttachmentOpener(env.registry, env.shell, env.application->Version(),
                                     env.dir / ".cache");
  }
  // Version 14.0 puts the host's security values under the Office\14.0 key, the key the add-in
  // reads for this host.
  static EnvironmentOptions hostVersion14() {
    EnvironmentOptions options;
    options.version = "14.0";
    return options;
  }
  AddinEnvironment env{hostVersion14()};
  Ref<ol::OutlookItem> mail;
};

// Before any attachment is opened the host has recorded no folder. The first open records one and
// copies the attachment there, owner-only (0700). A second open of the same attachment gets a "
// (2)" name rather than overwriting, and the recorded folder stays the same.
TEST_F(HostAttachments, FirstOpenRecordsThePrivateFolderTheAddinEmpties) {
  EXPECT_EQ(GetSecureTempFolder(env.ctx()), "");
  auto host = opener();
  fs::path copy = host.open(*mail->Attachments()->Item(1));
  std::string folder = GetSecureTempFolder(env.ctx());
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(copy, fs::path(folder) / "report.pdf");
  EXPECT_EQ(env.shell.opened.back(), copy.string());
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(host.open(*mail->Attachments()->Item(1)), fs::path(folder) / "report (2).pdf");
  EXPECT_EQ(GetSecureTempFolder(env.ctx()), folder) << "recorded once";

  // With the age limit switched off, the just-made copies count as old enough. Argument 0 is the
  // asking, reporting mode, so both the question and the result message must appear.
  env.ctx().settings.setBool("Options", "ExtrasCheckBoxAttachmentsFolderEmptyDays", false);
  env.ui.answerMsgBox(forms::vbYes, "Do you want to empty the folder for temporar attachments");
  env.ui.answerMsgBox(forms::vbOK, "Attachments were deleted.");
  ExtrasAttachmentsFolderEmpty(env.ctx(), 0);
  EXPECT_TRUE(fs::is_empty(folder));
  env.ui.verify();
}

// The executable attachment is refused with PlatformError before anything reaches the shell. The
// cases show that only the last extension counts, a trailing dot is dropped, a bare name without a
// dot is never blocked, and case does not matter.
TEST_F(HostAttachments, BlockedTypesOpenOnlyWhenUnblocked) {
  auto host = opener();
  Ref<ol::Attachment> setup = mail->Attachments()->Item(2);
  EXPECT_THROW(host.open(*setup), PlatformError);
  EXPECT_TRUE(env.shell.opened.empty());
  struct Case {
    const char* name;
    bool blocked;
  } cases[] = {{"a.exe", true}, {"a.pdf.exe", true}, {"a.exe.", true},    {"a.exe.pdf", false},
               {"exe", false},  {"a.VBS", true},     {"a.vsmacros", true}};
  for (const Case& c : cases) EXPECT_EQ(host.blocked(c.name), c.blocked) << c.name;

  // Unlocking through the add-in lets the same opener open the executable, keeping its original
  // name; locking again blocks it anew.
  env.ui.answerMsgBox(forms::vbOK, "All attachments were unlocked:");
  SecureAttachments(env.ctx(), true);
  EXPECT_FALSE(host.blocked("a.exe"));
  EXPECT_EQ(host.open(*setup).filename(), "setup.EXE");

  env.ui.answerMsgBox(forms::vbOK, "All attachments were locked again:");
  SecureAttachments(env.ctx(), false);
  EXPECT_TRUE(host.blocked("a.exe"));
  env.ui.verify();
}

}  // namespace
}  // namespace qb::test
