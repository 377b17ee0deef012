/*
 * Reads the manual source, text lines with @ directives and # comment lines, into a Manual of
 * sections and commands, then renders that one Manual as help text, a roff manual page and shell
 * completion data. Parse collects each section's and command's lines as they stand in raw; finish
 * then trims them and splits them into paragraph, list and verbatim blocks by an indent of 0, 2 or
 * 4 spaces. The help texts print raw, Roff prints blocks. Faults throw std::runtime_error naming
 * the line, section or command.
 */
#include "Manual.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace qb::app::manual {
namespace {

// Counts spaces only, so a tab is text; npos means an empty or all-space line.
std::size_t indentOf(const std::string& line) {
  return line.find_first_not_of(' ');
}

bool blank(const std::string& line) {
  return indentOf(line) == std::string::npos;
}

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> splitLines(std::string_view source) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in{std::string(source)};
  // Trailing carriage returns and spaces are dropped so CRLF sources read like LF ones; a last
  // line without a newline is still read.
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A list item's line: the term up to the first gap of two spaces, then its description.
Item readItem(const std::string& content) {
  // Example: "--folder PATH  the folder" gives the term "--folder PATH" and one line "the folder";
  // single spaces stay in the term, and a line with no double gap is all term.
  const auto gap = content.find("  ");
  if (gap == std::string::npos) return {content, {}};
  const std::string rest = trim(content.substr(gap));
  return {content.substr(0, gap),
          rest.empty() ? std::vector<std::string>{} : std::vector<std::string>{rest}};
}

// Reads the block starting at raw[i], never a blank line here, and leaves i just past it; the
// first line's indent picks the kind, and 1 or 3 spaces throw.
Block readBlock(const std::vector<std::string>& raw, std::size_t& i, const std::string& where) {
  Block block;
  const std::size_t indent = indentOf(raw[i]);
  if (indent == 0) {
    block.kind = Block::Kind::Paragraph;
    // A blank line ends a paragraph too, as its indent is npos rather than 0.
    for (; i < raw.size() && indentOf(raw[i]) == 0; ++i) block.lines.push_back(raw[i]);
  } else if (indent == 2) {
    block.kind = Block::Kind::List;
    for (; i < raw.size() && !blank(raw[i]) && indentOf(raw[i]) > 0; ++i) {
      // Exactly 2 spaces start an item; a deeper line continues the last item, trimmed; 1 space
      // throws. List and verbatim blocks end at a blank line or column 0.
      if (indentOf(raw[i]) == 2) {
        block.items.push_back(readItem(raw[i].substr(2)));
      } else if (indentOf(raw[i]) > 2 && !block.items.empty()) {
        block.items.back().lines.push_back(trim(raw[i]));
      } else {
        throw std::runtime_error(where + ": a list line indented by one space: " + raw[i]);
      }
    }
  } else if (indent >= 4) {
    block.kind = Block::Kind::Verbatim;
    // Only four spaces are removed, so deeper indentation survives; a line at 1 to 3 spaces is
    // trimmed instead.
    for (; i < raw.size() && !blank(raw[i]) && indentOf(raw[i]) > 0; ++i)
      block.lines.push_back(indentOf(raw[i]) >= 4 ? raw[i].substr(4) : trim(raw[i]));
  } else {
    throw std::runtime_error(where + ": a block must start at 0, 2 or 4 spaces: " + raw[i]);
  }
  return block;
}

// raw is trimmed in place, so the help texts lose the outer blank lines too; the loop always
// advances because readBlock consumes at least one line or throws.
void finish(Text& text, const std::string& where) {
  while (!text.raw.empty() && blank(text.raw.front())) text.raw.erase(text.raw.begin());
  while (!text.raw.empty() && blank(text.raw.back())) text.raw.pop_back();
  for (std::size_t i = 0; i < text.raw.size();) {
    if (blank(text.raw[i])) {
      ++i;
      continue;
    }
    text.blocks.push_back(readBlock(text.raw, i, where));
  }
}

}  // namespace

