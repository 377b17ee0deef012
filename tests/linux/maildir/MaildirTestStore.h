/*
 * Test helpers that build a Maildir++ store in a temporary directory, write message files into its
 * folders with a chosen mtime, and open a MaildirApplication on a profile whose only store is that
 * directory. Tests use files() and tmpEmpty() to see what was left on disk, and mtimeOf() to read
 * a file's time back.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/Session.h"
#include "support/TempDir.h"

namespace qb::maildir::test {

using qb::test::readFile;
using qb::test::TempDir;
using qb::test::testData;
using qb::test::writeFile;

inline std::string mimeFixture(const std::string& name) {
  // Fixtures are read from the mime/ directory under the test data.
  return readFile(testData("mime/" + name));
}

// A Maildir++ store in a temporary folder, filled by the test file by file.
class TestStore {
 public:
  // Only the Inbox's cur/ is created up front. deliver creates cur/, new/ and tmp/ for any folder
  // it writes to.
  TestStore() { std::filesystem::create_directories(dir_.path() / "Mail" / "cur"); }

  std::filesystem::path root() const { return dir_.path() / "Mail"; }

  // Delivers bytes as <folder>/<sub>/<name> with the given mtime; folder "" is the Inbox.
  std::filesystem::path deliver(const std::string& bytes, const std::string& name,
                                std::time_t mtime = 1700000000, const std::string& folder = "",
                                const std::string& sub = "cur") {
    std::filesystem::path dir = folder.empty() ? root() : root() / folder;
    for (const char* s : {"cur", "new", "tmp"}) std::filesystem::create_directories(dir / s);
    std::filesystem::path file = dir / sub / name;
    writeFile(file, bytes);
    // Both the access time and the modification time are set to mtime with zero nanoseconds, so a
    // file's time does not depend on when the test runs.
    struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
    return file;
  }

  // The profile names a single store, "Personal Folders", rooted at root(). languageId sets the
  // profile language that the window captions follow.
  Profile profile(int languageId = 1033) const {
    Profile p;
    p.name = "Test";
    p.languageId = languageId;
    StoreConfig store;
    store.name = "Personal Folders";
    store.path = root();
    p.stores.push_back(store);
    return p;
  }

  Ref<MaildirApplication> open(int languageId = 1033) const {
    return std::make_shared<MaildirApplication>(Session::open(profile(languageId)));
  }

  // Every message file of a folder (cur/ and new/), sorted by name.
  std::vector<std::filesystem::path> files(const std::string& folder = "") const {
    std::vector<std::filesystem::path> out;
    std::filesystem::path dir = folder.empty() ? root() : root() / folder;
    for (const char* sub : {"cur", "new"})
      for (const auto& e : std::filesystem::directory_iterator(dir / sub)) out.push_back(e.path());
    // Sorted so that the result does not depend on directory iteration order.
    std::sort(out.begin(), out.end());
    return out;
  }

  bool tmpEmpty(const std::string& folder = "") const {
    std::filesystem::path dir = folder.empty() ? root() : root() / folder;
    // True when the folder's tmp/ holds no entry at all.
    return std::filesystem::is_empty(dir / "tmp");
  }

 private:
  TempDir dir_;
};

inline std::time_t mtimeOf(const std::filesystem::path& file) {
  // Returns the file's modification time in whole seconds.
  struct stat st {};
  stat(file.c_str(), &st);
  return st.st_mtime;
}

}  // namespace qb::maildir::test
