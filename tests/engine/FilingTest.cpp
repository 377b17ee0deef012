/*
 * Drives attachment filing end to end. Mails are delivered into a test store, their first
 * attachment is filed through SaveAttachment or SaveFileToDisk, and the results are checked on
 * disk, in the record buffer, in the settings and in the transcript of dialogs. The fixture opens
 * a fresh environment per scenario, points the filing at a Filed folder below it and writes the
 * filing scheme under the section FilingSchemeSection gives for the fixed entry and rule. Dialog
 * answers are queued on env->ui before each call, and env->ui.verify() runs after each scenario
 * and in TearDown. The free-name tests also cover the run-wide index that FreeNameIndexScope turns
 * on.
 */
#include "engine/Filing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/AttachmentRecords.h"
#include "engine/ExistingFiles.h"
#include "engine/FormatsFixture.h"
#include "engine/PathTemplate.h"
#include "support/TestMail.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using forms::vbCancel;
using forms::vbNo;
using forms::vbYes;
using test::readFile;
using test::TestMail;
using test::writeFile;

// What the tests look at in a filed tree: every entry below the folder, by relative path.
std::vector<std::string> treeOf(const fs::path& folder) {
  std::vector<std::string> names;
  // The error_code overloads turn a missing or unreadable folder into an empty list instead of an
  // exception.
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error))
    names.push_back(fs::relative(it->path(), folder).string());
  // Sorting makes the comparison independent of the order in which the directory is read.
  std::sort(names.begin(), names.end());
  return names;
}

// A folder path of exactly `length` characters below `parent`, ending with the separator; no
// level longer than 100 characters.
std::string longFolder(const std::string& parent, std::size_t length) {
  // The loop stops one short of length and the closing separator is appended after it, so for a
  // parent shorter than length - 1 the result has exactly length characters.
  std::string folder = parent + "/";
  while (folder.size() < length - 1)
    folder +=
        folder.size() % 100 == 0 && folder.back() != '/' && folder.size() < length - 2 ? '/' : 'b';
  return folder + "/";
}

class FilingTest : public test::FormatsFixture {
 protected:
  // The entry every scheme setting and filing call in this fixture uses.
  const std::string entry = "tomas@reller.example";
  std::string rule = "Rule 1";
  std::string base;  // ends with the separator

  // Starts a fresh environment in the given UI language and resets the mail counter, so subjects
  // restart at Mail 1, which the long-path test relies on.
  void open(const std::string& language = "English") {
    start(language);
    mails_ = 0;
    ctx->state.entry = entry;
    // base is rebuilt on every open, since some tests replace it with a longer or blocked folder.
    base = (dir / "Filed").string() + "/";
    scheme({{"ComboBox1", ""}});  // no sub-path unless a test asks for one
  }
  void scheme(const std::vector<std::pair<std::string, std::string>>& values) {
    // Each key is written into the scheme section of the fixture's entry and rule, so a later call
    // overwrites an earlier value of the same key.
    for (const auto& [key, value] : values)
      ctx->settings.set(FilingSchemeSection(entry, rule), key, value);
  }
  Ref<ol::Attachment> attachment(const std::string& name, const std::string& content,
                                 const std::string& folder = "") {
    // The numbered subject keeps each mail distinct, and the message id is derived from the
    // subject's hash so it differs per mail as well.
    const std::string subject = "Mail " + std::to_string(++mails_);
    auto mail =
        deliver(TestMail{.subject = subject,
                         .date = "Mon, 09 Mar 2009 12:00:00 +0000",
                         .messageId = std::to_string(std::hash<std::string>{}(subject)) + "@test",
                         .text = "Hello",
                         .attachments = {{.name = name, .bytes = content, .encoding = "7bit"}}},
                folder);
    // Each test mail carries exactly one attachment, fetched as Item(1).
    return mail->Attachments()->Item(1);
  }
  bool save(const Ref<ol::Attachment>& file, const std::string& name, int policy,
            bool copy = false) {
    // The fifth argument true files straight into base. SaveDialogPlacesTheFile passes false to
    // get the save dialog instead.
    return SaveAttachment(*ctx, file, name, base, true, policy, entry, rule, copy);
  }
  std::vector<AttachmentRecord> records() const {
    std::vector<AttachmentRecord> list;
    // Parses every line collected in the state's record buffer; the buffer is cleared only where a
    // test does so itself.
    for (const auto& line : ctx->state.recordBuffer) list.push_back(AttachmentRecord::parse(line));
    return list;
  }
  // Field 1 holds the action, 2 the filed path, 3 the attachment's name and 4 its size on disk, so
  // path must exist here: fs::file_size throws otherwise.
  void expectRecord(const std::string& action, const std::string& path, const std::string& name) {
    ASSERT_EQ(records().size(), 1u);
    const AttachmentRecord r = records().front();
    EXPECT_EQ(r[1], action);
    EXPECT_EQ(r[2], path);
    EXPECT_EQ(r[3], name);
    EXPECT_EQ(r[4], std::to_string(fs::file_size(path)));
  }
  void TearDown() override {
    // The dialog queue is checked once more, and only when an environment exists.
    if (env) env->ui.verify();
  }