const Command* Manual::command(std::string_view wanted) const {
  for (const Command& c : commands)
    if (c.name == wanted) return &c;
  return nullptr;
}

const Section* Manual::section(std::string_view wanted) const {
  for (const Section& s : sections)
    if (s.title == wanted) return &s;
  return nullptr;
}

Manual Parse(std::string_view source) {
  Manual manual;
  // Both point into manual's vectors and are set again right after each push_back into them, so a
  // grown vector never leaves them dangling.
  Text* target = nullptr;
  Command* command = nullptr;
  const std::vector<std::string> lines = splitLines(source);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = "line " + std::to_string(n + 1);
    // A # at column 0 is a comment anywhere, even inside a section's text.
    if (line.starts_with("#")) continue;
    if (!line.starts_with("@")) {
      // Before any section, after @name or after @commands there is no target, and only blank
      // lines are allowed.
      if (target) {
        target->raw.push_back(line);
      } else if (!blank(line)) {
        throw std::runtime_error(where + ": text outside a section or command");
      }
      continue;
    }
    const auto space = line.find(' ');
    // Example: "@usage get ID" gives the directive "usage" and the argument "get ID"; with no
    // space the rest is the directive and the argument is empty.
    const std::string directive = line.substr(1, space == std::string::npos ? space : space - 1);
    const std::string arg = space == std::string::npos ? "" : line.substr(space + 1);
    if (directive == "name") {
      manual.name = arg;
      target = nullptr;
    } else if (directive == "section" || directive == "commands") {
      // @commands adds an empty section titled COMMANDS that only marks where Roff lists the
      // commands.
      manual.sections.push_back(
          {directive == "section" ? arg : "COMMANDS", {}, directive == "commands"});
      target = directive == "section" ? &manual.sections.back().text : nullptr;
      command = nullptr;
    } else if (directive == "command") {
      if (arg.empty() || manual.command(arg)) throw std::runtime_error(where + ": command name");
      manual.commands.push_back({arg, {}, {}, {}});
      command = &manual.commands.back();
      target = &command->text;
    } else if ((directive == "usage" || directive == "summary") && command) {
      // Only while a command is current, which @section and @commands end; each @usage adds a
      // line, a later @summary replaces the earlier.
      if (directive == "summary") command->summary = trim(arg);
      if (directive == "usage") command->usage.push_back(arg);
    } else {
      throw std::runtime_error(where + ": unknown or misplaced @" + directive);
    }
  }
  // Blocks are read only once every line is collected; the title or name takes the line number's
  // place in errors.
  for (Section& s : manual.sections) finish(s.text, s.title);
  for (Command& c : manual.commands) {
    // The first usage line may not start with a space, which marks a continuation.
    if (c.usage.empty() || c.usage.front().starts_with(" ") || c.summary.empty())
      throw std::runtime_error(c.name + ": a command needs @usage and @summary");
    finish(c.text, c.name);
  }
  return manual;
}

// Usage lines are indented by two spaces and the summary by eight; then the raw OPTIONS and EXIT
// STATUS sections follow, when present.
std::string OverviewHelp(const Manual& manual) {
  std::string out = "Usage: quillbox [OPTIONS] COMMAND [ARGS]\n\nCommands:\n";
  for (const Command& c : manual.commands) {
    for (const std::string& u : c.usage) out += "  " + u + "\n";
    out += "        " + c.summary + "\n";
  }
  const std::pair<const char*, const char*> kParts[] = {{"OPTIONS", "Options"},
                                                        {"EXIT STATUS", "Exit status"}};
  for (const auto& [title, heading] : kParts) {
    if (const Section* s = manual.section(title)) {
      out += std::string("\n") + heading + ":\n";
      for (const std::string& line : s->text.raw) out += line + "\n";
    }
  }
  out += "\n\"quillbox COMMAND --help\" shows a command's help, \"man quillbox\" the manual.\n";
  return out;
}

