#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "QuillboxProcess.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb {
namespace {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs quillbox with HOME and the XDG folders inside `home` to its end.
Result quillbox(const test::TempDir& home, const std::vector<std::string>& args) {
  test::QuillboxProcess run(home, args);
  const int status = run.wait();
  return {status, run.out(), run.err()};
}

TEST(QuillboxCli, HelpAndVersion) {
  test::TempDir home;
  Result version = quillbox(home, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("quillbox ", 0), 0u) << version.out;
  Result help = quillbox(home, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("settings get SECTION KEY"), std::string::npos);
}

TEST(QuillboxCli, UsageErrorsExitTwoWithOneLine) {
  test::TempDir home;
  test::writeFile(home / "plain/readme.txt", "not a mail folder");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"--frobnicate", "folders"},
      {"--lang", "fr", "folders"},
      {"--answer", "maybe", "folders"},
      {"--store"},
      {"settings", "get", "General"},
      {"settings", "rename", "a", "b"},
      {"--store", (home / "plain").string(), "folders"},
  };
  for (const auto& args : cases) {
    Result run = quillbox(home, args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(run.status, 2) << joined << run.err;
    EXPECT_EQ(run.err.rfind("quillbox: ", 0), 0u) << joined << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << joined << run.err;
  }
}

// The process runs without DISPLAY (QuillboxProcess passes only PATH and the locale).
TEST(QuillboxCli, SetupWithoutADesktopNamesTheSettingsCommand) {
  test::TempDir home;
  Result run = quillbox(home, {"setup"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("needs a desktop"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("quillbox settings"), std::string::npos) << run.err;
}

TEST(QuillboxCli, FirstStartCreatesTheProfileAndListsFolders) {
  test::TempDir home;
  Result run = quillbox(home, {"folders"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\\Inbox\t0 items\t0 with attachments"), std::string::npos) << run.out;
  EXPECT_TRUE(std::filesystem::exists(home / ".config/quillbox/host.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(home / ".local/share/quillbox/Mail/cur"));
  EXPECT_EQ(run.err, "");

  Result german = quillbox(home, {"--lang", "de", "folders"});
  EXPECT_NE(german.out.find("\\Posteingang\t"), std::string::npos) << german.out;
}

// Puts a fixture into a Maildir folder as a delivered message with the given time.
void deliver(const std::filesystem::path& folder, const std::string& fixture,
             const std::string& name, std::time_t mtime) {
  for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(folder / sub);
  const auto file = folder / "cur" / name;
  std::filesystem::copy_file(test::testData("mime/" + fixture), file);
  const timespec times[2] = {{mtime, 0}, {mtime, 0}};
  utimensat(AT_FDCWD, file.c_str(), times, 0);
}

TEST(QuillboxCli, FoldersOfAnExistingMaildirWithMailsAndAttachmentNames) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
  deliver(root, "plain.eml", "1.M1.host:2,S", 1700000100);
  deliver(root / ".Archiv", "attached-message.eml", "3.M3.host:2,S", 1700000300);
  Result run = quillbox(home, {"--store", root.string(), "folders", "--mails"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each mail's line ends with its entry id, for --selection.
  const std::regex mailLine("(\n  [^ \t][^\t\n]*)\t[^\t\n]+");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), mailLine),
                          std::sregex_iterator()),
            3)
      << run.out;
  const std::string withoutIds = std::regex_replace(run.out, mailLine, "$1");
  EXPECT_EQ(withoutIds,
            "\\\\Mail\\Inbox\t2 items\t1 with attachments\n"
            "  Plain text only\n"
            "  Report and data\n"
            "    report.pdf\n"
            "    data.csv\n"
            "\\\\Mail\\Archiv\t1 items\t1 with attachments\n"
            "  Fwd: Meeting notes\n"
            "    Meeting notes.eml\n");
  EXPECT_EQ(run.err, "");
}

TEST(QuillboxCli, AFolderThatIsNoMaildirIsRefusedAndLeftAlone) {
  test::TempDir home;
  Result run = quillbox(home, {"--store", (home / "nothing").string(), "folders"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("not a Maildir++ folder"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(home / "nothing"));
}

TEST(QuillboxCli, SettingsSetGetDeleteExportImport) {
  test::TempDir home;
  EXPECT_EQ(quillbox(home, {"settings", "get", "General", "Mode"}).out, "Beginner\n");
  ASSERT_EQ(quillbox(home, {"settings", "set", "General", "Mode", "Expert"}).status, 0);
  const std::string rule = "Recipients\\All (default settings)\\SwapOutRules\\Default Rule";
  ASSERT_EQ(
      quillbox(home, {"settings", "set", rule, "ReceiveSwapOutTextBoxFileNamePattern", "*.pdf"})
          .status,
      0);
  ASSERT_EQ(quillbox(home, {"settings", "set", "Settings", "DisableFolderCheck", "Wahr", "--app",
                            "Korvex"})
                .status,
            0);
  EXPECT_EQ(quillbox(home, {"settings", "get", "General", "Mode"}).out, "Expert\n");
  EXPECT_EQ(
      quillbox(home, {"settings", "get", "Settings", "DisableFolderCheck", "--app=Korvex"}).out,
      "Wahr\n");

  const auto exported = home / "settings.reg";
  ASSERT_EQ(quillbox(home, {"settings", "export", exported.string()}).status, 0);
  const std::string bytes = test::readFile(exported);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));  // UTF-16LE as regedit writes

  test::TempDir other;
  Result imported = quillbox(other, {"settings", "import", exported.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(quillbox(other, {"settings", "get", rule, "ReceiveSwapOutTextBoxFileNamePattern"}).out,
            "*.pdf\n");

  EXPECT_EQ(quillbox(home, {"settings", "delete", "General", "Mode"}).status, 0);
  EXPECT_EQ(quillbox(home, {"settings", "get", "General", "Mode"}).out, "Beginner\n");
  EXPECT_EQ(quillbox(home, {"settings", "delete", "General", "Mode"}).status, 1);
  EXPECT_EQ(quillbox(home, {"settings", "delete", "Recipients"}).status, 0);
  EXPECT_EQ(quillbox(home, {"settings", "get", rule, "ReceiveSwapOutTextBoxFileNamePattern"}).out,
            "*.*\n");
  EXPECT_EQ(quillbox(home, {"settings", "import", (home / "missing.reg").string()}).status, 1);
}

// The EntryID of a delivered message that was never rewritten: its base name in hex.
std::string entryIdOf(const std::string& baseName) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : baseName) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Every file below the folder whose name is given, as paths.
std::vector<std::filesystem::path> filesNamed(const std::filesystem::path& folder,
                                              const std::string& name) {
  std::vector<std::filesystem::path> found;
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename() == name) found.push_back(entry.path());
  }
  return found;
}

std::string mailFile(const std::filesystem::path& folder) {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "cur")) {
    text += test::readFile(entry.path());
  }
  return text;
}

