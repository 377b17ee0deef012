// The .reg reader and importer: a file is read whole or refused with the line it fails on; what
// it imports, exported and imported again into an empty registry, gives the same registry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "host/platform/Error.h"
#include "linux/registry/RegFile.h"
#include "linux/registry/SqliteRegistry.h"

using qb::RegRoot;
using qb::registry::SqliteRegistry;

namespace {

// Registries in memory-backed files: a fresh pair for each input would cost more than the input.
struct Registries {
  Registries()
      : folder(std::filesystem::path("/dev/shm") /
               ("quillbox-fuzz-reg-" + std::to_string(::getpid()))),
        first(prepare(folder) / "first.db", folder / "none.reg"),
        second(folder / "second.db", folder / "none.reg") {}
  ~Registries() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static std::filesystem::path prepare(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }
  std::filesystem::path folder;
  SqliteRegistry first, second;
};

void clear(SqliteRegistry& registry) {
  for (const std::string& key : registry.subKeys(RegRoot::CurrentUser, ""))
    registry.deleteTree(RegRoot::CurrentUser, key);
  for (const auto& [name, value] : registry.values(RegRoot::CurrentUser, ""))
    registry.deleteValue(RegRoot::CurrentUser, "", name);
}

// Every key below `key` with its values, in one text that two registries can be compared by.
// The default value comes first, as an export writes it (regedit's order); the named values
// keep their order.
std::string dump(SqliteRegistry& registry, const std::string& key) {
  std::string out = "[" + key + "]\n";
  const auto values = registry.values(RegRoot::CurrentUser, key);
  for (const bool defaultValue : {true, false}) {
    for (const auto& [name, value] : values) {
      if (name.empty() != defaultValue) continue;
      out += name + "=" + std::to_string(static_cast<int>(value.type)) + ":" + value.text + ":" +
             std::to_string(value.number) + ":" +
             std::string(value.bytes.begin(), value.bytes.end()) + "\n";
    }
  }
  for (const std::string& sub : registry.subKeys(RegRoot::CurrentUser, key))
    out += dump(registry, key.empty() ? sub : key + "\\" + sub);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Registries registries;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    (void)qb::registry::parseRegFile(bytes);
  } catch (const qb::registry::RegFileError& e) {
    FUZZ_CHECK(e.line() >= 1, "a refusal names no line");
    return 0;
  }
  SqliteRegistry& first = registries.first;
  SqliteRegistry& second = registries.second;
  clear(first);
  try {
    qb::registry::importRegFile(first, bytes);
  } catch (const qb::PlatformError&) {
    // A write the registry refuses (a name it cannot hold) undoes the whole import.
    FUZZ_CHECK(dump(first, "") == "[]\n", "a refused import left values behind");
    return 0;
  }
  // Export each top-level key, import the exports into an empty registry: the same registry.
  clear(second);
  for (const std::string& key : first.subKeys(RegRoot::CurrentUser, "")) {
    const std::string exported = qb::registry::exportRegFile(first, RegRoot::CurrentUser, key);
    try {
      qb::registry::importRegFile(second, std::string_view(exported));
    } catch (const qb::PlatformError& e) {
      FUZZ_CHECK(false, std::string("an export does not import: ") + e.what());
    }
  }
  for (const auto& [name, value] : first.values(RegRoot::CurrentUser, ""))
    second.setValue(RegRoot::CurrentUser, "", name, value);
  FUZZ_CHECK(dump(first, "") == dump(second, ""), "an export does not give the registry back");
  return 0;
}
