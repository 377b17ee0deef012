#pragma once

#include <chrono>
#include <string>

namespace qb::maildir {

// Turns a rich-text (RTF) body into HTML with Debian's unrtf. The RTF goes to the converter
// through its standard input from a private temporary file; unrtf runs by argument vector (no
// shell) in a private working folder that is removed afterwards, without pictures, and is
// stopped when it takes longer than `timeout`. What it produces is passed through
// stripActiveContent. Throws PlatformError when unrtf is not installed, fails or times out.
std::string rtfToHtml(const std::string& rtf,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Removes what a mail reader would run from an HTML text: script, iframe, object, embed, applet,
// frame and frameset elements (with their content), base and refresh meta elements, event
// handler attributes ("on..."), and links or sources that use the javascript:, vbscript: or
// data: schemes. Everything else is kept as it was.
std::string stripActiveContent(const std::string& html);

}  // namespace qb::maildir
