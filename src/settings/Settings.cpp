/*
 * Reads and writes the add-in's settings through a SettingsStore and fills defaults from the key
 * inventory. Booleans are stored as text: a value counts as True when it matches "wahr", "true" or
 * the locale's True word in any case. Helpers store a chosen mail folder per profile as four
 * values that share the prefix "<profile>:<control>".
 */
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>

#include "settings/KeyInventory.h"

namespace qb::settings {
namespace {

// The words for True that a locale gives (Wahr, True, Vrai, ...) are ASCII, so folding ASCII
// letters is enough.
std::string lowerCase(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative char values,
  // which bytes above 0x7F would be.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool IsTrueText(const std::string& text, const Locale& locale) {
  const std::string value = lowerCase(text);
  // "wahr" and "true" read as True whatever the current locale is.
  return value == "wahr" || value == "true" || value == lowerCase(locale.trueText());
}

bool GetBoolSetting(const SettingsStore& store, const Locale& locale, const std::string& app,
                    const std::string& section, const std::string& key,
                    const std::string& fallback) {
  const std::string value = store.get(app, section, key, "");
  // The store is asked with "" as its default, so a missing key and an empty value both fall to
  // `fallback`.
  return IsTrueText(value.empty() ? fallback : value, locale);
}

std::string Settings::getIn(const std::string& app, const std::string& section,
                            const std::string& key) const {
  return store_.get(app, section, key, DefaultOf(app, section, key));
}

std::optional<std::string> Settings::find(const std::string& section,
                                          const std::string& key) const {
  return store_.find(kAppQuillbox, section, key);
}

bool Settings::getBoolIn(const std::string& app, const std::string& section,
                         const std::string& key) const {
  return GetBoolSetting(store_, locale_, app, section, key, DefaultOf(app, section, key));
}

void Settings::CopySettings(const std::string& source, const std::string& target) {
  // Non-text values are left out by all(), and keys present only in the target stay as they were.
  for (const auto& [key, value] : all(source)) set(target, key, value);
}

std::string ProfileKey(const std::string& profileName, const std::string& controlName) {
  return profileName + ":" + controlName;
}

ProfileFolder ReadProfileFolder(const Settings& settings, const std::string& section,
                                const std::string& profileName, const std::string& controlName) {
  const std::string key = ProfileKey(profileName, controlName);
  // Profile "Work" with control "Folder" reads "Work:Folder", "Work:FolderEntryID",
  // "Work:FolderStoreID" and "Work:FolderFolderPath".
  return {settings.get(section, key), settings.get(section, key + "EntryID"),
          settings.get(section, key + "StoreID"), settings.get(section, key + "FolderPath")};
}

void WriteProfileFolder(Settings& settings, const std::string& section,
                        const std::string& profileName, const std::string& controlName,
                        const ProfileFolder& folder) {
  const std::string key = ProfileKey(profileName, controlName);
  settings.set(section, key, folder.text);
  settings.set(section, key + "EntryID", folder.entryId);
  settings.set(section, key + "StoreID", folder.storeId);
  settings.set(section, key + "FolderPath", folder.folderPath);
}

}  // namespace qb::settings