std::string CommandHelp(const Command& command) {
  std::string out;
  for (std::size_t i = 0; i < command.usage.size(); ++i) {
    const std::string& u = command.usage[i];
    // Both prefixes are 16 characters wide, so a continuation, given 16 spaces instead, lines up
    // under the line it continues.
    const std::string prefix = i == 0 ? "Usage: quillbox " : "       quillbox ";
    out += (u.starts_with(" ") ? std::string(prefix.size(), ' ') : prefix) + u + "\n";
  }
  out += "\n";
  for (const std::string& line : command.text.raw) out += line + "\n";
  return out;
}

// Example: {"get ID", "  [--open]", "list"} gives "usage: quillbox get ID [--open] | quillbox
// list"; continuations are trimmed and joined by a space.
std::string UsageLine(const Command& command) {
  std::string out = "usage: quillbox ";
  for (std::size_t i = 0; i < command.usage.size(); ++i) {
    const std::string& u = command.usage[i];
    if (i > 0) out += u.starts_with(" ") ? " " : " | quillbox ";
    out += trim(u);
  }
  return out;
}

// Every list item of every block whose term starts with a dash; "--folder PATH" gives "--folder"
// and "PATH", "--open" an empty value, a flag.
std::vector<Option> Options(const Text& text) {
  std::vector<Option> options;
  for (const Block& b : text.blocks)
    for (const Item& item : b.items)
      if (item.term.starts_with("-")) {
        const auto space = item.term.find(' ');
        options.push_back({item.term.substr(0, space),
                           space == std::string::npos ? "" : trim(item.term.substr(space))});
      }
  return options;
}

// ---- the manual page ----

namespace {

// A hyphen becomes \- so it prints as a minus, quote and backtick become named glyphs, and a
// leading dot gets \& so the line is not read as a request.
std::string esc(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\e";
        break;
      case '-':
        out += "\\-";
        break;
      case '\'':
        out += "\\(aq";
        break;
      case '`':
        out += "\\(ga";
        break;
      default:
        out += c;
    }
  }
  return out.starts_with(".") ? "\\&" + out : out;
}

// Example: "PATH", "[ARGS]" and "eml|text" count as placeholders: a '|' or no lowercase letter.
bool placeholder(const std::string& token) {
  const bool lower =
      std::any_of(token.begin(), token.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return token.find('|') != std::string::npos || !lower;
}

// Splits on whitespace; the first word and words starting with a dash are bold, placeholders
// italic. Example: "--format eml|text" gives bold "--format", italic "eml|text".
std::string term(const std::string& text) {
  std::istringstream in(text);
  std::string token, out;
  for (bool first = true; in >> token; first = false) {
    if (!first) out += " ";
    if (first || token.starts_with("-"))
      out += "\\fB" + esc(token) + "\\fR";
    else if (placeholder(token))
      out += "\\fI" + esc(token) + "\\fR";
    else
      out += esc(token);
  }
  return out;
}

// Each item's term becomes the .TP tag; verbatim blocks are indented by 4 and unfilled, so their
// lines break as in the source.
void roffText(std::string& out, const Text& text) {
  for (const Block& b : text.blocks) {
    if (b.kind == Block::Kind::Paragraph) {
      out += ".PP\n";
      for (const std::string& line : b.lines) out += esc(line) + "\n";
    } else if (b.kind == Block::Kind::List) {
      for (const Item& item : b.items) {
        out += ".TP\n" + term(item.term) + "\n";
        for (const std::string& line : item.lines) out += esc(line) + "\n";
      }
    } else {
      out += ".PP\n.RS 4\n.nf\n";
      for (const std::string& line : b.lines) out += esc(line) + "\n";
      out += ".fi\n.RE\n";
    }
  }
}

void roffCommand(std::string& out, const Command& c) {
  out += ".SS " + esc(c.name) + "\n.nf\n";
  // Continuations gain nine spaces, the width of "quillbox "; a line starting with the command
  // name gets "quillbox NAME" in bold and the rest plain.
  for (const std::string& u : c.usage) {
    if (u.starts_with(" "))
      out += esc(std::string(9, ' ') + u) + "\n";
    else if (u.starts_with(c.name))
      out += "\\fBquillbox " + esc(c.name) + "\\fR" + esc(u.substr(c.name.size())) + "\n";
    else
      out += "\\fBquillbox\\fR " + esc(u) + "\n";
  }
  out += ".fi\n";
  roffText(out, c.text);
}

}  // namespace