 private:
  // Counts the mails delivered since the last open and feeds their subjects.
  int mails_ = 0;
};

TEST_F(FilingTest, FreeNamesAreNumberedBehindTheName) {
  struct Case {
    std::vector<std::string> existing;
    std::string name, expected;
  };
  // The number goes before the extension, and a name already ending in a number is numbered
  // afresh. With Report(1).pdf taken, asking for it gives Report(2).pdf. Report (3).pdf, with a
  // blank, drops its number and becomes Report (1).pdf. A non-numeric (x) is kept, a capital
  // extension is lowered, and a long extension stays whole.
  const std::vector<Case> cases = {
      {{}, "Report.pdf", "Report.pdf"},
      {{"Report.pdf"}, "Report.pdf", "Report(1).pdf"},
      {{"Report.pdf", "Report(1).pdf"}, "Report.pdf", "Report(2).pdf"},
      {{"Report(1).pdf"}, "Report(1).pdf", "Report(2).pdf"},
      {{"Report (3).pdf"}, "Report (3).pdf", "Report (1).pdf"},
      {{"Report (x).pdf"}, "Report (x).pdf", "Report (x)(1).pdf"},
      {{"Report.PDF"}, "Report.PDF", "Report(1).pdf"},
      {{"README"}, "README", "README(1)"},
      {{"data.verylongextension"}, "data.verylongextension", "data(1).verylongextension"},
      // Whatever takes the name counts, a folder or a link that leads nowhere as well.
      {{"Report.pdf", "Report(1).pdf/"}, "Report.pdf", "Report(2).pdf"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder named after its index in cases, so no case sees another's
    // files.
    const fs::path folder = dir / ("free" + std::to_string(&c - cases.data()));
    for (const std::string& name : c.existing) {
      // A trailing separator in existing makes a folder of that name instead of a file.
      if (name.back() == '/') {
        fs::create_directories(folder / name);
      } else {
        writeFile(folder / name, "x");
      }
    }
    std::string path = folder.string() + "/" + c.name;
    // GetFreeFileName rewrites path in place.
    GetFreeFileName(*ctx, path);
    EXPECT_EQ(path, folder.string() + "/" + c.expected);
  }
  fs::create_directories(dir / "dangling");
  // The link's target never exists, yet the name it holds still counts as taken.
  fs::create_symlink(dir / "nowhere", dir / "dangling/Report.pdf");
  std::string path = (dir / "dangling/Report.pdf").string();
  GetFreeFileName(*ctx, path);
  EXPECT_EQ(path, (dir / "dangling/Report(1).pdf").string());
}

// In a run the folder's names are indexed once a name is taken many times; every name given
// must still be the one a look-up of each numbered name gives, whatever happened in the folder
// meanwhile.
TEST_F(FilingTest, ARunsIndexGivesTheNamesEachLookUpGives) {
  using Change = std::function<void(const fs::path&)>;
  struct Case {
    const char* what;
    std::vector<std::string> existing;  // a trailing "/" makes a folder, a leading ">" a link
                                        // that leads nowhere
    std::string name;
    std::string first;   // the first name given
    Change change;       // what happens after the run created the first name itself
    std::string second;  // the name given then
  };
  // numbered("Report", ".pdf", 1, 3) gives Report(1).pdf, Report(2).pdf and Report(3).pdf; both
  // bounds are included.
  auto numbered = [](const std::string& base, const std::string& suffix, int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back(base + "(" + std::to_string(i) + ")" + suffix);
    return names;
  };
  // Appends more to names and returns the joined list.
  auto with = [](std::vector<std::string> names, std::vector<std::string> more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
  };
  const Change nothing = [](const fs::path&) {};
  // Each case asks twice: once on the folder as created, then again after the first name was
  // written, noted and the change applied. In "a gap", Report(17).pdf is handed out first and
  // Report(31).pdf next.
  const std::vector<Case> cases = {
      {"a run of copies", with({"Report.pdf"}, numbered("Report", ".pdf", 1, 30)), "Report.pdf",
       "Report(31).pdf", nothing, "Report(32).pdf"},
      {"a gap",
       with({"Report.pdf"},
            with(numbered("Report", ".pdf", 1, 16), numbered("Report", ".pdf", 18, 30))),
       "Report.pdf", "Report(17).pdf", nothing, "Report(31).pdf"},
      {"a numbered name asked for", with({"Report.pdf"}, numbered("Report", ".pdf", 1, 20)),
       "Report(2).pdf", "Report(21).pdf", nothing, "Report(22).pdf"},
      {"the name with a blank", with({"Report (3).pdf"}, numbered("Report ", ".pdf", 1, 12)),
       "Report (3).pdf", "Report (13).pdf", nothing, "Report (14).pdf"},
      {"an extension in capitals", with({"Report.PDF"}, numbered("Report", ".pdf", 1, 12)),
       "Report.PDF", "Report(13).pdf", nothing, "Report(14).pdf"},
      {"no dot", with({"README"}, numbered("README", "", 1, 12)), "README", "README(13)", nothing,
       "README(14)"},
      {"a folder and a dangling link among the copies",
       with({"Report.pdf", "Report(13).pdf/", ">Report(14).pdf"},
            numbered("Report", ".pdf", 1, 12)),
       "Report.pdf", "Report(15).pdf", nothing, "Report(16).pdf"},
      {"taken by another program after the folder was read",
       with({"Report.pdf"}, numbered("Report", ".pdf", 1, 20)), "Report.pdf", "Report(21).pdf",
       [](const fs::path& folder) { writeFile(folder / "Report(22).pdf", "theirs"); },
       "Report(23).pdf"},
      // The folder's time put back, as a program may: the name chosen is still looked up.
      {"taken by another program without the folder's time moving",
       with({"Report.pdf"}, numbered("Report", ".pdf", 1, 20)), "Report.pdf", "Report(21).pdf",
       [](const fs::path& folder) {
         const auto stamp = fs::last_write_time(folder);
         writeFile(folder / "Report(22).pdf", "theirs");
         // With the stamp restored, a check of the folder's write time alone would see no change,
         // so the new file must still be found.
         fs::last_write_time(folder, stamp);
       },
       "Report(23).pdf"},
      {"a copy removed by another program", with({"Report.pdf"}, numbered("Report", ".pdf", 1, 20)),
       "Report.pdf", "Report(21).pdf",
       [](const fs::path& folder) { fs::remove(folder / "Report(5).pdf"); }, "Report(5).pdf"},
      {"a copy renamed by another program", with({"Report.pdf"}, numbered("Report", ".pdf", 1, 20)),
       "Report.pdf", "Report(21).pdf",
       [](const fs::path& folder) { fs::rename(folder / "Report(9).pdf", folder / "x.pdf"); },
       "Report(9).pdf"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir / ("index" + std::to_string(&c - cases.data()));
    fs::create_directories(folder);
    for (const std::string& name : c.existing) {
      if (name.back() == '/') {
        fs::create_directories(folder / name);
      } else if (name.front() == '>') {
        // The leading ">" is stripped from the name, and the link points at a path that never
        // exists.
        fs::create_symlink(dir / "nowhere", folder / name.substr(1));
      } else {
        writeFile(folder / name, "x");
      }
    }
    // The scope lives to the end of this loop body, so both look-ups of the case share one run's
    // index.
    FreeNameIndexScope run(*ctx);
    // The name a look-up of each numbered name gives, as outside a run.
    auto lookedUp = [&](std::string path) {
      // Moving the index out of ctx makes this one call behave as outside a run. Moving it back
      // leaves the run's own index as it was.
      auto index = std::move(ctx->freeNames);
      GetFreeFileName(*ctx, path);
      ctx->freeNames = std::move(index);
      return path;
    };
    const std::string asked = folder.string() + "/" + c.name;
    std::string path = asked;
    GetFreeFileName(*ctx, path);
    EXPECT_EQ(path, folder.string() + "/" + c.first);
    EXPECT_EQ(path, lookedUp(asked));
    // The file is created before NoteCreatedFile tells the index about it, so the second answer
    // must skip this name too.
    writeFile(path, "ours");
    NoteCreatedFile(*ctx, path);
    // Changes made only now happen outside the filing. The index must neither hand out a name
    // taken meanwhile nor withhold one freed meanwhile.
    c.change(folder);
    path = asked;
    GetFreeFileName(*ctx, path);
    EXPECT_EQ(path, folder.string() + "/" + c.second);
    EXPECT_EQ(path, lookedUp(asked));
  }
}

// The filing tells the run's index of each file it creates, so a run that files the same name
// again and again gives the numbers in order, and a copy removed meanwhile is filled again.
TEST_F(FilingTest, ARunFilesRepeatedNamesInOrder) {
  open();
  // One scope spans every filing below, so the index kept along the run decides each name.
  FreeNameIndexScope run(*ctx);
  std::vector<std::string> expected = {"Report.pdf"};
  for (int i = 1; i <= 20; ++i) expected.push_back("Report(" + std::to_string(i) + ").pdf");
  for (const std::string& name : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(save(attachment("Report.pdf", "%PDF " + name), "Report.pdf", kPolicyNumber));
    EXPECT_EQ(readFile(base + name), "%PDF " + name);
  }
  // A middle copy is removed outside the filing. The next filing takes the freed Report(3).pdf,
  // and the one after goes on at Report(21).pdf.
  fs::remove(base + "Report(3).pdf");
  ASSERT_TRUE(save(attachment("Report.pdf", "%PDF again"), "Report.pdf", kPolicyNumber));
  EXPECT_EQ(readFile(base + "Report(3).pdf"), "%PDF again");
  ASSERT_TRUE(save(attachment("Report.pdf", "%PDF last"), "Report.pdf", kPolicyNumber));
  EXPECT_EQ(readFile(base + "Report(21).pdf"), "%PDF last");
}

TEST_F(FilingTest, NewFilesAreSavedAndRecorded) {
  open();
  auto file = attachment("Report.pdf", "%PDF first");
  EXPECT_TRUE(save(file, "Report.pdf", kPolicyNumber));
  EXPECT_EQ(readFile(base + "Report.pdf"), "%PDF first");
  // A filing under a free name records the action saved and stores the path as the last saved
  // attachment.
  expectRecord("saved", base + "Report.pdf", "Report.pdf");
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), base + "Report.pdf");
  EXPECT_FALSE(ctx->state.cancel);
  EXPECT_TRUE(ctx->state.errorText.empty());
}

