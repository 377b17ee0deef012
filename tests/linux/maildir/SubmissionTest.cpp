/*
 * Tests how sending a mail runs the profile's submission command: the message goes to the
 * program's stdin, an accepted mail moves to Sent Items, and a refused mail stays in the Outbox
 * with the program's stderr in the error. The fixture writes a shell script into a temporary
 * directory. newMail opens a fresh session whose profile holds the command under test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/maildir/MaildirTestStore.h"

namespace qb::maildir::test {
namespace {

// The profile's submission program, played by a script that records its arguments and the
// message it reads, and fails with a message of its own when asked to.
class Submission : public ::testing::Test {
 protected:
  // The script writes each argument on its own line to "args" and its stdin to "message". If a
  // "refuse" file exists, it prints an error and exits 69.
  void SetUp() override {
    script = (work.path() / "submit").string();
    writeFile(script,
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
              "cat > \"$(dirname \"$0\")/message\"\n"
              "if [ -e \"$(dirname \"$0\")/refuse\" ]; then echo 'msmtp: recipient refused' >&2; "
              "exit 69; fi\n");
    // Sets the mode to owner read, write and execute so that the script can be run.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  // Each call opens a new application from a copy of the profile. The fixture keeps that
  // application, so it outlives the returned mail.
  Ref<ol::MailItem> newMail(const std::string& command) {
    Profile profile = store.profile();
    profile.submit = command;
    app = std::make_shared<MaildirApplication>(Session::open(profile));
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(app->CreateItem(ol::olMailItem));
    mail->SetTo("Max <max@example.org>");
    mail->SetSubject("Offer");
    mail->SetBody("Hello.");
    return mail;
  }
  std::string folderOf(const Ref<ol::MailItem>& mail) { return mail->Parent()->Name(); }

  TestStore store;
  TempDir work;
  std::string script;
  Ref<MaildirApplication> app;
};

TEST_F(Submission, AnAcceptedMailMovesToSentItemsWithItsBytesHandedOnStdin) {
  // Words are split as a shell would, quotes kept together, but nothing is expanded.
  auto mail = newMail("'" + script + "' -t --account 'my account' $HOME;true");
  mail->Send();
  EXPECT_EQ(folderOf(mail), "Sent Items");
  EXPECT_EQ(readFile(work.path() / "args"), "-t\n--account\nmy account\n$HOME;true\n");
  const std::string sent = readFile(work.path() / "message");
  EXPECT_NE(sent.find("Subject: Offer"), std::string::npos);
  EXPECT_NE(sent.find("max@example.org"), std::string::npos);
  ASSERT_EQ(store.files(".Sent Items").size(), 1u);
  // The copy in Sent Items matches the bytes the program read, byte for byte.
  EXPECT_EQ(readFile(store.files(".Sent Items")[0]), sent);
}

TEST_F(Submission, ARefusedMailStaysInTheOutboxWithTheProgramsWords) {
  writeFile(work.path() / "refuse", "");
  auto mail = newMail(script + " -t");
  try {
    mail->Send();
    FAIL() << "a refused mail was reported as sent";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find("msmtp: recipient refused"), std::string::npos)
        << error.what();
    // The error carries both the program's stderr text and its exit status.
    EXPECT_NE(std::string(error.what()).find("exit status 69"), std::string::npos);
  }
  EXPECT_EQ(folderOf(mail), "Outbox");
  // Appending "-missing" names a program that does not exist, and sending with it throws.
  EXPECT_THROW(newMail(script + "-missing")->Send(), PlatformError);
}

TEST_F(Submission, WithoutACommandASentMailWaitsInTheOutbox) {
  // An empty command runs nothing: the mail waits in the Outbox.
  auto mail = newMail("");
  mail->Send();
  EXPECT_EQ(folderOf(mail), "Outbox");
  EXPECT_FALSE(std::filesystem::exists(work.path() / "message"));
}

TEST_F(Submission, TheCommandIsReadFromTheProfileAndWrittenBack) {
  // Reads the command from INI text, writes it to another file and reads it back.
  Profile profile = parseProfile("[profile]\nsubmit = sendmail -t -oi\n", work.path() / "host.ini");
  EXPECT_EQ(profile.submit, "sendmail -t -oi");
  saveProfile(profile, work.path() / "again.ini");
  EXPECT_EQ(loadProfile(work.path() / "again.ini").submit, "sendmail -t -oi");
}

}  // namespace
}  // namespace qb::maildir::test
