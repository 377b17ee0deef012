#pragma once

#include <filesystem>

namespace qb::test {

// A private desktop for the whole test process: HOME, the XDG data and config folders and the
// data search path point into one temporary folder, with the system's MIME database linked in
// and no application registered but the ones a test adds. GLib reads these once per process,
// so the sandbox is set up before the first test and stays until the process ends.
struct DesktopSandbox {
  static const std::filesystem::path& root();
  static std::filesystem::path home() { return root() / "home"; }
  static std::filesystem::path dataHome() { return root() / "home/.local/share"; }
  static std::filesystem::path configHome() { return root() / "home/.config"; }
  static std::filesystem::path dataDir() { return root() / "share"; }
};

}  // namespace qb::test