// An existing file of the same name, by policy, copy flag and linking.
TEST_F(FilingTest, ExistingFilesFollowThePolicy) {
  struct Case {
    const char* what;
    int policy;
    bool copy, link;
    std::string existing;      // content of Report.pdf before
    std::vector<int> answers;  // to the replace question
    bool result, cancel;
    std::string action, recordedFile;  // "" nothing recorded
    std::string afterReport;           // content of Report.pdf after
    std::vector<std::string> tree;
  };
  const std::string mine = "%PDF mine", theirs = "%PDF theirs";
  // Fields a case leaves out keep their defaults: no copy, no linking, no answers, result false,
  // no cancel and nothing recorded.
  const std::vector<Case> cases = {
      {.what = "number",
       .policy = kPolicyNumber,
       .existing = theirs,
       .result = true,
       .action = "numbered",
       .recordedFile = "Report(1).pdf",
       .afterReport = theirs,
       .tree = {"Report(1).pdf", "Report.pdf"}},
      {.what = "number, same content, linking off",
       .policy = kPolicyNumber,
       .existing = mine,
       .result = true,
       .action = "numbered",
       .recordedFile = "Report(1).pdf",
       .afterReport = mine,
       .tree = {"Report(1).pdf", "Report.pdf"}},
      {.what = "linking same content",
       .policy = kPolicyNumber,
       .link = true,
       .existing = mine,
       .result = true,
       .action = "linked",
       .recordedFile = "Report.pdf",
       .afterReport = mine,
       .tree = {"Report.pdf"}},
      {.what = "linking, other content",
       .policy = kPolicyNumber,
       .link = true,
       .existing = theirs,
       .result = true,
       .action = "numbered",
       .recordedFile = "Report(1).pdf",
       .afterReport = theirs,
       .tree = {"Report(1).pdf", "Report.pdf"}},
      {.what = "skip",
       .policy = kPolicySkip,
       .existing = theirs,
       .result = false,
       .afterReport = theirs,
       .tree = {"Report.pdf"}},
      {.what = "replace",
       .policy = kPolicyReplace,
       .existing = theirs,
       .result = true,
       .action = "replaced",
       .recordedFile = "Report.pdf",
       .afterReport = mine,
       .tree = {"Report.pdf"}},
      {.what = "copy never overwrites",
       .policy = kPolicyReplace,
       .copy = true,
       .existing = theirs,
       .result = true,
       .action = "copied",
       .recordedFile = "Report.pdf",
       .afterReport = theirs,
       .tree = {"Report.pdf"}},
      {.what = "copy, linking same content",
       .policy = kPolicyNumber,
       .copy = true,
       .link = true,
       .existing = mine,
       .result = true,
       .action = "linked",
       .recordedFile = "Report.pdf",
       .afterReport = mine,
       .tree = {"Report.pdf"}},
      {.what = "ask: Yes",
       .policy = kPolicyAsk,
       .existing = theirs,
       .answers = {vbYes},
       .result = true,
       .action = "replaced",
       .recordedFile = "Report.pdf",
       .afterReport = mine,
       .tree = {"Report.pdf"}},
      {.what = "ask: No",
       .policy = kPolicyAsk,
       .existing = theirs,
       .answers = {vbNo},
       .result = false,
       .afterReport = theirs,
       .tree = {"Report.pdf"}},
      {.what = "ask: Cancel",
       .policy = kPolicyAsk,
       .existing = theirs,
       .answers = {vbCancel},
       .result = false,
       .cancel = true,
       .afterReport = theirs,
       .tree = {"Report.pdf"}},
      {.what = "an unknown policy asks",
       .policy = 7,
       .existing = theirs,
       .answers = {vbYes},
       .result = true,
       .action = "replaced",
       .recordedFile = "Report.pdf",
       .afterReport = mine,
       .tree = {"Report.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh environment, so files, records and settings of earlier cases
    // do not carry over.
    open();
    // Linking is read from the Options section and is set before the existing file and the filing.
    ctx->settings.setBool("Options", "OptionsCheckBoxLinkAttachments", c.link);
    writeFile(base + "Report.pdf", c.existing);
    // One answer is queued for each replace question the case expects; cases without answers
    // expect no question.
    for (int answer : c.answers) env->ui.answerMsgBox(answer, "\"Report.pdf\" already exists!");
    auto file = attachment("Report.pdf", mine);

    EXPECT_EQ(save(file, "Report.pdf", c.policy, c.copy), c.result);
    EXPECT_EQ(ctx->state.cancel, c.cancel);
    if (c.action.empty()) {
      EXPECT_TRUE(records().empty());
      EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), "");
    } else {
      expectRecord(c.action, base + c.recordedFile, "Report.pdf");
      // A linked or copied filing leaves the recorded file with the content it already had, while
      // every other recorded filing holds the new content.
      EXPECT_EQ(readFile(base + c.recordedFile),
                c.action == "linked" || c.action == "copied" ? c.afterReport : mine);
      EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), base + c.recordedFile);
    }
    // Report.pdf itself changes only when it is replaced.
    EXPECT_EQ(readFile(base + "Report.pdf"), c.afterReport);
    // The comparison copy is made and removed in the private temporary folder only.
    EXPECT_EQ(treeOf(base), c.tree);
    // Verified per case because the next open starts a new environment.
    env->ui.verify();
  }
}