// Delivers a plain-text mail whose attachments are given by the parameters of their
// Content-Disposition header and their bytes (sent as they are, 7bit).
void deliverMail(const std::filesystem::path& folder, const std::string& baseName,
                 const std::string& subject,
                 const std::vector<std::pair<std::string, std::string>>& attachments,
                 const std::string& moreHeaders = "") {
  test::TestMail mail{.to = "bob@example.com",
                      .subject = subject,
                      .date = "Thu, 03 Dec 2026 14:30:00 +0000",
                      .headers = moreHeaders,
                      .text = "Hello."};
  for (const auto& [disposition, bytes] : attachments) {
    mail.attachments.push_back(
        {.bytes = bytes, .disposition = "attachment; " + disposition, .encoding = "7bit"});
  }
  for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(folder / sub);
  test::writeFile(folder / "cur" / (baseName + ":2,S"), mail);
}

TEST(QuillboxCli, ProcessFilesTheInboxAttachmentsAndLeavesCommentAndInfoFileInTheMail) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
  deliver(root, "plain.eml", "1.M1.host:2,S", 1700000100);
  Result run = quillbox(home, {"--store", root.string(), "process"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out, "Processed e-mails: 1 of 1\n");
  EXPECT_EQ(run.err.find("\r["), std::string::npos) << "no progress bar on a pipe";

  const auto filed = home / "Documents" / "Korvex" / "Quillbox";
  EXPECT_EQ(filesNamed(filed, "report.pdf").size(), 1u);
  EXPECT_EQ(filesNamed(filed, "data.csv").size(), 1u);
  const std::string mails = mailFile(root);
  EXPECT_NE(mails.find("Quillbox.txt"), std::string::npos) << "the info file";
  EXPECT_NE(mails.find("report.pdf"), std::string::npos) << "the comment names the file";
  EXPECT_EQ(mails.find("filename=\"report.pdf\""), std::string::npos) << "no longer attached";
  EXPECT_NE(mails.find("Plain text only"), std::string::npos);
}

