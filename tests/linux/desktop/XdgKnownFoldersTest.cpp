/*
 * Tests how XdgKnownFolders finds the documents and application data folders from environment
 * variables, the user-dirs.dirs file and defaults under HOME. userDirFromFile is tested on file
 * text alone. The other tests change the environment inside blocks through ScopedEnv, so one
 * XdgKnownFolders object sees each block's settings and the variables are restored when the block
 * ends.
 */
#include "linux/desktop/XdgKnownFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"

using qb::desktop::userDirFromFile;
using qb::desktop::XdgKnownFolders;
using qb::test::TempDir;
using qb::test::writeFile;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // For each pair, the old value is recorded first, with nullopt when the variable was unset. A
  // null value unsets the variable instead of setting it.
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      value ? setenv(name, value, 1) : unsetenv(name);
    }
  }
  // An old value of nullopt unsets the variable again, so a variable the test created does not
  // linger.
  ~ScopedEnv() {
    for (auto& [name, old] : saved_) old ? setenv(name, old->c_str(), 1) : unsetenv(name);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A line counts only if it has exactly the key and a quoted value that is absolute or starts with
// $HOME, which becomes the given home. Escaped quotes are unescaped, and comments and leading
// spaces are skipped. Extra letters on the key, an unquoted value or a relative value give an
// empty result.
TEST(XdgKnownFoldersTest, ReadsUserDirsFiles) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/data/docs\"\n",
       "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/u/My \"Docs\""},
      {"XDG_DOCUMENTS_DIRX=\"/wrong\"\n", ""},
      {"XDG_DOCUMENTS_DIR=relative\n", ""},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(userDirFromFile(c.text, "XDG_DOCUMENTS_DIR", "/home/u"), c.expected) << c.text;
}

// The order of precedence is: XDG_DOCUMENTS_DIR with its trailing slash dropped, then
// user-dirs.dirs under XDG_CONFIG_HOME, then HOME/Documents; with no HOME the result is empty.
TEST(XdgKnownFoldersTest, DocumentsFolderByPrecedence) {
  TempDir home;
  writeFile(home / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  std::string h = home.path().string();
  std::string config = (home / "config").string();
  XdgKnownFolders folders;
  {
    ScopedEnv env({{"HOME", h.c_str()},
                   {"XDG_CONFIG_HOME", config.c_str()},
                   {"XDG_DOCUMENTS_DIR", "/srv/docs/"}});
    EXPECT_EQ(folders.documents(), "/srv/docs");
  }
  {
    ScopedEnv env(
        {{"HOME", h.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}, {"XDG_DOCUMENTS_DIR", nullptr}});
    EXPECT_EQ(folders.documents(), h + "/Dokumente");
  }
  {
    ScopedEnv env({{"HOME", h.c_str()},
                   {"XDG_CONFIG_HOME", (h + "/nowhere").c_str()},
                   {"XDG_DOCUMENTS_DIR", nullptr}});
    EXPECT_EQ(folders.documents(), h + "/Documents");
  }
  {
    ScopedEnv env(
        {{"HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr}, {"XDG_DOCUMENTS_DIR", nullptr}});
    EXPECT_EQ(folders.documents(), "");
  }
}

// applicationData uses XDG_DATA_HOME without its trailing slash, or else HOME/.local/share.
// commonApplicationData takes the first entry of XDG_DATA_DIRS, or else /usr/local/share.
TEST(XdgKnownFoldersTest, ApplicationDataFolders) {
  XdgKnownFolders folders;
  {
    ScopedEnv env({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data/u/"}});
    EXPECT_EQ(folders.applicationData(), "/data/u");
  }
  {
    ScopedEnv env({{"HOME", "/home/u"}, {"XDG_DATA_HOME", nullptr}});
    EXPECT_EQ(folders.applicationData(), "/home/u/.local/share");
  }
  {
    ScopedEnv env({{"XDG_DATA_DIRS", "/opt/share:/usr/share"}});
    EXPECT_EQ(folders.commonApplicationData(), "/opt/share");
  }
  {
    ScopedEnv env({{"XDG_DATA_DIRS", nullptr}});
    EXPECT_EQ(folders.commonApplicationData(), "/usr/local/share");
  }
}

}  // namespace
