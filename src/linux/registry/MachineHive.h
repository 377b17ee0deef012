#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/platform/Registry.h"

namespace qb::registry {

// HKEY_LOCAL_MACHINE as the installer leaves it: the keys of a machine.reg, held in memory and
// never written.
class MachineHive {
 public:
  struct Key {
    std::string name;
    std::vector<std::pair<std::string, RegValue>> values;
    std::vector<std::string> children;
  };

  MachineHive() { keys_[""]; }

  // Takes the HKEY_LOCAL_MACHINE sections of a .reg file and ignores the rest. Throws
  // PlatformError for a malformed file.
  static MachineHive fromRegFile(std::string_view bytes);

  // nullptr when the key does not exist.
  const Key* find(std::string_view path) const;

 private:
  Key& ensure(const std::vector<std::string>& levels);
  std::map<std::string, Key> keys_;  // by folded path, "" for the root
};

}  // namespace qb::registry
