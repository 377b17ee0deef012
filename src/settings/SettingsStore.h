#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/platform/Registry.h"

namespace qb::settings {

// The two application names of the settings tree.
inline constexpr const char* kAppQuillbox = "Korvex\\Quillbox";
inline constexpr const char* kAppShared = "Korvex";

// Where Visual Basic's GetSetting and SaveSetting keep their tree on Windows, so that a regedit
// export of a Windows installation imports as it is.
inline constexpr const char* kVbSettingsRoot = "Software\\VB and VBA Program Settings";

// The plain settings tree: application -> section -> key -> text, with "\" in a section name
// opening nested sections. Reads never fail (a missing value or a read error gives the
// default); writes and deletes ignore errors.
class SettingsStore {
 public:
  explicit SettingsStore(Registry& registry) : registry_(registry) {}

  std::string get(const std::string& app, const std::string& section, const std::string& key,
                  const std::string& fallback = "") const;
  // The stored value as `get` reads it (a number as its decimal text), or nothing when the key
  // is missing or holds no text.
  std::optional<std::string> find(const std::string& app, const std::string& section,
                                  const std::string& key) const;
  void save(const std::string& app, const std::string& section, const std::string& key,
            const std::string& value);
  void remove(const std::string& app, const std::string& section, const std::string& key);
  // Deletes the section with all its values and sub-sections.
  void removeSection(const std::string& app, const std::string& section);
  // Every value of the section (not of its sub-sections), in stored order.
  std::vector<std::pair<std::string, std::string>> all(const std::string& app,
                                                       const std::string& section) const;
  // Names of the section's direct sub-sections.
  std::vector<std::string> subSections(const std::string& app, const std::string& section) const;

  // The registry key that holds a section: kVbSettingsRoot\<app>\<section>.
  static std::string keyOf(const std::string& app, const std::string& section);

  // Runs `body` as one registry transaction: other processes see all of its writes or none.
  void transaction(const std::function<void()>& body) { registry_.transaction(body); }

  Registry& registry() const { return registry_; }

 private:
  Registry& registry_;
};

// Direct registry access as the add-in uses it for Outlook's own keys and the machine-wide
// values. RegRead gives "" for a missing key or value; text is cut at the first NUL and to 255
// characters, numbers come as decimal text, byte arrays as text whose 16-bit characters are the
// bytes taken two at a time (little-endian), converted to UTF-8.
std::string RegRead(Registry& registry, RegRoot root, const std::string& key,
                    const std::string& valueName);
// Creates the key if needed; an integer is written as a 32-bit number, text as text.
void RegWrite(Registry& registry, RegRoot root, const std::string& key,
              const std::string& valueName, const std::variant<std::int32_t, std::string>& value);
bool RegDelete(Registry& registry, RegRoot root, const std::string& key);
std::vector<std::string> GetSubKeys(Registry& registry, RegRoot root, const std::string& key);
// Deletes the key with all its descendants (in one step, so nobody sees half of the tree).
bool DeleteKeyAndSubKey(Registry& registry, RegRoot root, const std::string& key);

}  // namespace qb::settings