TEST_F(FilingTest, TheReplaceQuestionNamesTheFile) {
  open("German");
  writeFile(base + "Report.pdf", "old");
  // No writes nothing, so only the question's text and appearance are checked.
  env->ui.answerMsgBox(vbNo);
  EXPECT_FALSE(save(attachment("Report.pdf", "new"), "Report.pdf", kPolicyAsk));
  ASSERT_EQ(env->ui.transcript().size(), 1u);
  const auto& shown = env->ui.transcript().front();
  EXPECT_EQ(shown.text,
            "Die Datei \"Report.pdf\" existiert bereits!\r\nMöchten Sie die Datei ersetzen?");
  EXPECT_EQ(shown.title, "Quillbox");
  EXPECT_EQ(shown.buttons, "YesNoCancel");
  EXPECT_EQ(shown.icon, "exclamation");
  EXPECT_EQ(shown.defaultButton, 2);
}

// A link planted in the target folder is never followed: neither written through, nor read
// for linking, nor recorded as the filed copy.
TEST_F(FilingTest, PlantedLinksAreNeverFollowed) {
  struct Case {
    const char* what;
    int policy;
    bool copy;
    std::string recordedFile, action;
  };
  const Case cases[] = {
      {"replace", kPolicyReplace, false, "Report.pdf", "replaced"},
      {"number", kPolicyNumber, false, "Report(1).pdf", "numbered"},
      {"copy", kPolicyNumber, true, "Report(1).pdf", "copied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    ctx->settings.setBool("Options", "OptionsCheckBoxLinkAttachments", true);
    const std::string mine = "%PDF mine";
    // The victim lies outside base and is reached only through the link.
    writeFile(dir / "elsewhere/victim.pdf", mine);  // the same content: linking must not take it
    fs::create_directories(base);
    // Report.pdf in the target folder is only a link, so the names collide without a real file
    // there.
    fs::create_symlink(dir / "elsewhere/victim.pdf", base + "Report.pdf");

    EXPECT_TRUE(save(attachment("Report.pdf", mine), "Report.pdf", c.policy, c.copy));
    expectRecord(c.action, base + c.recordedFile, "Report.pdf");
    // symlink_status does not follow links, so this proves the recorded file is a regular file and
    // not the planted link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(base + c.recordedFile)));
    EXPECT_EQ(readFile(base + c.recordedFile), mine);
    // The link's target keeps its content: nothing was written through the link.
    EXPECT_EQ(readFile(dir / "elsewhere/victim.pdf"), mine);
    // Only the replacing filing takes the link's name; the others leave the link be.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(base + "Report.pdf")),
              c.recordedFile != "Report.pdf");
  }

  // A link that leads nowhere is never used to create a file where it points.
  open();
  fs::create_directories(base);
  // This link's target does not exist, so following it would create new.pdf outside base.
  fs::create_symlink(dir / "elsewhere/new.pdf", base + "Report.pdf");
  EXPECT_TRUE(save(attachment("Report.pdf", "x"), "Report.pdf", kPolicyNumber));
  EXPECT_FALSE(fs::exists(dir / "elsewhere/new.pdf"));
  // The dangling link still takes the name, so the new file is numbered beside it.
  EXPECT_EQ(treeOf(base), (std::vector<std::string>{"Report(1).pdf", "Report.pdf"}));
}

