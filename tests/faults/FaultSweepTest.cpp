// Every file-system step of a quillbox command, made to fail in turn: the command runs on a
// fresh copy of a small store with step N failing (a full disk, a failing disk) or killed there,
// then runs again without a fault. After each run no mail and no attachment may be lost and no
// file may be half-written under its final name; after the second run nothing may be left over
// and nothing may be there twice (a document filed again or a mail saved again beside the copy
// the first run left).
// The steps are counted by the preloaded FaultShim (tests/support/FaultShim.c) on a run without
// faults; every one of them is swept, not a sample.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "apps/QuillboxProcess.h"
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

constexpr int kMails = 20;

enum class Fault { kDiskFull, kIoError, kKill };

const char* modeOf(Fault fault) {
  switch (fault) {
    case Fault::kDiskFull:
      return "enospc";
    case Fault::kIoError:
      return "eio";
    case Fault::kKill:
      return "kill";
  }
  return "";
}

// What a report names for the fault, in the words the system uses for its errno.
std::vector<std::string> wordsOf(Fault fault) {
  if (fault == Fault::kDiskFull) return {"Disk full", "No space left on device"};
  return {"Input/output error", "disk I/O error"};
}

// What a sweep counts; losses, leftovers and second copies must stay 0.
struct Tally {
  long steps = 0;      // the command's steps, counted on a run without faults
  long injected = 0;   // runs in which the fault was really hit
  long losses = 0;     // mails or attachments lost, half-written files under final names
  long leftovers = 0;  // files left behind by the second run
  long survived = 0;   // faults a run survived and said so, having done all its work
  long orphans = 0;    // second copies: a document filed twice, a mail saved twice
};

std::string documentOf(int n) {
  return "%PDF-1.4\n% document number " + std::to_string(n) + " of the fault sweep\n";
}

std::string messageIdOf(int n) {
  return "mail-" + std::to_string(n) + "@example.org";
}

std::string mailOf(int n) {
  return TestMail{.from = "Anna Berger <anna@example.org>",
                  .to = "Erika <erika@example.com>",
                  .subject = "Document " + std::to_string(n),
                  .date = "Mon, 09 Mar 2009 12:00:00 +0000",
                  .messageId = messageIdOf(n),
                  .text = "Hello,\r\nthe file.",
                  .attachments = {{.name = "doc" + std::to_string(n) + ".pdf",
                                   .bytes = documentOf(n),
                                   .type = "application/pdf"}}}
      .str();
}

// The Maildir with kMails mails in cur/, a document attached to each.
void deliverMails(const fs::path& root) {
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root / sub);
  for (int n = 1; n <= kMails; ++n)
    writeFile(root / "cur" /
                  ("17000000" + std::to_string(10 + n) + ".M" + std::to_string(n) + "P1.host:2,S"),
              mailOf(n));
}

std::vector<fs::path> filesBelow(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(e.path());
  return out;
}

std::vector<fs::path> mailFiles(const fs::path& root) {
  std::vector<fs::path> out;
  for (const char* sub : {"cur", "new"})
    for (const auto& e : fs::directory_iterator(root / sub)) out.push_back(e.path());
  return out;
}

// The number n of the mail by its Message-ID, 0 for none of ours.
int numberOf(const std::string& message) {
  static const std::regex id("Message-ID: <mail-([0-9]+)@example.org>", std::regex::icase);
  std::smatch m;
  return std::regex_search(message, m, id) ? std::stoi(m[1]) : 0;
}

// Whether the message ends its outer multipart: a half-written one does not.
bool complete(const std::string& message) {
  static const std::regex boundary("boundary=\"?([^\";\r\n]+)\"?");
  std::smatch m;
  if (!std::regex_search(message, m, boundary)) return false;
  return message.find("--" + m[1].str() + "--") != std::string::npos;
}

