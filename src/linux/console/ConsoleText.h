#pragma once

#include <string>

namespace qb::console {

// Text for a terminal: control characters other than tab and line break (ESC above all, and
// the C1 controls some terminals obey in UTF-8) are written as \xNN, so that a mail subject
// inside a message cannot drive the terminal.
std::string terminalSafe(const std::string& text);

// A message as the command line writes it to stderr:
//   <title> (<kind>): <first line of the text>
//     <further lines>
//     -> <answer>
std::string messageBlock(const std::string& title, const std::string& kind, const std::string& text,
                         const std::string& answer);

}  // namespace qb::console