// Names from a mail never lead out of the folder, hide the file or name a device.
TEST_F(FilingTest, HostileNamesStayInTheFolder) {
  // Each pair gives the name from the mail and the name the file must get in base. Separators and
  // the tab become underscores, dot names and device names gain or turn into underscores, and the
  // apostrophe is dropped.
  const std::pair<std::string, std::string> cases[] = {
      {"..", "__"},
      {"../../outside.pdf", "_._.._outside.pdf"},
      {".profile", "_profile"},
      {"CON.txt", "_CON.txt"},
      {"lpt1", "_lpt1"},
      {"tab\there.pdf", "tab_here.pdf"},
      {"it's.pdf", "its.pdf"},
  };
  open();
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    // Clearing per case leaves exactly one record to inspect.
    ctx->state.recordBuffer.clear();
    // The attachment's own name is x.pdf; the hostile name is the one passed for filing.
    EXPECT_TRUE(save(attachment("x.pdf", "content"), name, kPolicyNumber));
    EXPECT_EQ(readFile(base + expected), "content");
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records().front()[2], base + expected);
  }
  // One entry per case shows that no two names were cleaned onto the same file and that nothing
  // landed in a subfolder.
  EXPECT_EQ(treeOf(base).size(), std::size(cases));
  EXPECT_FALSE(fs::exists(dir / "outside.pdf"));
}

