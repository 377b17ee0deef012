/*
 * Reads and changes the stored settings straight in the registry, without a host or add-in. get
 * goes through Settings with the locale, and set and delete write the registry keys that
 * SettingsStore::keyOf names. export and import move the tree under TreeKey to or from a .reg
 * file. Usage errors go on to the caller; platform errors become a message and kExitErrors.
 */
#include "SettingsCommand.h"

#include <fstream>
#include <iostream>

#include "linux/registry/RegFile.h"
#include "settings/Settings.h"

namespace qb::app {
namespace {

// The bounds count every word, "settings" and the verb included, so "settings get Options X" is
// four words.
void expectWords(const CommandLine& line, std::size_t min, std::size_t max, const char* usage) {
  if (line.words.size() < min || line.words.size() > max) {
    throw UsageError(std::string("usage: quillbox ") + usage);
  }
}

// The whole settings tree of both application names lies under this key.
std::string TreeKey() {
  return std::string(settings::kVbSettingsRoot) + "\\Korvex";
}

int Export(const CommandLine& line, registry::SqliteRegistry& registry, std::ostream& out) {
  expectWords(line, 2, 3, "settings export [FILE]");
  // The key is created first so that it exists when the export reads it, even before anything has
  // been stored.
  registry.createKey(RegRoot::CurrentUser, TreeKey());
  if (line.words.size() == 3) {
    registry::exportRegFile(registry, RegRoot::CurrentUser, TreeKey(), line.words[2]);
  } else {
    out << registry::exportRegFile(registry, RegRoot::CurrentUser, TreeKey());
  }
  return kExitOk;
}

int Import(const CommandLine& line, registry::SqliteRegistry& registry, std::ostream& out,
           std::ostream& err) {
  expectWords(line, 3, 3, "settings import FILE");
  const auto report = registry::importRegFile(registry, std::filesystem::path(line.words[2]));
  // Entries the import could not take are listed on err but do not change the exit status.
  for (const std::string& skipped : report.skipped) err << "quillbox: skipped " << skipped << '\n';
  out << "imported " << report.values << " values in " << report.keys << " keys";
  if (report.deleted) out << ", deleted " << report.deleted;
  out << '\n';
  return kExitOk;
}

}  // namespace

int RunSettingsCommand(const CommandLine& line, registry::SqliteRegistry& registry,
                       const Locale& locale, std::ostream& out, std::ostream& err) {
  if (line.words.size() < 2)
    throw UsageError("usage: quillbox settings get|set|delete|export|import ...");
  settings::SettingsStore store(registry);
  settings::Settings settings(store, locale);
  // Without --app, the settings of kAppQuillbox are meant.
  const std::string app = line.option("--app", settings::kAppQuillbox);
  const std::string& verb = line.words[1];
  try {
    if (verb == "get") {
      expectWords(line, 4, 4, "settings get SECTION KEY [--app APP]");
      out << settings.getIn(app, line.words[2], line.words[3]) << '\n';
    } else if (verb == "set") {
      expectWords(line, 5, 5, "settings set SECTION KEY VALUE [--app APP]");
      // The last word is stored as the text value that RegValue::fromText makes of it.
      registry.setValue(RegRoot::CurrentUser, settings::SettingsStore::keyOf(app, line.words[2]),
                        line.words[3], RegValue::fromText(line.words[4]));
    } else if (verb == "delete") {
      expectWords(line, 3, 4, "settings delete SECTION [KEY] [--app APP]");
      const std::string key = settings::SettingsStore::keyOf(app, line.words[2]);
      // Four words delete one value; three delete the section's whole tree.
      const bool found = line.words.size() == 4
                             ? registry.deleteValue(RegRoot::CurrentUser, key, line.words[3])
                             : registry.deleteTree(RegRoot::CurrentUser, key);
      if (!found) {
        err << "quillbox: nothing to delete: " << line.words[2]
            << (line.words.size() == 4 ? " " + line.words[3] : "") << '\n';
        // A missing value or section gives an error status, not a usage error.
        return kExitErrors;
      }
    } else if (verb == "export") {
      return Export(line, registry, out);
    } else if (verb == "import") {
      return Import(line, registry, out, err);
    } else {
      throw UsageError("unknown settings command \"" + verb + "\"");
    }
  } catch (const PlatformError& e) {
    err << "quillbox: " << e.what() << '\n';
    return kExitErrors;
  }
  return kExitOk;
}

}  // namespace qb::app
