/*
 * Reads and writes the INI-style mail profile and finds where it and the default store live under
 * the XDG folders. parseProfile walks the text line by line, and setProfileKey or setStoreKey
 * fills in each key of the current section. profileText writes the same keys back out, and
 * folderKeys maps folder key names to olFolder numbers in both directions. loadProfile writes a
 * default profile first when the file is missing, then parses the file and falls back to the
 * default stores when it lists none.
 */
#include "linux/maildir/Profile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "host/platform/Error.h"
#include "host/platform/OutlookFolders.h"
#include "linux/common/DurableFile.h"

namespace qb::maildir {
namespace {

namespace fs = std::filesystem;

fs::path xdgDir(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  // Only an absolute value is used; an unset, empty or relative value falls back under HOME, and
  // the call throws when HOME is unset or empty too.
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw PlatformError(ErrPathNotFound, "Path not found: HOME is not set");
  return fs::path(home) / fallbackUnderHome;
}

std::string trim(const std::string& s) {
  // Carriage returns are trimmed as well, so a file with CRLF line ends parses the same; an
  // all-blank line gives "".
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

const std::map<std::string, int>& folderKeys() {
  static const std::map<std::string, int> keys = {
      {"deleted", ol::olFolderDeletedItems}, {"outbox", ol::olFolderOutbox},
      {"sent", ol::olFolderSentMail},        {"contacts", ol::olFolderContacts},
      {"drafts", ol::olFolderDrafts},        {"junk", ol::olFolderJunk}};
  return keys;
}

void setProfileKey(Profile& p, const std::string& key, const std::string& value) {
  // Unknown keys are ignored, and each key in the section sets only its own field.
  if (key == "name") p.name = value;
  if (key == "version") p.version = value;
  if (key == "user") p.userName = value;
  if (key == "address") p.address = value;
  if (key == "submit") p.submit = value;
  if (key == "language") {
    try {
      // std::stoi reads a leading number, so "1031x" gives 1031; text without one, or a number out
      // of int range, throws and becomes a type mismatch.
      p.languageId = std::stoi(value);
    } catch (const std::exception&) {
      throw PlatformError(ErrTypeMismatch, "Type mismatch: language = " + value);
    }
  }
}

void setStoreKey(StoreConfig& s, const std::string& key, const std::string& value,
                 const fs::path& origin) {
  if (key == "name") s.name = value;
  if (key == "path") {
    fs::path path = value;
    if (value.rfind("~/", 0) == 0 && std::getenv("HOME"))
      path = fs::path(std::getenv("HOME")) / value.substr(2);
    // A relative path is taken from the profile's folder: origin /h/.config/quillbox/host.ini with
    // path Mail gives /h/.config/quillbox/Mail. "~/" is expanded only when HOME is set.
    s.path = path.is_absolute() ? path : origin.parent_path() / path;
  }
  auto it = folderKeys().find(key);
  if (it != folderKeys().end()) s.folderNames[it->second] = value;
}

}  // namespace

fs::path profileFile() {
  return xdgDir("XDG_CONFIG_HOME", ".config") / "quillbox" / "host.ini";
}

fs::path defaultStorePath() {
  return xdgDir("XDG_DATA_HOME", ".local/share") / "quillbox" / "Mail";
}

Profile defaultProfile() {
  Profile p;
  const char* lang = std::getenv("LC_ALL");
  if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
  if (!lang || !*lang) lang = std::getenv("LANG");
  // LC_ALL wins over LC_MESSAGES over LANG, and empty ones are skipped; LANG=de_DE.UTF-8 gives
  // 1031, anything else 1033.
  p.languageId = lang && std::string(lang).rfind("de", 0) == 0 ? 1031 : 1033;
  const char* user = std::getenv("USER");
  p.userName = user ? user : "";
  StoreConfig store;
  store.name = p.languageId == 1031 ? "Persönliche Ordner" : "Personal Folders";
  store.path = defaultStorePath();
  p.stores.push_back(store);
  return p;
}

Profile parseProfile(const std::string& text, const fs::path& origin) {
  Profile p;
  std::istringstream in(text);
  std::string line, section;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = trim(line.substr(1, line.size() - 2));
      // Each [store] header appends a store, so the keys that follow fill the newest one; keys
      // outside [profile] and [store] are ignored.
      if (section == "store") p.stores.emplace_back();
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      throw PlatformError(ErrInvalidProcedureCall, origin.string() + ":" + std::to_string(lineNo) +
                                                       ": expected key = value");
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    // A comment counts only after a space, so "a;b" keeps its semicolon; an inline '#' is not a
    // comment.
    std::size_t comment = value.find(" ;");
    if (comment != std::string::npos) value = trim(value.substr(0, comment));
    if (section == "profile") setProfileKey(p, key, value);
    if (section == "store") setStoreKey(p.stores.back(), key, value, origin);
  }
  for (StoreConfig& s : p.stores) {
    if (s.path.empty())
      throw PlatformError(ErrInvalidProcedureCall, origin.string() + ": a store without path");
    // A store without a name is named after the last part of its path.
    if (s.name.empty()) s.name = s.path.filename().string();
  }
  return p;
}

namespace {

std::string profileText(const Profile& p) {
  std::ostringstream out;
  out << "[profile]\nname = " << p.name << "\nlanguage = " << p.languageId
      << "\nversion = " << p.version << "\nuser = " << p.userName << "\naddress = " << p.address
      << "\n";
  if (!p.submit.empty()) out << "submit = " << p.submit << "\n";
  for (const StoreConfig& s : p.stores) {
    out << "\n[store]\nname = " << s.name << "\npath = " << s.path.string() << "\n";
    // std::map order puts the folder keys out alphabetically, not in olFolder number order.
    for (const auto& [key, number] : folderKeys())
      if (s.folderNames.count(number)) out << key << " = " << s.folderNames.at(number) << "\n";
  }
  return out.str();
}

}  // namespace

void saveProfile(const Profile& p, const fs::path& file) {
  fs::create_directories(file.parent_path());
  linux_::replaceAtomically(file, profileText(p));
}

Profile loadProfile(const fs::path& file) {
  if (!fs::exists(file)) {
    // Another command starting at the same moment may write the default profile too: the
    // first one written is the profile, and every command reads that one.
    Profile p = defaultProfile();
    fs::create_directories(file.parent_path());
    // When createAtomically returns false, the file is read below just as an existing one would
    // be.
    if (linux_::createAtomically(file, profileText(p))) return p;
  }
  std::ifstream in(file);
  if (!in) throw PlatformError(ErrPathAccess, "Path/File access error: " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  Profile p = parseProfile(text.str(), file);
  // A file with no [store] section still yields the default store.
  if (p.stores.empty()) p.stores = defaultProfile().stores;
  return p;
}

}  // namespace qb::maildir