TEST(QuillboxCli, ProcessOnASelectionOfMails) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
  deliver(root, "attached-message.eml", "3.M3.host:2,S", 1700000300);
  Result run = quillbox(home, {"--store", root.string(), "process", "--selection",
                               entryIdOf("3.M3.host"), entryIdOf("2.M2.host")});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out, "Processed e-mails: 2 of 2\n");

  Result unknown = quillbox(home, {"--store", root.string(), "process", "--selection", "00"});
  EXPECT_EQ(unknown.status, 2) << unknown.err;
}

// save-mails saves as the dialog does: the chosen mails into --to, in the chosen format, and
// with --move only those mails leave their folder. Its choices are never stored.
TEST(QuillboxCli, SaveMailsCopiesOrMovesTheChosenMails) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "plain.eml", "1.M1.host:2,S", 1700000100);
  deliver(root, "rich-text.eml", "2.M2.host:2,S", 1700000200);
  const auto out = home / "out";
  Result copy = quillbox(
      home, {"--store", root.string(), "save-mails", "--format", "eml", "--to", out.string()});
  ASSERT_EQ(copy.status, 0) << copy.err << copy.out;
  EXPECT_EQ(copy.out, "Processed e-mails: 2 of 2\n");
  EXPECT_EQ(test::readFile(out / "Plain text only.eml"),
            test::readFile(test::testData("mime/plain.eml")));
  EXPECT_TRUE(std::filesystem::exists(out / "Angebot als RTF.eml"));

  Result move = quillbox(home, {"--store", root.string(), "save-mails", "--format", "body", "--to",
                                out.string(), "--move", "--selection", entryIdOf("2.M2.host")});
  ASSERT_EQ(move.status, 0) << move.err << move.out;
  EXPECT_TRUE(std::filesystem::exists(out / "Angebot als RTF.rtf"));
  Result folders = quillbox(home, {"--store", root.string(), "folders"});
  EXPECT_NE(folders.out.find("\\\\Mail\\Inbox\t1 items"), std::string::npos) << folders.out;
  EXPECT_EQ(quillbox(home, {"settings", "get", "SaveEmails", "Mode"}).out, "copy\n");
  EXPECT_EQ(quillbox(home, {"settings", "get", "SaveEmails", "Format"}).out, "1\n");
}

TEST(QuillboxCli, PicturesWritesThePageAndPrintsItsPath) {
  test::TempDir home;
  const auto root = home / "Mail";
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x03\0\0\0\x02", 24);
  deliverMail(root, "4.M4.host", "Photos",
              {{"filename=\"photo.png\"", png}, {"filename=\"notes.txt\"", "text"}});
  deliverMail(root, "5.M5.host", "Notes", {{"filename=\"notes.txt\"", "text"}});
  Result run = quillbox(home, {"--store", root.string(), "pictures", entryIdOf("4.M4.host")});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto page = home / "Documents/Korvex/Quillbox/~tmp/pictureview.html";
  EXPECT_EQ(run.out, page.string() + "\n");
  EXPECT_NE(test::readFile(page).find("<strong>photo.png</strong> [3x2 Pixel - 24 Byte]"),
            std::string::npos);

  Result none = quillbox(home, {"--store", root.string(), "pictures", entryIdOf("5.M5.host")});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Sorry, no valid pictures were found."), std::string::npos) << none.err;
  EXPECT_EQ(quillbox(home, {"--store", root.string(), "pictures", "00"}).status, 2);
  EXPECT_EQ(quillbox(home, {"--store", root.string(), "pictures"}).status, 2);
}

TEST(QuillboxCli, ProcessDeclinedConfirmationIsCancelledAndChangesNothing) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
  const std::string before = mailFile(root);
  // The question before deleting attachments defaults to No.
  Result run = quillbox(home, {"--store", root.string(), "process", "--action", "delete"});
  EXPECT_EQ(run.status, 3) << run.err << run.out;
  EXPECT_NE(run.err.find("This action can not be undone!"), std::string::npos) << run.err;
  EXPECT_EQ(mailFile(root), before);

  Result yes = quillbox(
      home, {"--store", root.string(), "--answer", "yes", "process", "--action", "delete"});
  EXPECT_EQ(yes.status, 0) << yes.err << yes.out;
  EXPECT_EQ(mailFile(root).find("filename=\"report.pdf\""), std::string::npos);
  EXPECT_EQ(quillbox(home, {"--store", root.string(), "process", "--action", "shred"}).status, 2);
}

