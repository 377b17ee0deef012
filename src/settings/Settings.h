#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/platform/Locale.h"
#include "settings/SettingsStore.h"

namespace qb::settings {

// True when the text reads as a stored True: "wahr" or "true" in any letter case, or the
// locale's own word for True. Anything else, a digit included, is False.
bool IsTrueText(const std::string& text, const Locale& locale);

// Reads a Boolean: a missing or empty value gives `fallback` read the same way.
bool GetBoolSetting(const SettingsStore& store, const Locale& locale, const std::string& app,
                    const std::string& section, const std::string& key,
                    const std::string& fallback);

// The settings tree as the add-in reads it: every read takes its default from the key
// inventory, so no caller repeats a default. `app` defaults to the program's own tree.
class Settings {
 public:
  Settings(SettingsStore& store, const Locale& locale) : store_(store), locale_(locale) {}

  std::string get(const std::string& section, const std::string& key) const {
    return getIn(kAppQuillbox, section, key);
  }
  // The stored value (a number as its decimal text), or nothing when the key is missing (no
  // default applied).
  std::optional<std::string> find(const std::string& section, const std::string& key) const;
  bool getBool(const std::string& section, const std::string& key) const {
    return getBoolIn(kAppQuillbox, section, key);
  }
  void set(const std::string& section, const std::string& key, const std::string& value) {
    setIn(kAppQuillbox, section, key, value);
  }
  // Writes the locale's text for the Boolean, as a check box value turns into text.
  void setBool(const std::string& section, const std::string& key, bool value) {
    setIn(kAppQuillbox, section, key, boolText(value));
  }
  void remove(const std::string& section, const std::string& key) {
    store_.remove(kAppQuillbox, section, key);
  }
  void removeSection(const std::string& section) { store_.removeSection(kAppQuillbox, section); }
  std::vector<std::pair<std::string, std::string>> all(const std::string& section) const {
    return store_.all(kAppQuillbox, section);
  }
  std::vector<std::string> subSections(const std::string& section) const {
    return store_.subSections(kAppQuillbox, section);
  }

  std::string getIn(const std::string& app, const std::string& section,
                    const std::string& key) const;
  bool getBoolIn(const std::string& app, const std::string& section, const std::string& key) const;
  void setIn(const std::string& app, const std::string& section, const std::string& key,
             const std::string& value) {
    store_.save(app, section, key, value);
  }

  // Copies every value (not the sub-sections) of one section into another under the same key
  // names; nothing happens when the source has no values.
  void CopySettings(const std::string& source, const std::string& target);

  std::string boolText(bool value) const {
    return value ? locale_.trueText() : locale_.falseText();
  }
  SettingsStore& store() const { return store_; }
  const Locale& locale() const { return locale_; }

 private:
  SettingsStore& store_;
  const Locale& locale_;
};

// A mail folder chosen by the user is stored per mail profile: "<profile>:<control>" holds the
// text shown in the dialog, and the same name followed by "EntryID", "StoreID" and "FolderPath"
// the folder itself. One settings tree so serves several mail profiles.
struct ProfileFolder {
  std::string text;
  std::string entryId;
  std::string storeId;
  std::string folderPath;
  bool operator==(const ProfileFolder&) const = default;
};

std::string ProfileKey(const std::string& profileName, const std::string& controlName);
ProfileFolder ReadProfileFolder(const Settings& settings, const std::string& section,
                                const std::string& profileName, const std::string& controlName);
void WriteProfileFolder(Settings& settings, const std::string& section,
                        const std::string& profileName, const std::string& controlName,
                        const ProfileFolder& folder);

}  // namespace qb::settings