TEST_F(FilingTest, RunningNumberAndLastSavedMoveOnlyAfterAFiling) {
  open();
  // ComboBox7 set to the number field puts a running number in front of the name, and TextBoxStart
  // holds the next one. 7 becomes "007 - Report.pdf".
  scheme({{"ComboBox7", "Ser. no."}, {"TextBoxStart", "7"}});
  const std::string section = FilingSchemeSection(entry, rule);

  EXPECT_TRUE(save(attachment("Report.pdf", "a"), "Report.pdf", kPolicySkip));
  EXPECT_EQ(readFile(base + "007 - Report.pdf"), "a");
  // The counter moves on by one after a real filing.
  EXPECT_EQ(ctx->settings.get(section, "TextBoxStart"), "8");
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), base + "007 - Report.pdf");

  // Skipped and failed filings leave both as they were.
  writeFile(base + "008 - Report.pdf", "taken");
  // The numbered name is taken and the policy skips, so nothing is filed.
  EXPECT_FALSE(save(attachment("Report.pdf", "b"), "Report.pdf", kPolicySkip));
  // A folder with content at the replace target blocks replacing it, so that filing fails and its
  // path appears in the error text.
  fs::create_directories(base + "008 - Data.bin/blocked");
  EXPECT_FALSE(save(attachment("Data.bin", "c"), "Data.bin", kPolicyReplace));
  EXPECT_NE(ctx->state.errorText.find(base + "008 - Data.bin"), std::string::npos);
  EXPECT_EQ(ctx->settings.get(section, "TextBoxStart"), "8");
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), base + "007 - Report.pdf");

  // Without the number in the name the counter stays.
  scheme({{"ComboBox7", ""}});
  EXPECT_TRUE(save(attachment("Plain.pdf", "d"), "Plain.pdf", kPolicyNumber));
  EXPECT_EQ(ctx->settings.get(section, "TextBoxStart"), "8");
  EXPECT_FALSE(ctx->state.cancel);
}

TEST_F(FilingTest, TemplatePathLongerThan255CharactersCancels) {
  struct Case {
    std::size_t length;  // of base folder + sub-path
    std::string language;
    bool accepted;
  };
  // 255 characters of folder plus sub-path are accepted and one more is refused, in either
  // language.
  const Case cases[] = {{255, "English", true}, {256, "English", false}, {256, "German", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " " + c.language);
    open(c.language);
    scheme({{"ComboBox1", "Subject"}, {"ComboBox2", ""}});
    const std::string subject = "Mail 1";  // the sub-path is "Mail 1/"
    // base is sized so that adding the sub-path "Mail 1/" gives exactly c.length characters.
    base = longFolder((dir / "Filed").string(), c.length - subject.size() - 1);
    ASSERT_EQ(base.size() + subject.size() + 1, c.length);
    // An accepted folder of 255 characters leaves no room for any name: the attachment is
    // skipped with an error and the run goes on (no question could offer a name that fits).
    if (!c.accepted) env->ui.answerMsgBox(forms::vbOK);

    // Both cases return false: the accepted folder leaves no room for a name, and the refused one
    // cancels the run.
    EXPECT_FALSE(save(attachment("Report.pdf", "x"), "Report.pdf", kPolicyNumber));
    EXPECT_EQ(ctx->state.cancel, !c.accepted);
    // The sub-path folder is created only when its path is accepted.
    EXPECT_EQ(fs::is_directory(base + subject), c.accepted);
    EXPECT_EQ(ctx->state.errorText.find(c.language == "German"
                                            ? "Der Pfadname ist zu lang"
                                            : "The path is too long") != std::string::npos,
              c.accepted)
        << ctx->state.errorText;
    if (!c.accepted) {
      EXPECT_EQ(env->ui.messages(),
                std::vector<std::string>{
                    c.language == "German"
                        ? "Der ermittelte Ordnerpfad ist länger als 255 Zeichen. Bitte\r\n"
                          "ändern Sie die Ablageeinstellungen, um den Pfad zu verkürzen."
                        : "The retrieved folder path is longer than 255 characters.\r\n"
                          "Please change the filing settings to get a shorter path."});
      EXPECT_EQ(env->ui.transcript().front().icon, "critical");
    }
    env->ui.verify();
  }
}

TEST_F(FilingTest, TooLongPathAsksForAShorterName) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    std::string savedAs;  // "" cancelled
  };
  const Case cases[] = {
      {"a shorter name", {"Short"}, "Short.pdf"},
      {"still too long, then shorter", {"Report.pdf.longer", "S"}, "S.pdf"},
      {"empty answer cancels", {""}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    // Folder plus Report.pdf comes to 256 characters, one over the limit.
    base = longFolder((dir / "Filed").string(), 256 - std::string("Report.pdf").size());
    ASSERT_EQ((base + "Report.pdf").size(), 256u);
    // Each answer is consumed by one input box, and an answer that is still too long brings
    // another box.
    for (const std::string& answer : c.answers) env->ui.answerInputBox(answer);

    const bool saved = save(attachment("Report.pdf", "x"), "Report.pdf", kPolicyNumber);
    EXPECT_EQ(saved, !c.savedAs.empty());
    EXPECT_EQ(ctx->state.cancel, c.savedAs.empty());
    if (saved) {
      EXPECT_EQ(readFile(base + c.savedAs), "x");
      expectRecord("saved", base + c.savedAs, "Report.pdf");
    }
    const auto& first = env->ui.transcript().front();
    EXPECT_EQ(first.title, "Pfath too long!");
    EXPECT_EQ(first.text,
              "The file name is too long (max. 255 characters)! Please enter a smaller one:"
              "\r\n\r\nCurrent: 256 characters (=1 too much)");
    // The proposal fits: "~" and as much of the name as the folder leaves room for.
    EXPECT_EQ(first.defaultText, "~Repo");
    // The folder takes 256 - 10 = 246 characters, so "~Repo" (5) and ".pdf" (4) make exactly 255.
    EXPECT_EQ((base + first.defaultText + ".pdf").size(), 255u);
    env->ui.verify();
  }
}

