/*
 * Creates the sandbox folder once per process and registers a gtest environment that prepares it
 * before the first test and deletes it after the last. root() makes the folder on first use. SetUp
 * then creates the subfolders, links in the system MIME database, and points HOME, the XDG
 * variables and the session bus address into the sandbox.
 */
#include "DesktopSandbox.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <system_error>

namespace qb::test {

namespace {

std::filesystem::path makeRoot() {
  // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, so the string itself
  // becomes the path of the created folder.
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillbox-desktop-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

class SandboxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto& root = DesktopSandbox::root();
    for (const auto& dir : {DesktopSandbox::dataHome() / "applications",
                            DesktopSandbox::configHome(), DesktopSandbox::dataDir()})
      std::filesystem::create_directories(dir);
    std::error_code ec;
    // The error_code overload does not throw; if /usr/share/mime is missing, the sandbox simply
    // has no MIME data and the tests still run.
    std::filesystem::create_directory_symlink("/usr/share/mime", DesktopSandbox::dataDir() / "mime",
                                              ec);
    setenv("HOME", DesktopSandbox::home().c_str(), 1);
    setenv("XDG_DATA_HOME", DesktopSandbox::dataHome().c_str(), 1);
    setenv("XDG_CONFIG_HOME", DesktopSandbox::configHome().c_str(), 1);
    setenv("XDG_DATA_DIRS", DesktopSandbox::dataDir().c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "etc-xdg").c_str(), 1);
    // No session bus: GIO must not start one or talk to the user's desktop.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    unsetenv("DISPLAY");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(DesktopSandbox::root(), ec);
  }
};

// Registering from a namespace-scope initializer makes gtest call SetUp before the first test;
// gtest takes ownership of the environment object.
[[maybe_unused]] auto* const registered =
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);

}  // namespace

const std::filesystem::path& DesktopSandbox::root() {
  static const std::filesystem::path path = makeRoot();
  return path;
}

}  // namespace qb::test
