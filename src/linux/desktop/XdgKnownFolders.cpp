/*
 * Resolves the documents and data folders from the XDG environment variables, the user-dirs.dirs
 * file and fallbacks under $HOME, caching nothing between calls. Each lookup tries its sources in
 * a fixed order; documents and applicationData return "" only when no variable or file names a
 * folder and HOME is unset. An unset variable and an empty one are treated alike.
 */
#include "linux/desktop/XdgKnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qb::desktop {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string configHome(const std::string& home) {
  std::string config = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored like an empty one, and ~/.config is used instead.
  if (!config.empty() && config[0] == '/') return config;
  return home.empty() ? "" : home + "/.config";
}

// The value between the quotes, with backslash escapes resolved and a leading $HOME expanded.
std::string unquote(const std::string& value, const std::string& home) {
  if (value.size() < 2 || value.front() != '"') return "";
  std::string text;
  for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
    // A backslash takes the next character literally; without a closing quote the text runs to the
    // end of the value.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    text += value[i];
  }
  // "$HOME/Dokumente" becomes home + "/Dokumente"; any other value must already be absolute or is
  // dropped as "".
  if (text.rfind("$HOME", 0) == 0) return home + text.substr(5);
  return text[0] == '/' ? text : "";
}

}  // namespace

std::string userDirFromFile(const std::string& text, const std::string& key,
                            const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The key must be followed directly by '=', so "XDG_DOCUMENTS_DIR_X=" does not match; the
    // first matching line wins.
    if (line.compare(start, key.size() + 1, key + "=") != 0) continue;
    return unquote(line.substr(start + key.size() + 1), home);
  }
  return "";
}

std::string XdgKnownFolders::documents() {
  std::string home = env("HOME");
  std::string fromEnv = env("XDG_DOCUMENTS_DIR");
  if (!fromEnv.empty()) return withoutTrailingSlash(fromEnv);
  std::string config = configHome(home);
  if (!config.empty()) {
    std::string dir =
        userDirFromFile(readAll(config + "/user-dirs.dirs"), "XDG_DOCUMENTS_DIR", home);
    if (!dir.empty()) return withoutTrailingSlash(dir);
  }
  return home.empty() ? "" : home + "/Documents";
}

std::string XdgKnownFolders::applicationData() {
  std::string data = env("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return withoutTrailingSlash(data);
  std::string home = env("HOME");
  return home.empty() ? "" : home + "/.local/share";
}

std::string XdgKnownFolders::commonApplicationData() {
  std::string dirs = env("XDG_DATA_DIRS");
  // Only the first entry counts: "/usr/share/:/opt/share" gives "/usr/share".
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty() || first[0] != '/') return "/usr/local/share";
  return withoutTrailingSlash(first);
}

}  // namespace qb::desktop
