// `quillbox relink` killed part-way and run again: every file moved whole, every mail relinked.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "QuillboxProcess.h"
#include "support/TempDir.h"
#include "support/TestMail.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::base64Decode;
using test::QuillboxProcess;
using test::readFile;
using test::TempDir;
using test::TestMail;
using test::writeFile;

// Each document's content carries its number, so a moved file can be matched to the mail it came
// from.
std::string documentOf(int n) {
  return "%PDF-1.4\n% document number " + std::to_string(n) + " of the relink test\n";
}

// An absent folder yields an empty list rather than an exception from the iterator.
std::vector<fs::path> filesBelow(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(e.path());
  return out;
}

// The lines of the message's info file "Quillbox.txt" (base64 in the message).
std::vector<std::string> infoLines(const std::string& message) {
  std::vector<std::string> lines;
  const auto at = message.find("filename=Quillbox.txt");
  if (at == std::string::npos) return lines;
  // The part's body starts at the blank line after the filename parameter and ends before the next
  // boundary line starting with "\r\n--".
  const auto body = message.find("\r\n\r\n", at);
  const auto end = message.find("\r\n--", body);
  std::string text = base64Decode(message.substr(body, end - body));
  std::size_t from = 0;
  while (from < text.size()) {
    auto eol = text.find("\r\n", from);
    if (eol == std::string::npos) eol = text.size();
    // Empty lines are dropped; the step of 2 skips the CRLF, and a last line without one ends at
    // text.size().
    if (eol > from) lines.push_back(text.substr(from, eol - from));
    from = eol + 2;
  }
  return lines;
}

// Fields are split at ';' and counted from 0: index 2 of "a;b;c;d" moves from to 2, then 4, and
// yields "c".
std::string fieldOf(const std::string& line, int index) {
  std::size_t from = 0;
  for (int i = 0; i < index; ++i) from = line.find(';', from) + 1;
  return line.substr(from, line.find(';', from) - from);
}

TEST(QuillboxRelink, KilledPartWayAndRunAgainEndsWithEveryMailRelinkedAndNoFileLost) {
  // Two hundred mails make the relink long enough to be killed part-way.
  constexpr int kMails = 200;
  TempDir home;
  const fs::path root = home / "Mail";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root / sub);
  for (int n = 1; n <= kMails; ++n) {
    const std::string name = "doc" + std::to_string(n) + ".pdf";
    TestMail mail{
        .from = "Anna Berger <anna@example.org>",
        .to = "Erika <erika@example.com>",
        .subject = "Document " + std::to_string(n),
        .text = "Hello,\r\nthe file.",
        .attachments = {{.name = name, .bytes = documentOf(n), .type = "application/pdf"}}};
    writeFile(root / "cur" / ("m" + std::to_string(n) + ":2,S"), mail.str());
  }
  {
    // A normal run first files each mail's attachment below the default folder.
    QuillboxProcess run(home, {"--store", root.string(), "process"});
    ASSERT_EQ(run.wait(), 0) << run.err() << run.out();
  }
  const fs::path oldFolder = home / "Documents" / "Korvex" / "Quillbox";
  const fs::path newFolder = home / "Moved";
  ASSERT_EQ(filesBelow(oldFolder).size(), static_cast<std::size_t>(kMails));
  const std::vector<std::string> relink = {
      "--store", root.string(), "relink", "--from", oldFolder.string(), "--to", newFolder.string()};
  {
    QuillboxProcess run(home, relink, "-killed");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Polls every 2 ms until the progress reaches 100, the run ends, or 120 s pass.
    while (run.running() && run.err().find("relink: 100/") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // If the run has already ended, killing it proves nothing, so the test stops here.
    ASSERT_TRUE(run.running()) << "the relink ended before it could be killed: " << run.err();
    run.signal(SIGKILL);
    // QuillboxProcess::wait reports -1 for a signal death.
    EXPECT_EQ(run.wait(), -1);
  }
  {
    // A relink to another destination must be refused while the interrupted one is pending.
    QuillboxProcess other(home,
                          {"--store", root.string(), "relink", "--from", oldFolder.string(), "--to",
                           (home / "Elsewhere").string()},
                          "-other");
    EXPECT_EQ(other.wait(), 2) << "an interrupted relink is finished first";
    EXPECT_NE(other.err().find("interrupted"), std::string::npos) << other.err();
  }
  // Same arguments as the killed run, so it can finish the interrupted relink.
  QuillboxProcess again(home, relink, "-again");
  ASSERT_EQ(again.wait(), 0) << again.err() << again.out();
  EXPECT_NE(again.err().find("finished an interrupted relink"), std::string::npos);
  EXPECT_TRUE(filesBelow(oldFolder).empty());
  const std::vector<fs::path> moved = filesBelow(newFolder);
  ASSERT_EQ(moved.size(), static_cast<std::size_t>(kMails));
  for (const fs::path& file : moved) {
    // Moved files keep the "doc<n>" stem, so substr(3) gives n.
    const std::string name = file.stem().string();  // "doc<n>"
    EXPECT_EQ(readFile(file), documentOf(std::stoi(name.substr(3)))) << file;
  }
  // Every mail's info file names a file below the new folder, which holds the mail's document.
  int linked = 0;
  for (const char* sub : {"cur", "new"}) {
    for (const auto& entry : fs::directory_iterator(root / sub)) {
      SCOPED_TRACE(entry.path().string());
      for (const std::string& line : infoLines(readFile(entry.path()))) {
        // The third field (index 2) of each info line holds the path of the filed file.
        const std::string path = fieldOf(line, 2);
        // rfind at position 0 checks that the path begins with the new folder.
        EXPECT_EQ(path.rfind(newFolder.string() + "/", 0), 0u) << path;
        const std::string stem = fs::path(path).stem().string();
        EXPECT_EQ(readFile(path), documentOf(std::stoi(stem.substr(3)))) << path;
        ++linked;
      }
    }
  }
  // One link per mail, since each mail had exactly one attachment.
  EXPECT_EQ(linked, kMails);
}

}  // namespace
}  // namespace qb