// An action given on the command line is for its run only: the next plain run (a cron job
// answering yes) swaps out as the stored settings say, whether the one-off run was refused
// (delete, answered No) or ran (replace).
TEST(QuillboxCli, AOneOffActionIsNeverStored) {
  for (const char* action : {"delete", "replace"}) {
    test::TempDir home;
    const auto root = home / "Mail";
    deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
    Result once = quillbox(home, {"--store", root.string(), "process", "--action", action,
                                  "--folder", "\\\\Mail\\Inbox", "--subfolders"});
    EXPECT_NE(once.status, 2) << action << once.err;
    EXPECT_EQ(quillbox(home, {"settings", "get", "Settings", "Action"}).out, "SwapOut\n") << action;
    EXPECT_EQ(quillbox(home, {"settings", "get", "Settings", "SwapOutProcessing"}).out, "\n")
        << action;
    EXPECT_EQ(quillbox(home, {"settings", "get", "Settings", "CheckBoxSubFolder"}).out, "False\n")
        << action;

    Result cron = quillbox(home, {"--store", root.string(), "--answer", "yes", "process"});
    EXPECT_EQ(cron.status, 0) << action << cron.err << cron.out;
    const auto filed = home / "Documents" / "Korvex" / "Quillbox";
    EXPECT_EQ(filesNamed(filed, "report.pdf").size(), 1u) << action << ": filed, not deleted";
    EXPECT_NE(mailFile(root).find("Quillbox.txt"), std::string::npos) << action;
  }
}

// A received mail may carry an info file of its own making. Its records may name any file of
// the user's; an import takes files from the attachment folders only, and asks (default No)
// for any other, naming it. Mails this program processed are brought back without a question.
TEST(QuillboxCli, ImportTakesNoFileOutsideTheAttachmentFoldersWithoutAsking) {
  test::TempDir home;
  const auto root = home / "Mail";
  const auto secret = home / "secret.txt";
  test::writeFile(secret, "top secret\n");
  deliverMail(root, "5.M5.host", "Crafted",
              {{"filename=\"Quillbox.txt\"",
                "2026-12-01 10:00:00;saved;" + secret.string() + ";secret.txt;11;11 Byte;;;"}});
  deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
  ASSERT_EQ(quillbox(home, {"--store", root.string(), "process"}).status, 0);
  const auto filed = home / "Documents" / "Korvex" / "Quillbox";
  ASSERT_EQ(filesNamed(filed, "report.pdf").size(), 1u);

  Result run = quillbox(home, {"--store", root.string(), "process", "--action", "replace"});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  const std::string question = "The e-mail refers to a file outside the attachment folders:";
  const auto asked = run.err.find(question);
  ASSERT_NE(asked, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(question, asked + 1), std::string::npos) << "asked once: " << run.err;
  EXPECT_NE(run.err.find(secret.string(), asked), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("-> Yes/No: No (default)"), std::string::npos) << run.err;

  EXPECT_EQ(test::readFile(secret), "top secret\n");
  EXPECT_TRUE(filesNamed(home / ".local/share/Trash", "secret.txt").empty());
  const std::string mails = mailFile(root);
  EXPECT_EQ(mails.find("filename=secret.txt"), std::string::npos) << "not attached";
  EXPECT_NE(mails.find("filename=report.pdf"), std::string::npos) << "own record imported";
  EXPECT_TRUE(filesNamed(filed, "report.pdf").empty());
}

