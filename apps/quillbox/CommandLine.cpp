/*
 * Turns the argument list into a CommandLine and builds the `--help` texts from the built-in
 * manual. Arguments that are not "--" options become words. The global options and the options the
 * given OptionSpec lets the command have are filled in. An unknown option, a missing value, or a
 * bad --lang or --answer value throws a UsageError. For an unknown option, the message carries the
 * synopsis of the command the arguments name.
 */
#include "CommandLine.h"

#include "Manual.h"

namespace qb::app {
namespace {

std::string takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                      const std::string& inlineValue, bool hasInline) {
  // With "--store=DIR" the value sits in the same argument. Otherwise the next argument is
  // consumed and `i` moves onto it, so the caller's loop skips it: for ["--store", "x"] at i=0
  // this returns "x" and leaves i=1.
  if (hasInline) return inlineValue;
  // An option that needs a value but stands last has nothing to take.
  if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
  return args[++i];
}

// The synopsis of the command the arguments name (the first word that is no option), else the
// program's.
std::string usageLine(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Option values are not skipped here, so a value that happens to be a command name is taken as
    // the command.
    if (arg.starts_with("-")) continue;
    if (const manual::Command* command = manual::Builtin().command(arg))
      return manual::UsageLine(*command);
  }
  return "usage: quillbox [OPTIONS] COMMAND [ARGS] (see quillbox --help)";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const OptionSpec& commandOptions) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything not starting with "--" is a word: "-x", "-" and every argument after "--".
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      line.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits, so "--app=a=b" gives the name "--app" and the value "a=b".
    // Without '=' the whole argument is the name.
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool hasInline = eq != std::string::npos;
    const std::string inlineValue = hasInline ? arg.substr(eq + 1) : "";
    // --help and --version accept and ignore an inline value. "--gui=..." falls through to the
    // command's options.
    if (name == "--help") {
      line.help = true;
    } else if (name == "--gui" && !hasInline) {
      line.gui = true;
    } else if (name == "--version") {
      line.version = true;
    } else if (name == "--store") {
      line.store = takeValue(args, i, name, inlineValue, hasInline);
    } else if (name == "--lang") {
      line.lang = takeValue(args, i, name, inlineValue, hasInline);
      if (*line.lang != "de" && *line.lang != "en") {
        throw UsageError("--lang takes de or en, not \"" + *line.lang + "\"");
      }
    } else if (name == "--answer") {
      line.answer = takeValue(args, i, name, inlineValue, hasInline);
      if (line.answer != "default" && line.answer != "yes" && line.answer != "no" &&
          line.answer != "cancel") {
        throw UsageError("--answer takes default, yes, no or cancel, not \"" + line.answer + "\"");
      }
    } else if (commandOptions.withValue.count(name)) {
      line.options[name] = takeValue(args, i, name, inlineValue, hasInline);
    } else if (commandOptions.flags.count(name) && !hasInline) {
      line.options[name] = "";
    } else {
      // usageLine scans every argument from the start, not just those before this option.
      throw UsageError("unknown option " + name + "; " + usageLine(args));
    }
  }
  return line;
}

std::string UsageText() {
  return manual::OverviewHelp(manual::Builtin());
}

std::string CommandHelpText(const std::string& command) {
  const manual::Command* found = manual::Builtin().command(command);
  if (!found) throw UsageError("unknown command \"" + command + "\" (see quillbox --help)");
  return manual::CommandHelp(*found);
}

}  // namespace qb::app