// Sections come in source order; the one flagged by @commands is replaced by every command's
// subsection. .nh turns hyphenation off, .ad l leaves the right margin ragged.
std::string Roff(const Manual& manual, const std::string& version, const std::string& date) {
  std::string out =
      ".\\\" The manual page of quillbox, made from apps/quillbox/manual/quillbox.txt at build\n"
      ".\\\" time: edit that file, not this one.\n";
  out += ".TH QUILLBOX 1 \"" + date + "\" \"Quillbox " + version + "\" \"User Commands\"\n";
  out += ".nh\n.ad l\n.SH NAME\nquillbox \\- " + esc(manual.name) + "\n";
  out += ".SH SYNOPSIS\n.B quillbox\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]\n";
  for (const Section& s : manual.sections) {
    out += ".SH \"" + esc(s.title) + "\"\n";
    if (s.commands)
      for (const Command& c : manual.commands) roffCommand(out, c);
    else
      roffText(out, s.text);
  }
  return out;
}

// ---- completion ----

namespace {

// Example: "eml|text|body" gives "eml text body", "PATH" ":folder", "DIR" ":dir", "FILE..."
// ":file", other values ":any", and a flag nothing.
std::string valueKind(const std::string& value) {
  if (value.empty()) return "";
  if (value.find('|') != std::string::npos) {
    std::string words = value;
    std::replace(words.begin(), words.end(), '|', ' ');
    return words;
  }
  if (value == "PATH") return ":folder";
  if (value == "DIR") return ":dir";
  if (value.starts_with("FILE")) return ":file";
  return ":any";
}

std::string optionNames(const std::vector<Option>& options) {
  std::string out;
  for (const Option& o : options) out += (out.empty() ? "" : " ") + o.name;
  return out;
}

}  // namespace

// Each command's case offers its own options plus --help, the empty word the globals;
// _quillbox_value tries the option against the globals first, returning on a match, then the
// "command option" pair.
std::string CompletionData(const Manual& manual) {
  const Section* global = manual.section("OPTIONS");
  const std::vector<Option> globals = global ? Options(global->text) : std::vector<Option>{};
  std::string commands, options, values;
  for (const Command& c : manual.commands) {
    commands += (commands.empty() ? "" : " ") + c.name;
    const std::vector<Option> own = Options(c.text);
    options += "    " + c.name + ") echo '" + optionNames(own) + " --help' ;;\n";
    for (const Option& o : own)
      if (const std::string kind = valueKind(o.value); !kind.empty())
        values += "    '" + c.name + " " + o.name + "') echo '" + kind + "' ;;\n";
  }
  std::string globalValues;
  for (const Option& o : globals)
    if (const std::string kind = valueKind(o.value); !kind.empty())
      globalValues += "    " + o.name + ") echo '" + kind + "'; return ;;\n";
  return "# The commands, the options of each (global ones for none) and what follows an option\n"
         "# (:folder a folder path of the store, :dir a folder, :file a file, :any a word of the\n"
         "# user's, else the words it takes; nothing for a flag). Made from the manual.\n"
         "_quillbox_commands='" +
         commands +
         "'\n"
         "_quillbox_options() {\n  case $1 in\n    '') echo '" +
         optionNames(globals) + "' ;;\n" + options +
         "  esac\n}\n"
         "_quillbox_value() {\n  case $2 in\n" +
         globalValues + "  esac\n  case \"$1 $2\" in\n" + values + "  esac\n}\n";
}

}  // namespace qb::app::manual