// A ";" in an attachment's name would split the record that names the filed file; the file is
// filed as "report_v2.pdf", the record says so, and the import finds it again.
TEST(QuillboxCli, ASemicolonInANameIsFiledAsTheRecordNamesIt) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliverMail(root, "6.M6.host", "Versions", {{"filename=\"report;v2.pdf\"", "%PDF-1.4 v2"}});
  Result run = quillbox(home, {"--store", root.string(), "process"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto filed = home / "Documents" / "Korvex" / "Quillbox";
  EXPECT_EQ(filesNamed(filed, "report_v2.pdf").size(), 1u);
  EXPECT_TRUE(filesNamed(filed, "report;v2.pdf").empty());

  Result replace = quillbox(home, {"--store", root.string(), "process", "--action", "replace"});
  EXPECT_EQ(replace.status, 0) << replace.err << replace.out;
  EXPECT_EQ(replace.out, "Processed e-mails: 1 of 1\n") << replace.err;
  EXPECT_EQ(replace.err.find("Attachment not found"), std::string::npos) << replace.err;
  EXPECT_NE(mailFile(root).find("filename=report_v2.pdf"), std::string::npos);
  EXPECT_TRUE(filesNamed(filed, "report_v2.pdf").empty());
}

// Attachments that stay in their mail for their names are named in the summary with the
// reason; the question about sensitive e-mails comes only when one was passed over.
TEST(QuillboxCli, AttachmentsLeftForTheirNamesAreToldAndNoSensitiveQuestion) {
  struct Case {
    std::string disposition;
    std::string shown;
    std::string reason;
  };
  const Case cases[] = {
      {"filename=\"\"", "\"\"", "no file name"},
      {"filename=\"   \"", "\"   \"", "no file name"},
      // The store hands "." and ".." over as "_", and a name up to its NUL byte.
      {"filename=\".\"", "\"_\"", "no file extension"},
      {"filename=\"..\"", "\"_\"", "no file extension"},
      {"filename=\"~\"", "\"~\"", "no file extension"},
      {"filename=\"Quillbox.txt\"", "\"Quillbox.txt\"", "name of the info file"},
      {"filename*=UTF-8''notes%00.pdf", "\"notes\"", "no file extension"},
  };
  for (const Case& c : cases) {
    test::TempDir home;
    const auto root = home / "Mail";
    deliverMail(root, "7.M7.host", "Odd name", {{c.disposition, "some notes"}});
    Result run = quillbox(home, {"--store", root.string(), "process"});
    EXPECT_EQ(run.status, 0) << c.disposition << run.err << run.out;
    EXPECT_EQ(run.out.rfind("Processed e-mails: 0 of 1\n\nAttachments not processed:\n", 0), 0u)
        << c.disposition << ": " << run.out;
    EXPECT_NE(run.out.find(c.shown + " (Odd name): " + c.reason), std::string::npos)
        << c.disposition << ": " << run.out;
    EXPECT_EQ(run.out.find("sensible"), std::string::npos) << c.disposition << run.out;
    EXPECT_EQ(run.err.find("sensible"), std::string::npos) << c.disposition << run.err;
  }

  test::TempDir home;
  const auto root = home / "Mail";
  deliverMail(root, "8.M8.host", "Private", {{"filename=\"plan.pdf\"", "%PDF"}},
              "Sensitivity: Private\r\n");
  Result sensitive = quillbox(home, {"--store", root.string(), "process"});
  EXPECT_NE(sensitive.out.find("The option \"Process sensible e-mails\" is deacivated."),
            std::string::npos)
      << sensitive.out << sensitive.err;
}

TEST(QuillboxCli, ProcessWithFailedStepsExitsOneAndPrintsTheErrors) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "alternative-two-attachments.eml", "2.M2.host:2,S", 1700000200);
  // The save folder lies below a plain file, so no attachment can be written.
  test::writeFile(home / "blocker", "a file, not a folder");
  ASSERT_EQ(
      quillbox(home,
               {"settings", "set", "Recipients\\All (default settings)\\SwapOutRules\\Default Rule",
                "ReceiveSwapOutTextBoxSaveFolder", (home / "blocker" / "sub").string() + "/"})
          .status,
      0);
  const std::string before = mailFile(root);
  Result run = quillbox(home, {"--store", root.string(), "process"});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_NE(run.out.find("Do you want to see the errors?"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("report.pdf"), std::string::npos) << run.out;
  EXPECT_NE(mailFile(root).find("filename=\"report.pdf\""), std::string::npos)
      << "an attachment that could not be filed stays in the mail";
}

// ---- Filing against mails that cannot be saved, damaged content, long names, full disks ----

