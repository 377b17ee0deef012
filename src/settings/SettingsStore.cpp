#include "settings/SettingsStore.h"

#include "host/platform/Utf8.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace qb::settings {

namespace {

// The plain store only deals in text; numbers that another program stored (or a .reg import
// brought) read as their decimal text, as VB's GetSetting gives them.
std::optional<std::string> asSettingText(const RegValue& v) {
  switch (v.type) {
    case RegType::Text:
      return v.text;
    case RegType::Number:
      return std::to_string(v.number);
    case RegType::Bytes:
      return std::nullopt;
  }
  return std::nullopt;
}

// The UTF-8 text cut at the first NUL and to `limit` UTF-16 characters, as a 255-character
// buffer holds it; a character outside the BMP counts two and is never split.
std::string cutText(const std::string& text, std::size_t limit) {
  std::string_view s(text.data(),
                     text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80             ? 1
                            : (b & 0xE0) == 0xC0 ? 2
                            : (b & 0xF0) == 0xE0 ? 3
                            : (b & 0xF8) == 0xF0 ? 4
                                                 : 1;
    const std::size_t need = len == 4 ? 2 : 1;
    if (units + need > limit) break;
    units += need;
    i = std::min(i + len, s.size());
  }
  return std::string(s.substr(0, i));
}

// The bytes taken two at a time as 16-bit characters (little-endian); an odd last byte is a
// character of its own. Surrogate pairs join; a lone surrogate becomes U+FFFD.
std::string bytesAsUtf16Text(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t u = bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t lo = bytes[i + 2] | (bytes[i + 3] << 8);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace

std::string SettingsStore::keyOf(const std::string& app, const std::string& section) {
  std::string key = std::string(kVbSettingsRoot) + "\\" + app;
  if (!section.empty()) key += "\\" + section;
  return key;
}

std::string SettingsStore::get(const std::string& app, const std::string& section,
                               const std::string& key, const std::string& fallback) const {
  try {
    const auto v = registry_.getValue(RegRoot::CurrentUser, keyOf(app, section), key);
    if (!v) return fallback;
    return asSettingText(*v).value_or(fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::optional<std::string> SettingsStore::find(const std::string& app, const std::string& section,
                                               const std::string& key) const {
  try {
    const auto v = registry_.getValue(RegRoot::CurrentUser, keyOf(app, section), key);
    if (!v) return std::nullopt;
    return asSettingText(*v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void SettingsStore::save(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& value) {
  try {
    registry_.setValue(RegRoot::CurrentUser, keyOf(app, section), key, RegValue::fromText(value));
  } catch (const std::exception&) {
  }
}

void SettingsStore::remove(const std::string& app, const std::string& section,
                           const std::string& key) {
  try {
    registry_.deleteValue(RegRoot::CurrentUser, keyOf(app, section), key);
  } catch (const std::exception&) {
  }
}

void SettingsStore::removeSection(const std::string& app, const std::string& section) {
  try {
    registry_.deleteTree(RegRoot::CurrentUser, keyOf(app, section));
  } catch (const std::exception&) {
  }
}

std::vector<std::pair<std::string, std::string>> SettingsStore::all(
    const std::string& app, const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  try {
    for (const auto& [name, value] : registry_.values(RegRoot::CurrentUser, keyOf(app, section)))
      if (auto text = asSettingText(value)) out.emplace_back(name, std::move(*text));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

std::vector<std::string> SettingsStore::subSections(const std::string& app,
                                                    const std::string& section) const {
  try {
    return registry_.subKeys(RegRoot::CurrentUser, keyOf(app, section));
  } catch (const std::exception&) {
    return {};
  }
}

std::string RegRead(Registry& registry, RegRoot root, const std::string& key,
                    const std::string& valueName) {
  try {
    const auto v = registry.getValue(root, key, valueName);
    if (!v) return "";
    switch (v->type) {
      case RegType::Text:
        return cutText(v->text, 255);
      case RegType::Number:
        // The add-in reads a REG_DWORD into a signed Long and writes it back the same way.
        return std::to_string(static_cast<std::int32_t>(v->number));
      case RegType::Bytes:
        return bytesAsUtf16Text(v->bytes);
    }
  } catch (const std::exception&) {
  }
  return "";
}

void RegWrite(Registry& registry, RegRoot root, const std::string& key,
              const std::string& valueName, const std::variant<std::int32_t, std::string>& value) {
  try {
    if (const auto* n = std::get_if<std::int32_t>(&value))
      registry.setValue(root, key, valueName, RegValue::fromNumber(static_cast<std::uint32_t>(*n)));
    else
      registry.setValue(root, key, valueName, RegValue::fromText(std::get<std::string>(value)));
  } catch (const std::exception&) {
  }
}

bool RegDelete(Registry& registry, RegRoot root, const std::string& key) {
  try {
    return registry.deleteKey(root, key);
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> GetSubKeys(Registry& registry, RegRoot root, const std::string& key) {
  try {
    return registry.subKeys(root, key);
  } catch (const std::exception&) {
    return {};
  }
}

bool DeleteKeyAndSubKey(Registry& registry, RegRoot root, const std::string& key) {
  // One tree deletion rather than a walk that deletes children first: it commits as a whole, so
  // a crash or another process never sees half of a recipient entry.
  try {
    return registry.deleteTree(root, key);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace qb::settings
