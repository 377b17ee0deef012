/*
 * Holds HKEY_LOCAL_MACHINE as a read-only tree built from a .reg file. Each key is stored under
 * its case-folded full path, so lookups ignore case while a Key keeps the spelling it first
 * appeared with. ensure creates any missing ancestors and lists each new one under its parent.
 * fromRegFile applies the sections in file order, so a later value with the same name replaces an
 * earlier one.
 */
#include "linux/registry/MachineHive.h"

#include "linux/registry/RegFile.h"
#include "linux/registry/Text.h"

namespace qb::registry {

namespace {

// Folds and joins the first count levels; for example, {"Software","Foo"} with count 2 gives the
// folded form of "Software\Foo".
std::string foldedPath(const std::vector<std::string>& levels, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i ? "\\" : "") + foldCase(levels[i]);
  return path;
}

}  // namespace

MachineHive MachineHive::fromRegFile(std::string_view bytes) {
  MachineHive hive;
  for (const RegFileKey& key : parseRegFile(bytes)) {
    // Deletion sections [-...] are skipped rather than applied, as are all other roots.
    if (key.root != RegFileRoot::LocalMachine || key.remove) continue;
    // parseRegFile has already rejected paths with an empty level, so the optional returned by
    // splitKeyPath holds a value here.
    Key& k = hive.ensure(*splitKeyPath(key.path));
    for (const RegFileValue& v : key.values) {
      // Any value with the same name, ignoring case, is removed first; a "-" value then stays
      // deleted, and any other value is added in its place.
      std::erase_if(k.values, [&](const auto& p) { return foldCase(p.first) == foldCase(v.name); });
      if (v.value) k.values.emplace_back(v.name, *v.value);
    }
  }
  return hive;
}

MachineHive::Key& MachineHive::ensure(const std::vector<std::string>& levels) {
  // Starts at the root entry "" that the constructor creates.
  Key* key = &keys_[""];
  for (std::size_t i = 0; i < levels.size(); ++i) {
    auto [it, added] = keys_.try_emplace(foldedPath(levels, i + 1));
    if (added) {
      it->second.name = levels[i];
      key->children.push_back(levels[i]);
    }
    key = &it->second;
  }
  return *key;
}

const MachineHive::Key* MachineHive::find(std::string_view path) const {
  const auto levels = splitKeyPath(path);
  if (!levels) return nullptr;
  const auto it = keys_.find(foldedPath(*levels, levels->size()));
  return it == keys_.end() ? nullptr : &it->second;
}

}  // namespace qb::registry
