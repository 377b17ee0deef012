#pragma once

#include <string>
#include <vector>

#include "forms/MessageBox.h"

namespace qb::forms {

struct InputBox {
  std::string prompt;
  std::string title = kDefaultTitle;
  std::string defaultText;  // proposed in the edit field
};

// One entry of a file dialog's type list: "Text files" with "*.txt;*.log".
struct FileFilter {
  std::string description;
  std::string patterns;
  bool operator==(const FileFilter&) const = default;
};

// Reads the filter text of the common file dialogs, "Text files|*.txt;*.log|All files|*.*",
// with "|" or NUL between the parts; a trailing separator is allowed and a description without
// patterns is dropped.
std::vector<FileFilter> parseFileFilter(const std::string& text);

struct FileDialog {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;        // 1-based, the type shown first
  std::string initialFolder;  // "" = the current directory
  std::string initialName;    // prefilled file name
  bool multiSelect = false;   // open dialogs only
};

struct FolderDialog {
  std::string title;
  std::string prompt;
  std::string initialFolder;
};

}  // namespace qb::forms