TEST_F(FilingTest, SaveDialogPlacesTheFile) {
  open();
  const std::string chosen = (dir / "Chosen").string() + "/";
  fs::create_directories(chosen);
  auto file = attachment("Offer.pdf", "%PDF offer");

  // The answer's extension is forced back to the attachment's own.
  env->ui.answerFileDialog({chosen + "Invoice.txt"}, "Please select a folder:");
  EXPECT_TRUE(
      SaveAttachment(*ctx, file, "Offer.pdf", base, false, kPolicyNumber, entry, rule, false));
  EXPECT_EQ(readFile(chosen + "Invoice.pdf"), "%PDF offer");
  expectRecord("saved", chosen + "Invoice.pdf", "Offer.pdf");
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), chosen + "Invoice.pdf");
  EXPECT_EQ(env->ui.transcript().back().buttons, "save");
  const std::string userFolder = (dir / "Documents/Korvex/Quillbox").string() + "/";
  // The first dialog starts in the user's documents folder below env->dir and proposes the
  // attachment's name.
  EXPECT_EQ(env->ui.transcript().back().defaultText, userFolder + "Offer.pdf");

  // The next dialog starts in the last folder; a name without a dot gets the extension; a
  // folder that takes no file is refused and the dialog asked again.
  ctx->state.recordBuffer.clear();
  // A folder that does not exist is refused with a message, and the dialog is shown again.
  env->ui.answerFileDialog({(dir / "missing").string() + "/Offer.pdf"});
  env->ui.answerMsgBox(forms::vbOK, "You have no write permission in the choosen folder.");
  env->ui.answerFileDialog({chosen + "Angebot"});
  EXPECT_TRUE(
      SaveAttachment(*ctx, file, "Offer.pdf", base, false, kPolicyNumber, entry, rule, false));
  EXPECT_EQ(readFile(chosen + "Angebot.pdf"), "%PDF offer");
  // The second dialog, at transcript index 1, starts in chosen, the folder of the previous save.
  EXPECT_EQ(env->ui.transcript()[1].defaultText, chosen + "Offer.pdf");

  // Cancelling the dialog cancels the run.
  ctx->state.recordBuffer.clear();
  // An empty answer cancels the dialog.
  env->ui.answerFileDialog({});
  EXPECT_FALSE(
      SaveAttachment(*ctx, file, "Offer.pdf", base, false, kPolicyNumber, entry, rule, false));
  EXPECT_TRUE(ctx->state.cancel);
  EXPECT_TRUE(records().empty());
}

