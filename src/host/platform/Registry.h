#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qb {

// The Windows registry as the add-in sees it: a tree of keys under two roots, each key holding
// named values of three types. Key paths use "\" between levels ("Software\VB and VBA Program
// Settings\Korvex\Quillbox\General"); key and value names compare without regard to case, as
// on Windows, and keep the case they were created with. The value named "" is the key's default
// value.
enum class RegRoot { CurrentUser, LocalMachine };

enum class RegType { Text, Number, Bytes };

struct RegValue {
  RegType type = RegType::Text;
  std::string text;                 // RegType::Text, UTF-8
  std::uint32_t number = 0;         // RegType::Number (REG_DWORD)
  std::vector<std::uint8_t> bytes;  // RegType::Bytes (REG_BINARY)

  static RegValue fromText(std::string t) { return {RegType::Text, std::move(t), 0, {}}; }
  static RegValue fromNumber(std::uint32_t n) { return {RegType::Number, {}, n, {}}; }
  static RegValue fromBytes(std::vector<std::uint8_t> b) {
    return {RegType::Bytes, {}, 0, std::move(b)};
  }
  bool operator==(const RegValue&) const = default;
};

// Every write is atomic and durable on its own; several processes may use one registry at once.
// Writing under HKEY_LOCAL_MACHINE throws PlatformError (the machine-wide values are read-only).
class Registry {
 public:
  virtual ~Registry() = default;

  virtual bool keyExists(RegRoot root, const std::string& key) = 0;
  // Creates the key and any missing parents.
  virtual void createKey(RegRoot root, const std::string& key) = 0;
  // Deletes a key that has no sub-keys, with its values. False when it is missing or still has
  // sub-keys (the registry refuses those, as Windows does).
  virtual bool deleteKey(RegRoot root, const std::string& key) = 0;
  // Deletes a key with all its descendants. False when it is missing.
  virtual bool deleteTree(RegRoot root, const std::string& key) = 0;
  // Names of the direct sub-keys, in creation order.
  virtual std::vector<std::string> subKeys(RegRoot root, const std::string& key) = 0;

  virtual std::optional<RegValue> getValue(RegRoot root, const std::string& key,
                                           const std::string& name) = 0;
  // Creates the key if needed.
  virtual void setValue(RegRoot root, const std::string& key, const std::string& name,
                        const RegValue& value) = 0;
  virtual bool deleteValue(RegRoot root, const std::string& key, const std::string& name) = 0;
  // All values of the key, in creation order.
  virtual std::vector<std::pair<std::string, RegValue>> values(RegRoot root,
                                                               const std::string& key) = 0;

  // Runs `body` so that its writes reach other readers together or, when it throws, not at
  // all. A registry without transactions runs it as it stands.
  virtual void transaction(const std::function<void()>& body) { body(); }
};

}  // namespace qb