// The files filed below a folder, by name (the run's error log beside them left out).
std::vector<std::string> fileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "Error.log") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A small tmpfs mounted at a folder for one test, unmounted however the test ends. Mounting
// needs root; without it (or where the system refuses) the test is skipped.
class TmpfsMount {
 public:
  TmpfsMount(const std::filesystem::path& at, const std::string& options, bool readOnly = false)
      : at_(at) {
    std::filesystem::create_directories(at);
    if (geteuid() != 0) return;
    mounted_ =
        ::mount("tmpfs", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool remountReadOnly() {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// Fills the file system of the folder until nothing more fits.
void fillUp(const std::filesystem::path& folder) {
  int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const std::string one(1, 'x');
  while (::write(fd, one.data(), 1) > 0) {
  }
  ::close(fd);
}

const std::filesystem::path kFiled = std::filesystem::path("Documents") / "Korvex" / "Quillbox";

// A mail GMime cannot write back byte for byte keeps its attachments: nothing of it is filed
// (so a rerun files no numbered copies), the run names it and exits 1; a sound mail beside it is
// processed as usual.
TEST(QuillboxCliFiling, MailsThatCannotBeWrittenBackKeepEverythingAndFailTheRun) {
  struct Kind {
    const char* fixture;
    const char* subject;  // the part of the subject the error names
    const char* attachment;
  };
  const Kind kinds[] = {
      {"unwritable-mixed-line-ends.eml", "Mixed line ends", "mixed-line-ends.pdf"},
      {"unwritable-empty-base64.eml", "Empty base64 part", "beside-empty.pdf"},
      {"unwritable-8bit-repeated-header.eml", "Repeated header", "eight-bit-header.pdf"},
      {"unwritable-no-closing-boundary.eml", "No closing boundary", "no-closing-boundary.pdf"},
  };
  test::TempDir home;
  const auto root = home / "Mail";
  int n = 0;
  for (const Kind& kind : kinds) {
    ++n;
    deliver(root, kind.fixture, std::to_string(n) + ".M" + std::to_string(n) + ".host:2,S",
            1700000000 + n);
  }
  deliver(root, "alternative-two-attachments.eml", "9.M9.host:2,S", 1700000900);
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(root / "cur")) {
    if (entry.path().filename().string()[0] != '9')
      before[entry.path().filename().string()] = test::readFile(entry.path());
  }

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Result result = quillbox(home, {"--store", root.string(), "process"});
    EXPECT_EQ(result.status, 1) << result.err << result.out;
    for (const Kind& kind : kinds) {
      EXPECT_NE(result.out.find(kind.subject), std::string::npos) << kind.fixture << result.out;
      EXPECT_TRUE(filesNamed(home / kFiled, kind.attachment).empty()) << kind.attachment;
    }
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(test::readFile(root / "cur" / name), bytes) << name << " left as it was";
    }
    // The sound mail was filed once and is not offered again.
    EXPECT_EQ(filesNamed(home / kFiled, "report.pdf").size(), 1u);
  }
  const std::vector<std::string> filed = fileNames(home / kFiled);
  EXPECT_EQ(filed, (std::vector<std::string>{"data.csv", "report.pdf"}));
}

// Only a mail that would be changed is held to being written back: one whose attachments all
// stay (here by the do-not-process list) is no error.
TEST(QuillboxCliFiling, AnUnwritableMailWithNothingToFileIsNoError) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "unwritable-mixed-line-ends.eml", "1.M1.host:2,S", 1700000100);
  const std::string receive = "Recipients\\All (default settings)\\ReceiveSettings";
  ASSERT_EQ(
      quillbox(home, {"settings", "set", receive, "ReceiveOptionsCheckBoxDoNotProcess", "True"})
          .status,
      0);
  ASSERT_EQ(quillbox(home, {"settings", "set", receive, "ReceiveOptionsTextBoxDoNotProcess", "pdf"})
                .status,
            0);
  Result run = quillbox(home, {"--store", root.string(), "process"});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out.find("cannot be changed"), std::string::npos) << run.out;
}

