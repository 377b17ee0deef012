#pragma once

#include <string>
#include <string_view>
#include <vector>

// The manual of quillbox (manual/quillbox.txt): one source for the manual page, the help the
// program prints and the completion's lists. The format is described at the top of that file.
namespace qb::app::manual {

struct Item {
  std::string term;                // "--folder PATH"
  std::vector<std::string> lines;  // its description, trimmed
};

struct Block {
  enum class Kind { Paragraph, List, Verbatim };
  Kind kind = Kind::Paragraph;
  std::vector<std::string> lines;  // Paragraph and Verbatim (without the four spaces)
  std::vector<Item> items;         // List
};

// Text as the source has it (for --help) and read into blocks (for the manual page).
struct Text {
  std::vector<std::string> raw;
  std::vector<Block> blocks;
};

struct Command {
  std::string name;
  std::vector<std::string> usage;  // without "quillbox "; lines that start with a space continue
  std::string summary;
  Text text;
};

struct Section {
  std::string title;
  Text text;
  bool commands = false;  // the place of the COMMANDS section
};

// An option of a command (or a global one): its name and what follows it ("" for a flag).
struct Option {
  std::string name;   // "--folder"
  std::string value;  // "PATH", "eml|text|body", ""
};

struct Manual {
  std::string name;
  std::vector<Section> sections;
  std::vector<Command> commands;

  const Command* command(std::string_view name) const;
  const Section* section(std::string_view title) const;
};

// Reads the source; throws std::runtime_error naming the line of a fault.
Manual Parse(std::string_view source);

// The manual built into the program.
const Manual& Builtin();

// `quillbox --help`: the usage, every command's synopsis and summary, the global options and
// the exit status.
std::string OverviewHelp(const Manual& manual);
// `quillbox COMMAND --help`: the command's synopsis and its text as the manual page has them.
std::string CommandHelp(const Command& command);
// The synopsis line of a command for a usage error.
std::string UsageLine(const Command& command);

std::vector<Option> Options(const Text& text);

// The manual page in roff (man macros).
std::string Roff(const Manual& manual, const std::string& version, const std::string& date);

// Shell functions, valid in bash and zsh, that the completion scripts build on: the commands,
// the options of each command and what follows an option.
std::string CompletionData(const Manual& manual);

}  // namespace qb::app::manual
