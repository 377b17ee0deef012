#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb::app {

// How quillbox ends: the work succeeded, finished with errors, could not start (usage or
// configuration), or the user cancelled.
enum ExitCode { kExitOk = 0, kExitErrors = 1, kExitUsage = 2, kExitCancelled = 3 };

// A usage or configuration error: its message is one line naming the problem.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  // Global options.
  std::optional<std::string> store;  // --store DIR
  std::optional<std::string> lang;   // --lang de|en
  std::string answer = "default";    // --answer default|yes|no|cancel
  bool gui = false;                  // --gui: dialogs in windows, for a person to answer
  bool help = false;
  bool version = false;

  // The command and its words ("settings", "get", "General", "Mode").
  std::vector<std::string> words;
  // The command's own options: "--app" -> "Korvex", flags map to "".
  std::map<std::string, std::string> options;

  bool has(const std::string& option) const { return options.count(option) != 0; }
  std::string option(const std::string& name, const std::string& fallback = "") const {
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  }
};

// What a command accepts besides the global options: options that take a value and flags.
struct OptionSpec {
  std::set<std::string> withValue;
  std::set<std::string> flags;
};

// Reads the arguments (without the program name). Global options may stand anywhere; "--"
// ends option parsing. Throws UsageError for an unknown option, a missing value or a bad
// --lang or --answer.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const OptionSpec& commandOptions);

// `quillbox --help` and `quillbox COMMAND --help`, as the manual page has them.
std::string UsageText();
std::string CommandHelpText(const std::string& command);

}  // namespace qb::app
