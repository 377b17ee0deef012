#include "export/SaveEmails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "commands/ManualCommands.h"
#include "engine/RunFixture.h"
#include "forms/UserActions.h"
#include "support/SmallTmpfs.h"

namespace qb::test {
namespace {

namespace fs = std::filesystem;
using forms::vbCancel;
using forms::vbNo;
using forms::vbOK;
using forms::vbYes;

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR-picture-bytes", 25);

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::time_t modified(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtime;
}

// The files directly in a folder, by name.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TestMail htmlMail(const std::string& subject) {
  TestMail mail = testMail(subject, "");
  mail.html = "<html><body><p>Hi</p><img src=\"CID:logo@x\"><img src=\"cid:logo@x\"></body></html>";
  mail.attachments = {{.name = "logo.png",
                       .bytes = kPng,
                       .type = "image/png",
                       .disposition = "inline",
                       .contentId = "logo@x"}};
  return mail;
}

class SaveEmailsTest : public RunFixture {
 protected:
  SaveEmailsTest() {
    out = env.dir / "saved";
    fs::create_directories(out);
    ctx().settings.set("SaveEmails", "ComboBoxSaveFolder", out.string());
  }
  void format(const std::string& value) { ctx().settings.set("SaveEmails", "Format", value); }
  void policy(int value) {
    ctx().settings.set("SaveEmails", "ReceiveSwapOutComboBoxExistingFiles", std::to_string(value));
  }
  bool save(const std::string& subject) { return SaveEmail(ctx(), item(subject), false); }
  // The stored message file of the Inbox mail (the only one in cur/).
  fs::path storedFile() {
    for (const auto& entry : fs::directory_iterator(env.storeRoot() / "cur")) return entry.path();
    return {};
  }
  std::time_t received(const std::string& subject) {
    return std::dynamic_pointer_cast<ol::MailItem>(item(subject))->ReceivedTime();
  }

  fs::path out;
};

// Each format writes what it promises, and every file carries the mail's received time.
TEST_F(SaveEmailsTest, EachFormatWritesItsFileWithTheReceivedTime) {
  deliver(htmlMail("Html mail"));
  deliver(testMail("Plain mail", ""));
  const std::time_t htmlTime = received("Html mail");

  format("1");
  ASSERT_TRUE(save("Html mail"));
  fs::path stored;
  for (const auto& entry : fs::directory_iterator(env.storeRoot() / "cur")) {
    if (readFile(entry.path()).find("Html mail") != std::string::npos) stored = entry.path();
  }
  EXPECT_EQ(readFile(out / "Html mail.eml"), readFile(stored));  // byte for byte
  EXPECT_EQ(modified(out / "Html mail.eml"), htmlTime);

  format("0");
  ASSERT_TRUE(save("Plain mail"));
  const std::string text = readFile(out / "Plain mail.txt");
  EXPECT_NE(text.find("Subject:\tPlain mail"), std::string::npos) << text;
  EXPECT_NE(text.find("see you."), std::string::npos) << text;
  EXPECT_EQ(modified(out / "Plain mail.txt"), received("Plain mail"));

  format("2");
  ASSERT_TRUE(save("Plain mail"));
  EXPECT_NE(readFile(out / "Plain mail(1).txt").find("see you."), std::string::npos);

  ASSERT_TRUE(save("Html mail"));
  const std::string html = readFile(out / "Html mail.html");
  // Both references, whatever the scheme's case, point at the picture saved beside the page.
  EXPECT_EQ(html.find("cid:"), std::string::npos) << html;
  EXPECT_NE(html.find("src=\"Html%20mail_files/logo.png\"><img src=\"Html%20mail_files/logo.png\""),
            std::string::npos)
      << html;
  EXPECT_EQ(readFile(out / "Html mail_files" / "logo.png"), kPng);
  EXPECT_EQ(modified(out / "Html mail.html"), htmlTime);
  EXPECT_TRUE(ctx().state.errorText.empty()) << ctx().state.errorText;
}

// The sender is noted as the author of a saved message where the file system keeps notes.
TEST_F(SaveEmailsTest, MessageFileNamesTheSenderAsAuthorWhereSupported) {
  const fs::path probe = out / "probe";
  std::ofstream(probe) << "x";
  if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "no user attributes on " << out;
  deliver(testMail("With author", ""));
  format("1");
  ASSERT_TRUE(save("With author"));
  auto note = [](const fs::path& file, const char* name) {
    char value[512] = {};
    const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, n);
  };
  EXPECT_EQ(note(out / "With author.eml", "user.xdg.origin.email.from"),
            "Anna Berger <anna@example.org>");
  EXPECT_EQ(note(out / "With author.eml", "user.dublincore.creator"),
            "Anna Berger <anna@example.org>");
  EXPECT_EQ(note(out / "With author.eml", "user.xdg.origin.email.subject"), "With author");
  // Only the message is a document of the sender's; a rendering gets no author.
  format("0");
  ASSERT_TRUE(save("With author"));
  EXPECT_EQ(note(out / "With author.txt", "user.xdg.origin.email.from"), "<none>");
}