// The paths the message links to: its info file "Quillbox.txt" (the third field of each line,
// base64 in the message) and its comment ("<file:///path>").
std::vector<std::string> linksOf(const std::string& message) {
  std::vector<std::string> links;
  for (auto at = message.find("<file://"); at != std::string::npos;
       at = message.find("<file://", at + 1))
    links.push_back(message.substr(at + 8, message.find('>', at) - at - 8));
  const auto at = message.find("filename=Quillbox.txt");
  if (at == std::string::npos) return links;
  const auto body = message.find("\r\n\r\n", at);
  const auto end = message.find("\r\n--", body);
  const std::string text = base64Decode(message.substr(body, end - body));
  std::size_t from = 0;
  while (from < text.size()) {
    auto eol = text.find("\r\n", from);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(from, eol - from);
    std::size_t field = 0;
    for (int i = 0; i < 2 && field != std::string::npos; ++i) field = line.find(';', field + 1);
    if (field != std::string::npos)
      links.push_back(line.substr(field + 1, line.find(';', field + 1) - field - 1));
    from = eol + 2;
  }
  return links;
}

// The document number of a filed name ("doc7.pdf", "doc7 (2).pdf"), 0 for another name.
int documentNumber(const fs::path& file) {
  static const std::regex name("doc([0-9]+)( ?\\([0-9]+\\))?\\.pdf");
  std::smatch m;
  const std::string leaf = file.filename().string();
  return std::regex_match(leaf, m, name) ? std::stoi(m[1]) : 0;
}

// Files a writer leaves only while it works: Maildir's tmp/, the durable writer's ".~qb-".
std::vector<fs::path> workFiles(const fs::path& home) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    const std::string leaf = e.path().filename().string();
    if (leaf.rfind(".~qb-", 0) == 0 ||
        (e.is_regular_file() && e.path().parent_path().filename() == "tmp"))
      out.push_back(e.path());
  }
  return out;
}

// One command swept: its store made by prepare(), its words, and the checks after each run
// (final: after the second run). A check counts what it finds in the tally and reports it.
struct Sweep {
  std::string name;
  std::function<void(const fs::path& home)> prepare;
  std::function<std::vector<std::string>(const fs::path& home)> words;
  std::function<void(const fs::path& home, bool final, Tally& tally)> check;
};

// Whether the report names the fault: the system's words for it, or the file or a folder above
// it that could not be written.
bool names(const std::string& said, Fault fault, const std::string& step, const fs::path& home) {
  for (const std::string& words : wordsOf(fault))
    if (said.find(words) != std::string::npos) return true;
  // The relink names the mails it could not relink, not why.
  if (said.find("not relinked, keeps its old links") != std::string::npos) return true;
  std::string path = step.substr(step.find(' ', step.find(' ') + 1) + 1);
  path = path.substr(0, path.find(' '));
  for (fs::path p = path; p.has_relative_path() && p != home; p = p.parent_path())
    if (said.find(p.filename().string()) != std::string::npos) return true;
  return false;
}

