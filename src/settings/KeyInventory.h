#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qb::settings {

// One key of the settings tree. `section` may hold "*" for one variable level of the section
// path (the recipient entry, the rule name); `key` may end in "*" for a numbered family of keys
// ("ComboBox*", "Store*"). Booleans are read only through GetBoolSetting.
struct SettingKey {
  std::string_view app;
  std::string_view section;
  std::string_view key;
  std::string_view fallback;
  bool boolean = false;
};

// Every key the program reads or writes, with its default: the one place where defaults live.
std::span<const SettingKey> AllSettingKeys();

// The inventory entry for a concrete section and key (entry and rule names filled in), or
// nullptr for a key the inventory does not know. Section and key compare without regard to case.
const SettingKey* FindSettingKey(std::string_view app, std::string_view section,
                                 std::string_view key);

// The default of a key, "" when the inventory gives none.
std::string DefaultOf(std::string_view app, std::string_view section, std::string_view key);

}  // namespace qb::settings