// What an existing file of the same name leads to, policy by policy.
TEST_F(SaveEmailsTest, ExistingFilePolicies) {
  struct Case {
    int policy;
    int answer;  // for "ask user"; 0 none asked
    bool saved;
    std::vector<std::string> files;
    bool replaced;
    bool cancelled;
  };
  const Case cases[] = {
      {0, 0, true, {"Report(1).eml", "Report.eml"}, false, false},
      {1, 0, false, {"Report.eml"}, false, false},
      {2, 0, true, {"Report.eml"}, true, false},
      {3, vbYes, true, {"Report.eml"}, true, false},
      {3, vbNo, false, {"Report.eml"}, false, false},
      {3, vbCancel, false, {"Report.eml"}, false, true},
  };
  deliver(testMail("Report", ""));
  format("1");
  for (const Case& c : cases) {
    SCOPED_TRACE("policy " + std::to_string(c.policy) + " answer " + std::to_string(c.answer));
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(out / "Report.eml") << "older file";
    ctx().state.cancel = false;
    policy(c.policy);
    if (c.answer) env.ui.answerMsgBox(c.answer, "\"Report.eml\" already exists!");
    EXPECT_EQ(save("Report"), c.saved);
    EXPECT_EQ(filesIn(out), c.files);
    EXPECT_EQ(readFile(out / "Report.eml") != "older file", c.replaced);
    EXPECT_EQ(ctx().state.cancel, c.cancelled);
    EXPECT_EQ(env.ui.pending(), 0u);
  }
}

// A run that saves many mails of one name into a folder that holds some of its names already
// numbers them as saving them one by one does: each gets the first free number, the files that
// were there stay as they were, and a name that differs only in case is another name where the
// file system tells case apart.
TEST_F(SaveEmailsTest, RunNumbersEachMailPastTheNamesTaken) {
  for (int i = 1; i <= 4; ++i) {
    TestMail mail = testMail("Report", "");
    mail.messageId = "report" + std::to_string(i) + "@example.org";
    mail.text = "Mail " + std::to_string(i);
    deliver(mail);
  }
  for (const char* name : {"Report.eml", "Report(2).eml", "report(1).eml"})
    std::ofstream(out / name) << "older file";
  format("1");
  policy(0);
  select({"Report"});
  SaveEmails_Click(ctx(), nullptr, false);
  auto* dialog = dynamic_cast<forms::Form*>(ctx().forms.find("frmSwapOut"));
  ASSERT_TRUE(dialog);
  env.ui.answerMsgBox(vbOK, "Processed e-mails: 4 of 4");
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonRun"));
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{
                              "Report(1).eml", "Report(2).eml", "Report(3).eml", "Report(4).eml",
                              "Report(5).eml", "Report.eml", "report(1).eml"}));
  std::set<std::string> texts;
  for (const char* name : {"Report(1).eml", "Report(3).eml", "Report(4).eml", "Report(5).eml"}) {
    const std::string text = readFile(out / name);
    texts.insert(text.substr(text.find("Mail ")));
  }
  EXPECT_EQ(texts.size(), 4u) << "each mail in a file of its own";
  for (const char* name : {"Report.eml", "Report(2).eml", "report(1).eml"})
    EXPECT_EQ(readFile(out / name), "older file") << name;
  EXPECT_TRUE(ctx().state.errorText.empty()) << ctx().state.errorText;
}