TEST_F(FilingTest, UnreadableTemplatePathAsksWhetherToSaveWithoutIt) {
  struct Case {
    int answer;
    bool result, cancel;
  };
  // Yes files without the unreadable part, No skips this attachment, and Cancel also stops the
  // run.
  const Case cases[] = {{vbYes, true, false}, {vbNo, false, false}, {vbCancel, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    open();
    // A mail in a sent folder without any recipient: the first recipient cannot be read.
    scheme({{"ComboBox1", "Sendername"}, {"CheckBoxUseRecipient", "True"}});
    auto mail = deliver(TestMail{.to = "",
                                 .subject = "lonely",
                                 .messageId = "lonely@test",
                                 .text = "Hi",
                                 .charset = "",
                                 .attachments = {{.name = "Report.pdf",
                                                  .bytes = "%PDF",
                                                  .type = "application/pdf",
                                                  .encoding = "",
                                                  .nameInType = false}}},
                        ".Sent Items");
    env->ui.answerMsgBox(c.answer);
    EXPECT_EQ(save(mail->Attachments()->Item(1), "Report.pdf", kPolicyNumber), c.result);
    EXPECT_EQ(ctx->state.cancel, c.cancel);
    // With Yes the file lands straight in base, with the sub-path left out.
    EXPECT_EQ(fs::exists(base + "Report.pdf"), c.result);
    const auto& shown = env->ui.transcript().front();
    EXPECT_EQ(shown.text,
              "Error when retrieving the Outlook path.\r\n\r\nDo you want to save the attachment "
              "\"Report.pdf\" without Outlook path?\r\n\r\nPath: " +
                  base);
    EXPECT_EQ(shown.buttons, "YesNoCancel");
    EXPECT_EQ(shown.defaultButton, 2);
    env->ui.verify();
  }
}

TEST_F(FilingTest, AWriteThatNeverAppearsTimesOut) {
  open();
  // A limit of 50 keeps the whole wait well below the five seconds allowed below.
  ctx->settings.set("Settings", "TextBoxTimeOut", "50");
  auto file = attachment("Report.pdf", "x");
  const std::string path = base + "Report.pdf";
  fs::create_directories(base);
  // Something else takes the file away as soon as the host gets to handle its events, as a
  // virus scanner that quarantines it would.
  ctx->platform.eventLoop.startTimer(4711, std::chrono::milliseconds(0),
                                     [path] { fs::remove(path); });

  const auto began = std::chrono::steady_clock::now();
  // The write happens, but the file is gone whenever it is looked for, so the wait ends with the
  // timeout text and no record.
  EXPECT_FALSE(SaveFileToDisk(*ctx, file, path, "saved", "Report.pdf"));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(ctx->state.errorText, "Timeout when saving attachment " + path + "\r\n");
  EXPECT_TRUE(records().empty());

  // Through the filing, the attachment is reported as not filed and nothing moves on.
  ctx->state.errorText.clear();
  // Armed again so the filing through save meets the same removal.
  ctx->platform.eventLoop.startTimer(4711, std::chrono::milliseconds(0),
                                     [path] { fs::remove(path); });
  EXPECT_FALSE(save(file, "Report.pdf", kPolicyNumber));
  EXPECT_EQ(ctx->state.errorText, "Timeout when saving attachment " + path + "\r\n");
  // Nothing was filed, so the last saved attachment stays empty.
  EXPECT_EQ(ctx->settings.get("General", "LastSavedAttachment"), "");
  EXPECT_FALSE(ctx->state.cancel);
}

// Each polling step counts before it looks: a limit of 0 or below gives up at once even when
// the file is there, a limit that is no number keeps the default.
TEST_F(FilingTest, TheWaitLimitCountsBeforeLooking) {
  const struct {
    const char* limit;
    bool saved;
  } cases[] = {{"0", false}, {"-5", false}, {"1", true}, {"soon", true}};
  open();
  fs::create_directories(base);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    ctx->state.errorText.clear();
    ctx->settings.set("Settings", "TextBoxTimeOut", c.limit);
    // Each case uses its own path, so no earlier file lets a later wait succeed.
    const std::string path = base + "Report" + std::to_string(++n) + ".pdf";
    EXPECT_EQ(SaveFileToDisk(*ctx, attachment("Report.pdf", "x"), path, "saved", "Report.pdf"),
              c.saved);
    EXPECT_EQ(ctx->state.errorText,
              c.saved ? "" : "Timeout when saving attachment " + path + "\r\n");
  }
  // Only the two cases that saved add a record.
  EXPECT_EQ(records().size(), 2u);
}

TEST_F(FilingTest, AFailedWriteIsCollectedInTheErrorText) {
  open();
  writeFile(dir / "blocker", "a file where the folder should be");
  // A file stands where a folder of base should be, so writing below it fails.
  base = (dir / "blocker/sub").string() + "/";
  EXPECT_FALSE(save(attachment("Report.pdf", "x"), "Report.pdf", kPolicyNumber));
  const std::string& text = ctx->state.errorText;
  // The error text holds the full target path between line breaks.
  EXPECT_NE(text.find("\r\n" + base + "Report.pdf\r\n\r\n"), std::string::npos) << text;
  EXPECT_TRUE(records().empty());
  EXPECT_FALSE(ctx->state.cancel);
  // An ordinary write failure stays in the error text and does not reach the error reporter,
  // unlike the throwing attachment below.
  EXPECT_TRUE(reporter->reports.empty());
}

// An attachment that has lost its mail: what the host throws goes to the error reporter.
class OrphanAttachment : public ol::Attachment {
 public:
  // Every member but Parent forwards to the wrapped attachment, so the filing can read and write
  // it and fails only when it asks for the mail.
  explicit OrphanAttachment(Ref<ol::Attachment> real) : real_(std::move(real)) {}
  std::string FileName() override { return real_->FileName(); }
  std::string DisplayName() override { return real_->DisplayName(); }
  long Index() override { return real_->Index(); }
  int Type() override { return real_->Type(); }
  long Size() override { return real_->Size(); }
  Ref<ol::OutlookItem> Parent() override {
    throw PlatformError(ErrMapiNotFound, "The item has been moved or deleted.");
  }
  void SaveAsFile(const std::string& path) override { real_->SaveAsFile(path); }
  void Delete() override { real_->Delete(); }

 private:
  Ref<ol::Attachment> real_;
};

TEST_F(FilingTest, UnexpectedErrorsGoToTheErrorReporter) {
  open();
  auto file = std::make_shared<OrphanAttachment>(attachment("Report.pdf", "x"));
  EXPECT_FALSE(save(file, "Report.pdf", kPolicyNumber));
  // The report names the filing routine and carries the message that Parent threw.
  EXPECT_EQ(reporter->reports, std::vector<std::string>{"basSwapOut.SaveAttachment: The item has "
                                                        "been moved or deleted."});
}

}  // namespace
}  // namespace qb
