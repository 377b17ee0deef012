#pragma once

#include <string>

namespace qb::maildir {

// Renders an HTML body as the plain-text alternative, the way Outlook fills Body when HTMLBody
// is set:
//   - the text content only; <head>, <script>, <style> and comments are dropped;
//   - white space collapses to one space as a browser shows it, except inside <pre>;
//   - <br> ends the line; block elements (div, li, tr, table, ul, ol, blockquote, pre, hr, ...)
//     start and end a line; <p> and headings are also followed by an empty line;
//   - table cells on one row are separated by a tab;
//   - a link renders as "text <URL>", or just the text when it already is the URL;
//   - entities (named ones in common use, decimal and hex) become their UTF-8 characters,
//     &nbsp; becomes a plain space;
//   - block elements never make more than one empty line in a row, while every <br> is a line
//     break of its own; no empty line at the start; lines end in "\n", and the text ends with
//     one "\n" unless it is empty.
std::string htmlToPlainText(const std::string& html);

}  // namespace qb::maildir