// Base64 that does not decode cleanly is not filed as garbage: the part stays in the mail and the
// error names it and its mail; the sound attachment beside it is filed.
TEST(QuillboxCliFiling, DamagedBase64StaysInTheMailAndIsReported) {
  test::TempDir home;
  const auto root = home / "Mail";
  deliver(root, "damaged-base64.eml", "1.M1.host:2,S", 1700000100);
  Result run = quillbox(home, {"--store", root.string(), "process"});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_NE(run.out.find("damaged.pdf"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Damaged base64"), std::string::npos) << run.out;
  EXPECT_TRUE(filesNamed(home / kFiled, "damaged.pdf").empty());
  EXPECT_EQ(filesNamed(home / kFiled, "sound.pdf").size(), 1u);
  const std::string mail = mailFile(root);
  EXPECT_NE(mail.find("filename=\"damaged.pdf\""), std::string::npos);
  EXPECT_NE(mail.find("CiUl!RU9GCg="), std::string::npos) << "the part is kept as it came";
  EXPECT_EQ(mail.find("filename=\"sound.pdf\""), std::string::npos);
}

// An attachment name too long for the 255-character limit: the question proposes a name that
// fits, so a run without a person to answer files the attachment under it and goes on, whatever
// the standing answer is.
TEST(QuillboxCliFiling, ALongAttachmentNameIsShortenedAndTheRunGoesOn) {
  const std::string longName = std::string(230, 'x') + ".pdf";
  for (const char* answer : {"default", "yes", "no", "cancel"}) {
    SCOPED_TRACE(answer);
    test::TempDir home;
    const auto root = home / "Mail";
    deliver(root, "alternative-two-attachments.eml", "1.M1.host:2,S", 1700000100);
    test::writeFile(root / "cur" / "2.M2.host:2,S",
                    test::TestMail{.from = "a@example.org",
                                   .to = "b@example.org",
                                   .subject = "Long name",
                                   .date = "Fri, 04 Dec 2026 09:00:00 +0000",
                                   .text = "body",
                                   .charset = "",
                                   .attachments = {{.name = longName,
                                                    .bytes = "%PDF-1.4\n",
                                                    .type = "application/pdf",
                                                    .nameInType = false}},
                                   .boundary = "b",
                                   .eol = "\n"});
    Result run = quillbox(home, {"--store", root.string(), "--answer", answer, "process"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.out, "Processed e-mails: 2 of 2\n");
    const auto shortened = filesNamed(home / kFiled, "~" + std::string(20, 'x') + ".pdf");
    ASSERT_EQ(shortened.size(), 1u) << run.err;
    EXPECT_LE(shortened.front().string().size(), 255u);
    EXPECT_EQ(test::readFile(shortened.front()), "%PDF-1.4\n");
    EXPECT_EQ(filesNamed(home / kFiled, "report.pdf").size(), 1u);
  }
}

// A full disk under the Maildir: no mail can be saved, so none keeps anything filed for it, and
// the run fails naming the mail.
TEST(QuillboxCliFiling, AFullMaildirLeavesNothingFiledAndFailsTheRun) {
  test::TempDir home;
  const auto root = home / "Mail";
  TmpfsMount disk(root, "size=256k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  deliver(root, "alternative-two-attachments.eml", "1.M1.host:2,S", 1700000100);
  const std::string before = mailFile(root);
  fillUp(root);
  Result run = quillbox(home, {"--store", root.string(), "process"});
  EXPECT_EQ(run.status, 1) << run.err << run.out;
  EXPECT_NE((run.out + run.err).find("No space left on device"), std::string::npos)
      << run.out << run.err;
  EXPECT_NE(run.out.find("Report and data"), std::string::npos) << run.out;
  EXPECT_EQ(mailFile(root), before);
  EXPECT_EQ(fileNames(home / kFiled), std::vector<std::string>{}) << "nothing filed survives";
  // Nor does a pointer to what was taken back.
  EXPECT_EQ(quillbox(home, {"settings", "get", "General", "LastSavedAttachment"}).out.find(".pdf"),
            std::string::npos);
}

// A read-only documents folder is an error of the run (exit 1) with a message that says what
// failed, whether the program's folder is still to be made or already there.
TEST(QuillboxCliFiling, AReadOnlyDocumentsFolderIsAnErrorNotACancel) {
  for (bool folderExists : {false, true}) {
    SCOPED_TRACE(folderExists ? "program folder there" : "program folder missing");
    test::TempDir home;
    const auto root = home / "Mail";
    deliver(root, "alternative-two-attachments.eml", "1.M1.host:2,S", 1700000100);
    TmpfsMount documents(home / "Documents", "size=256k");
    if (!documents.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    if (folderExists) std::filesystem::create_directories(home / kFiled);
    ASSERT_TRUE(documents.remountReadOnly());
    const std::string before = mailFile(root);
    Result run = quillbox(home, {"--store", root.string(), "process"});
    EXPECT_EQ(run.status, 1) << run.err << run.out;
    EXPECT_NE((run.out + run.err).find("Read-only file system"), std::string::npos)
        << run.out << run.err;
    EXPECT_EQ(mailFile(root), before);
  }
}

}  // namespace
}  // namespace qb