void restore(const fs::path& pristine, const fs::path& home) {
  fs::remove_all(home);
  fs::copy(pristine, home, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

std::vector<std::string> shimEnv(const std::string& mode, long at, const fs::path& home,
                                 const fs::path& log) {
  return {std::string("LD_PRELOAD=") + QUILLBOX_FAULT_SHIM, "QB_FAULT_MODE=" + mode,
          "QB_FAULT_AT=" + std::to_string(at), "QB_FAULT_UNDER=" + home.string(),
          "QB_FAULT_LOG=" + log.string()};
}

std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the run did all of its work as a run without faults does: the checks after a second
// run pass already (after the next start). Their failures are caught here, not reported.
bool doneWithoutFault(const Sweep& sweep, const fs::path& home) {
  // What the store's journal leaves for the next start (the original of a mail whose new
  // version lasts, when its removal failed) that start resolves, as the second run would.
  if (fs::is_directory(home / "Mail")) {
    QuillboxProcess next(home, {"--store", (home / "Mail").string(), "folders"}, "-next");
    if (next.wait() != 0) return false;
  }
  ::testing::TestPartResultArray failures;
  Tally scratch;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    sweep.check(home, true, scratch);
  }
  return failures.size() == 0;
}

int failureParts() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// The work of one sweep and one fault: counts the steps, then fails each in turn.
void runSweep(const Sweep& sweep, Fault fault) {
  // A sweep runs the command hundreds of times; in memory its syncs cost nothing.
  if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0)
    setenv("TMPDIR", "/dev/shm", 1);
  TempDir base;
  const fs::path home = base / "home", pristine = base / "pristine", log = base / "steps.log";
  fs::create_directories(home);
  sweep.prepare(home);
  fs::copy(home, pristine, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const std::vector<std::string> words = sweep.words(home);

  Tally tally;
  {
    QuillboxProcess count(home, words, "-count", nullptr, shimEnv("count", 0, home, log));
    ASSERT_EQ(count.wait(), 0) << count.out() << count.err();
    tally.steps = static_cast<long>(linesOf(log).size());
    ASSERT_GT(tally.steps, 0) << "the shim saw no step";
    Tally clean;
    sweep.check(home, true, clean);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the run without faults fails its checks";
  }

  int failingSteps = 0;
  for (long n = 1; n <= tally.steps; ++n) {
    restore(pristine, home);
    fs::remove(log);
    int first = 0;
    std::string said;
    {
      QuillboxProcess run(home, words, "-1", nullptr, shimEnv(modeOf(fault), n, home, log));
      first = run.wait();
      said = run.out() + run.err();
    }
    std::string hit;
    for (const std::string& line : linesOf(log))
      if (line.find("<- fault") != std::string::npos) hit = line;
    // A step a run did not reach (threads may order their steps differently) is no fault.
    if (hit.empty()) continue;
    ++tally.injected;
    const int partsBefore = failureParts();
    {
      SCOPED_TRACE(sweep.name + ", first run with " + hit + "\n" + said);
      if (fault == Fault::kKill) {
        EXPECT_EQ(first, -1) << "not killed";
      } else if (first == 0 && doneWithoutFault(sweep, home)) {
        // The failed step was not needed for the work (a folder another step made, a retried
        // open) or was one the program may let fail (the settings store ignores a failed write
        // of the run's own state, as the add-in's SaveSetting does): success is the truth.
        ++tally.survived;
      } else {
        EXPECT_EQ(first, 1) << "the fault was not reported as an error";
        EXPECT_TRUE(names(said, fault, hit, home)) << "the report does not name the fault";
      }
      sweep.check(home, false, tally);
    }
    {
      QuillboxProcess run(home, words, "-2");
      const int second = run.wait();
      SCOPED_TRACE(sweep.name + ", second run after " + hit + "\n" + run.out() + run.err());
      EXPECT_EQ(second, 0);
      sweep.check(home, true, tally);
    }
    // One faulty place fails many steps alike; a few of them show it.
    if (failureParts() > partsBefore && ++failingSteps == 8) {
      ADD_FAILURE() << "stopped after 8 failing steps";
      break;
    }
  }
  std::cout << "fault sweep " << sweep.name << " " << modeOf(fault) << ": " << tally.steps
            << " steps, " << tally.injected << " faults injected, " << tally.losses << " losses, "
            << tally.leftovers << " leftovers, " << tally.survived << " survived without an error, "
            << tally.orphans << " second copies after a stopped run\n";
  ::testing::Test::RecordProperty("steps", std::to_string(tally.steps));
  ::testing::Test::RecordProperty("injected", std::to_string(tally.injected));
  EXPECT_EQ(tally.losses, 0);
  EXPECT_EQ(tally.leftovers, 0);
  EXPECT_EQ(tally.orphans, 0);
}

// --- quillbox process: the attachments filed, the mails rewritten with links ---

void checkProcessed(const fs::path& home, bool final, Tally& tally) {
  const fs::path root = home / "Mail", documents = home / "Documents";
  std::map<int, int> seen, filed;
  std::set<std::string> linked;
  for (const fs::path& file : mailFiles(root)) {
    const std::string text = readFile(file);
    const int n = numberOf(text);
    if (n == 0 || !complete(text)) {
      ADD_FAILURE() << "a broken mail: " << file;
      ++tally.losses;
      continue;
    }
    ++seen[n];
    if (text.find(test::base64(documentOf(n))) != std::string::npos) {
      if (final) ADD_FAILURE() << "mail " << n << " was not processed: " << file;
      continue;
    }
    bool found = false;
    for (const std::string& link : linksOf(text)) {
      linked.insert(link);
      found |= documentNumber(link) == n && readFile(link) == documentOf(n);
    }
    if (found) ++filed[n];
    if (!found) {
      ADD_FAILURE() << "mail " << n << " lost its document: neither in it nor filed and linked "
                    << file;
      ++tally.losses;
    }
  }
  // A run stopped between writing a mail's new version and removing the old one leaves both;
  // the next start removes the old one.
  for (int n = 1; n <= kMails; ++n) {
    if (seen[n] == 1 || (!final && seen[n] > 1)) continue;
    ADD_FAILURE() << "mail " << n << " is there " << seen[n] << " times";
    ++(seen[n] == 0 ? tally.losses : tally.leftovers);
  }
  for (const fs::path& file : filesBelow(documents)) {
    const int n = documentNumber(file);
    if (n == 0) continue;  // the add-in's own files there: Error.log
    if (readFile(file) != documentOf(n)) {
      ADD_FAILURE() << "a half-written file under its final name: " << file;
      ++tally.losses;
    } else if (final && !linked.count(file.string())) {
      // A run stopped after filing a document but before writing its mail back leaves the file
      // while the mail still holds the document; the next start takes it back, so that the next
      // run files the document once, under its own name, not again beside it.
      ADD_FAILURE() << "a filed file no mail links to: " << file;
      ++(filed[n] > 0 ? tally.orphans : tally.leftovers);
    }
  }
  if (!final) return;
  for (const fs::path& file : workFiles(home)) {
    ADD_FAILURE() << "left over: " << file;
    ++tally.leftovers;
  }
}

void initialiseProfile(const fs::path& home) {
  // The profile exists already: the sweep is over the command, not over a first start.
  QuillboxProcess init(home, {"--store", (home / "Mail").string(), "folders"}, "-init");
  ASSERT_EQ(init.wait(), 0) << init.err();
}

const Sweep kProcess{
    "process",
    [](const fs::path& home) {
      deliverMails(home / "Mail");
      initialiseProfile(home);
    },
    [](const fs::path& home) {
      return std::vector<std::string>{"--store", (home / "Mail").string(), "process"};
    },
    checkProcessed};

// --- quillbox relink: the filed attachments moved to another folder, the links rewritten ---

fs::path oldFolderOf(const fs::path& home) {
  return home / "Documents" / "Korvex" / "Quillbox";
}
fs::path newFolderOf(const fs::path& home) {
  return home / "Moved";
}

// The same file in the other folder of the relink.
std::string counterpart(const fs::path& home, const std::string& link) {
  const std::string from = oldFolderOf(home).string() + "/", to = newFolderOf(home).string() + "/";
  if (link.rfind(to, 0) == 0) return from + link.substr(to.size());
  if (link.rfind(from, 0) == 0) return to + link.substr(from.size());
  return link;
}

// Until a relink stopped part-way is run again, a mail may link to the new folder while its file
// is still in the old one, or the other way round (the relink moves the files first, then
// rewrites the links, and finishes both when run again): no document may be lost, and after the
// second run every link must lead to its file below the new folder.
void checkRelinked(const fs::path& home, bool final, Tally& tally) {
  const fs::path root = home / "Mail", newFolder = newFolderOf(home);
  std::map<int, int> seen;
  std::set<std::string> linked;
  for (const fs::path& file : mailFiles(root)) {
    const std::string text = readFile(file);
    const int n = numberOf(text);
    if (n == 0 || !complete(text)) {
      ADD_FAILURE() << "a broken mail: " << file;
      ++tally.losses;
      continue;
    }
    ++seen[n];
    bool found = false;
    for (const std::string& link : linksOf(text)) {
      linked.insert(link);
      if (documentNumber(link) != n) continue;
      if (readFile(link) != documentOf(n) &&
          (final || readFile(counterpart(home, link)) != documentOf(n)))
        continue;
      found = true;
      if (final && link.rfind(newFolder.string() + "/", 0) != 0) {
        ADD_FAILURE() << "mail " << n << " still links to the old folder: " << link;
        ++tally.leftovers;
      }
    }
    // A mail is rewritten twice, its old links taken out and then the new ones put in; killed
    // between the two, it holds no link until the relink runs again and puts in the new links
    // its journal keeps.
    if (!found && !final && linksOf(text).empty() &&
        fs::exists(home / ".local/share/Korvex/Quillbox/Relink.journal"))
      found = true;
    if (!found) {
      ADD_FAILURE() << "mail " << n << " links to no file with its document: " << file;
      ++tally.losses;
    }
  }
  // A run stopped between writing a mail's new version and removing the old one leaves both;
  // the next start removes the old one.
  for (int n = 1; n <= kMails; ++n) {
    if (seen[n] == 1 || (!final && seen[n] > 1)) continue;
    ADD_FAILURE() << "mail " << n << " is there " << seen[n] << " times";
    ++(seen[n] == 0 ? tally.losses : tally.leftovers);
  }
  for (const fs::path& folder : {oldFolderOf(home), newFolder}) {
    for (const fs::path& file : filesBelow(folder)) {
      const int n = documentNumber(file);
      if (n > 0 && readFile(file) != documentOf(n)) {
        ADD_FAILURE() << "a half-written file under its final name: " << file;
        ++tally.losses;
      } else if (final && n > 0 && !linked.count(file.string())) {
        ADD_FAILURE() << "a file no mail links to: " << file;
        ++tally.leftovers;
      }
    }
  }
  if (!final) return;
  for (const fs::path& file : workFiles(home)) {
    ADD_FAILURE() << "left over: " << file;
    ++tally.leftovers;
  }
}

const Sweep kRelink{
    "relink",
    [](const fs::path& home) {
      deliverMails(home / "Mail");
      QuillboxProcess run(home, {"--store", (home / "Mail").string(), "process"}, "-init");
      ASSERT_EQ(run.wait(), 0) << run.err();
    },
    [](const fs::path& home) {
      return std::vector<std::string>{
          "--store", (home / "Mail").string(),  "relink", "--from", oldFolderOf(home).string(),
          "--to",    newFolderOf(home).string()};
    },
    checkRelinked};

// --- quillbox save-mails --move: each mail saved as a file, then removed from the store ---

fs::path savedFolderOf(const fs::path& home) {
  return home / "Saved";
}

void checkSavedAndMoved(const fs::path& home, bool final, Tally& tally) {
  std::map<int, int> inStore, saved;
  for (const fs::path& file : mailFiles(home / "Mail")) {
    const std::string text = readFile(file);
    const int n = numberOf(text);
    if (n == 0 || text != mailOf(n)) {
      ADD_FAILURE() << "a mail changed in the store: " << file;
      ++tally.losses;
      continue;
    }
    ++inStore[n];
  }
  for (const fs::path& file : filesBelow(savedFolderOf(home))) {
    const std::string text = readFile(file);
    const int n = numberOf(text);
    if (file.extension() != ".eml") {
      if (final) {
        ADD_FAILURE() << "left over: " << file;
        ++tally.leftovers;
      }
      continue;
    }
    if (n == 0 || text != mailOf(n)) {
      ADD_FAILURE() << "a half-written file under its final name: " << file;
      ++tally.losses;
      continue;
    }
    ++saved[n];
  }
  for (int n = 1; n <= kMails; ++n) {
    if (inStore[n] + saved[n] == 0) {
      ADD_FAILURE() << "mail " << n << " is lost";
      ++tally.losses;
    } else if (final && inStore[n] == 0 && saved[n] == 2) {
      // Stopped after saving a mail and before removing it (killed, or the removal failed), the
      // saved file must be taken back, or the next run saves the mail again beside it.
      ADD_FAILURE() << "mail " << n << " is saved twice";
      ++tally.orphans;
    } else if (inStore[n] > 1 || saved[n] > 1 || (final && (inStore[n] != 0 || saved[n] != 1))) {
      ADD_FAILURE() << "mail " << n << " is there " << inStore[n] << " times in the store and "
                    << saved[n] << " times saved";
      ++(final ? tally.leftovers : tally.losses);
    }
  }
  if (!final) return;
  for (const fs::path& file : workFiles(home)) {
    ADD_FAILURE() << "left over: " << file;
    ++tally.leftovers;
  }
}

const Sweep kSaveMails{"save-mails --move",
                       [](const fs::path& home) {
                         deliverMails(home / "Mail");
                         initialiseProfile(home);
                       },
                       [](const fs::path& home) {
                         return std::vector<std::string>{"--store",
                                                         (home / "Mail").string(),
                                                         "save-mails",
                                                         "--to",
                                                         savedFolderOf(home).string(),
                                                         "--move",
                                                         "--format",
                                                         "eml"};
                       },
                       checkSavedAndMoved};

// --- the settings: a .reg file imported as one transaction, one value set ---

constexpr int kValues = 10;

// The values of the section "Sweep" as `settings export` writes them, by name.
std::map<std::string, std::string> sweepValues(const fs::path& home, Tally& tally) {
  // On a copy: reading the settings must not change what the second run finds.
  const fs::path copy = home.parent_path() / "look";
  fs::remove_all(copy);
  fs::copy(home, copy, fs::copy_options::recursive);
  std::map<std::string, std::string> values;
  QuillboxProcess run(copy, {"settings", "export", (copy / "out.reg").string()}, "-look");
  if (run.wait() != 0) {
    ADD_FAILURE() << "the settings cannot be read: " << run.err();
    ++tally.losses;
    return values;
  }
  std::string text;
  for (char c : readFile(copy / "out.reg"))
    if (c != '\0' && c != '\r') text += c;
  static const std::regex value("\"(Value[0-9]+)\"=\"([^\"]*)\"");
  const auto at = text.find("\\Sweep]");
  if (at == std::string::npos) return values;
  const std::string section = text.substr(at, text.find("\n[", at) - at);
  for (std::sregex_iterator m(section.begin(), section.end(), value), end; m != end; ++m)
    values[(*m)[1]] = (*m)[2];
  return values;
}

void settingsSet(const fs::path& home, const std::string& value) {
  QuillboxProcess run(home, {"settings", "set", "Sweep", value, "old"}, "-init");
  ASSERT_EQ(run.wait(), 0) << run.err();
}

// The old values, then the new ones written to new.reg beside the store by a second profile.
void prepareSettings(const fs::path& home) {
  const fs::path other = home.parent_path() / "other";
  fs::create_directories(other);
  for (int i = 1; i <= kValues; ++i) {
    const std::string name = "Value" + std::to_string(i);
    settingsSet(home, name);
    QuillboxProcess set(other, {"settings", "set", "Sweep", name, "new " + std::to_string(i)});
    ASSERT_EQ(set.wait(), 0) << set.err();
  }
  QuillboxProcess out(other, {"settings", "export", (home / "new.reg").string()});
  ASSERT_EQ(out.wait(), 0) << out.err();
}

// All old or all new: an import is one transaction.
void checkImported(const fs::path& home, bool final, Tally& tally) {
  const auto values = sweepValues(home, tally);
  int fresh = 0;
  for (int i = 1; i <= kValues; ++i) {
    auto it = values.find("Value" + std::to_string(i));
    if (it == values.end()) {
      ADD_FAILURE() << "Value" << i << " is lost";
      ++tally.losses;
    } else if (it->second == "new " + std::to_string(i)) {
      ++fresh;
    } else if (it->second != "old") {
      ADD_FAILURE() << "Value" << i << " is \"" << it->second << "\"";
      ++tally.losses;
    }
  }
  if (fresh != 0 && fresh != kValues) {
    ADD_FAILURE() << "half of the import: " << fresh << " of " << kValues << " values";
    ++tally.losses;
  }
  if (final && fresh != kValues) ADD_FAILURE() << "the second import did not take";
  if (!final) return;
  for (const auto& e : fs::directory_iterator(home / ".config" / "quillbox")) {
    const std::string leaf = e.path().filename().string();
    // SQLite's journal may stay when a sync at the close failed: it holds the change, and the
    // next start reads it.
    if (leaf != "registry.db" && leaf != "host.ini" && leaf != "registry.db-wal" &&
        leaf != "registry.db-shm") {
      ADD_FAILURE() << "left over: " << e.path();
      ++tally.leftovers;
    }
  }
}

const Sweep kImport{
    "settings import", prepareSettings,
    [](const fs::path& home) {
      return std::vector<std::string>{"settings", "import", (home / "new.reg").string()};
    },
    checkImported};

void checkSet(const fs::path& home, bool final, Tally& tally) {
  const auto values = sweepValues(home, tally);
  const auto it = values.find("Value1");
  if (it == values.end() || (it->second != "old" && it->second != "new")) {
    ADD_FAILURE() << "Value1 is lost or broken";
    ++tally.losses;
  } else if (final && it->second != "new") {
    ADD_FAILURE() << "the second run did not set the value";
  }
}

const Sweep kSet{"settings set", [](const fs::path& home) { settingsSet(home, "Value1"); },
                 [](const fs::path&) {
                   return std::vector<std::string>{"settings", "set", "Sweep", "Value1", "new"};
                 },
                 checkSet};

// The info file cannot be written (a folder with a file in it sits at its name), and the help
// page the message offers cannot be shown: the first mail is saved with its comment but without
// its info file. Its filed document stays where the comment links to; it was once taken back
// and lost.
TEST(FaultCases, AnInfoFileThatCannotBeWrittenLosesNoDocument) {
  TempDir home;
  deliverMails(home / "Mail");
  initialiseProfile(home.path());
  writeFile(home / "Documents/Korvex/Quillbox/Quillbox.txt/blocked", "x");
  QuillboxProcess run(home, {"--store", (home / "Mail").string(), "process"});
  EXPECT_EQ(run.wait(), 1) << run.out() << run.err();
  EXPECT_NE(run.out().find("Quillbox.txt"), std::string::npos) << run.out();
  Tally tally;
  checkProcessed(home.path(), false, tally);
  EXPECT_EQ(tally.losses, 0);
}

// One test per command and fault, so that ctest runs them side by side.
class FaultSweep : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultSweep, Process) {
  runSweep(kProcess, GetParam());
}
TEST_P(FaultSweep, Relink) {
  runSweep(kRelink, GetParam());
}
TEST_P(FaultSweep, SaveMailsMove) {
  runSweep(kSaveMails, GetParam());
}
TEST_P(FaultSweep, Settings) {
  runSweep(kImport, GetParam());
  runSweep(kSet, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep,
                         ::testing::Values(Fault::kDiskFull, Fault::kIoError, Fault::kKill),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           return std::string(modeOf(info.param));
                         });

}  // namespace
}  // namespace qb
