#pragma once

#include <QString>

#include <string>

namespace qb::qt {

// The add-in's texts are UTF-8 and break lines with CR LF; Qt takes QStrings and LF.
QString toQt(const std::string& text);
std::string fromQt(const QString& text);

// A caption for a widget that reads "&" as a mnemonic mark (buttons, tabs, group boxes): every
// "&" of the caption doubled, and one "&" put before the first letter that matches the
// accelerator (without regard to case), so Qt underlines it. The caption stays plain text.
QString mnemonicText(const std::string& caption, const std::string& accelerator);

// A tool tip that Qt shows as the plain text it is, even when it looks like markup.
QString plainToolTip(const std::string& tip);

}  // namespace qb::qt