// Subjects that are no safe file name give one file right in the chosen folder, its name one
// folder entry the file system takes (255 bytes, however many characters).
TEST_F(SaveEmailsTest, UnsafeSubjectsGiveSafeNames) {
  std::string umlauts;
  for (int i = 0; i < 150; ++i) umlauts += "\xc3\xa4";  // 150 characters, 300 bytes
  struct Case {
    std::string subject;
    std::string typed;  // the answer to the question for a shorter name; "" none asked
  };
  const Case cases[] = {{"../../etc/passwd", ""},
                        {"..", ""},
                        {"a\x01\x1f"
                         "b\tc\r\nd",
                         ""},
                        {"/", ""},
                        {umlauts, ""},
                        {std::string(300, 'x'), "../short/er"}};
  format("1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    fs::remove_all(out);
    fs::create_directories(out);
    deliver(testMail(c.subject, ""));
    if (!c.typed.empty()) env.ui.answerInputBox(c.typed, "The file name is too long");
    // The only mail of the Inbox (the parser may read control characters its own way).
    ASSERT_EQ(folder("")->Items()->Count(), 1);
    Ref<ol::OutlookItem> mail = folder("")->Items()->Item(1);
    EXPECT_TRUE(SaveEmail(ctx(), mail, false)) << ctx().state.errorText;
    const std::vector<std::string> files = filesIn(out);
    ASSERT_EQ(files.size(), 1u);
    const std::string& name = files.front();
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_NE(name.front(), '.') << name;
    for (char ch : name) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".eml");
    EXPECT_EQ(filesIn(env.dir / "saved").size(), 1u);
    mail->Delete();
  }
  EXPECT_EQ(env.ui.pending(), 0u);
}

// A mail whose HTML page cannot be written is saved as the complete message, with an error
// line, rather than as nothing or an empty page.
TEST_F(SaveEmailsTest, BodyThatCannotBecomeHtmlIsSavedAsMessage) {
  deliver(htmlMail("Pictures"));
  // The pictures' folder cannot be made: a file has its name.
  std::ofstream(out / "Pictures_files") << "in the way";
  format("2");
  EXPECT_TRUE(save("Pictures"));
  EXPECT_FALSE(fs::exists(out / "Pictures.html"));
  EXPECT_EQ(readFile(out / "Pictures.eml"), readFile(storedFile()));
  EXPECT_NE(ctx().state.errorText.find("The email was saved as a message instead: " +
                                       (out / "Pictures.eml").string()),
            std::string::npos)
      << ctx().state.errorText;
}

// Moving saves through the dialog's run and deletes a mail only once its file is written: a
// mail whose file cannot be written stays where it was.
TEST_F(SaveEmailsTest, MoveDeletesOnlySavedMails) {
  SmallTmpfs small(env.dir / "small", "64k");
  if (!small.mounted()) GTEST_SKIP() << "needs a tmpfs of its own (root)";
  deliver(testMail("Big one", ""));
  ctx().settings.set("SaveEmails", "ComboBoxSaveFolder", (env.dir / "small").string());
  ctx().settings.set("SaveEmails", "Mode", "move");
  format("1");
  small.fill();
  select({"Big one"});

  SaveEmails_Click(ctx(), nullptr, false);
  auto* dialog = dynamic_cast<forms::Form*>(ctx().forms.find("frmSwapOut"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->caption(), "Save Emails ");
  env.ui.answerMsgBox(vbNo, "Processed e-mails: 0 of 1");
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonRun"));
  EXPECT_TRUE(item("Big one")) << "the mail left the Inbox without its file";
  EXPECT_FALSE(fs::exists(env.dir / "small" / "Big one.eml"));
  EXPECT_NE(ctx().state.errorText.find("Big one.eml"), std::string::npos) << ctx().state.errorText;

  // With room again the same run saves the mail and moves it out of the Inbox.
  fs::remove(env.dir / "small" / "filler");
  env.ui.answerMsgBox(vbOK, "Processed e-mails: 1 of 1");
  select({"Big one"});
  ASSERT_TRUE(forms::user::click(*dialog, "CommandButtonRun"));
  EXPECT_FALSE(item("Big one"));
  EXPECT_EQ(env.session().GetDefaultFolder(ol::olFolderDeletedItems)->Items()->Count(), 1);
  EXPECT_TRUE(fs::is_regular_file(env.dir / "small" / "Big one.eml"));
}

}  // namespace
}  // namespace qb::test
