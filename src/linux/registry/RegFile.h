#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/Error.h"
#include "host/platform/Registry.h"

// regedit's .reg files: reading "Windows Registry Editor Version 5.00" files (UTF-16LE with BOM
// as regedit writes them, or UTF-8) and "REGEDIT4" files (Windows-1252), and writing files that
// regedit imports.
namespace qb::registry {

class SqliteRegistry;

// A .reg file that cannot be read. The description names the line: "Line 7: ...".
class RegFileError : public PlatformError {
 public:
  RegFileError(int line, const std::string& message);
  int line() const { return line_; }

 private:
  int line_;
};

enum class RegFileRoot { CurrentUser, LocalMachine, Other };

struct RegFileValue {
  int line = 0;
  std::string name;               // "" for the default value "@"
  std::optional<RegValue> value;  // nullopt: "name"=- deletes the value
};

struct RegFileKey {
  int line = 0;
  RegFileRoot root = RegFileRoot::CurrentUser;
  std::string rootName;  // as the file spells it, e.g. "HKEY_CLASSES_ROOT"
  std::string path;      // below the root, levels joined by "\"; "" for the root itself
  bool remove = false;   // [-KEY] deletes the key with its descendants
  std::vector<RegFileValue> values;
};

// Value types beyond the three of the registry are converted on reading: hex(1) and hex(2)
// (REG_SZ, REG_EXPAND_SZ, UTF-16LE) become text without their terminating NUL, hex(4) with four
// bytes becomes a number; REG_MULTI_SZ, REG_QWORD and every other hex(n) are kept as bytes.
// Throws RegFileError for the first malformed line; nothing is returned for a broken file.
std::vector<RegFileKey> parseRegFile(std::string_view bytes);

struct RegImportReport {
  std::size_t keys = 0;     // key sections applied
  std::size_t values = 0;   // values written
  std::size_t deleted = 0;  // keys and values deleted
  // One line per section that was not imported: HKEY_LOCAL_MACHINE is read-only here (its
  // values come from the installed machine.reg) and the other roots have no counterpart.
  std::vector<std::string> skipped;
};

// Imports a .reg file into HKEY_CURRENT_USER, all of it or, when the file is malformed or a
// write fails, nothing (RegFileError or PlatformError).
RegImportReport importRegFile(SqliteRegistry& registry, std::string_view bytes);
RegImportReport importRegFile(SqliteRegistry& registry, const std::filesystem::path& file);

// The key with its values and all descendants as regedit exports them: UTF-16LE with BOM, CR LF
// line ends, the key's full name in brackets. Throws PlatformError when the key does not exist.
std::string exportRegFile(Registry& registry, RegRoot root, const std::string& key);
// Writes the export to `file` through a temporary file in the same folder, so a failed export
// never leaves half a file behind.
void exportRegFile(Registry& registry, RegRoot root, const std::string& key,
                   const std::filesystem::path& file);

}  // namespace qb::registry
