#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/AttachmentComment.h"
#include "engine/ShowErrors.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Drops one leading line break and up to two trailing ones.
std::string trimmed(std::string text) {
  if (text.rfind("\r\n", 0) == 0) {
    text.erase(0, 2);
  } else if (text.rfind("\n", 0) == 0) {
    text.erase(0, 1);
  }
  for (int i = 0; i < 2; ++i) {
    if (endsWith(text, "\r\n")) {
      text.resize(text.size() - 2);
    } else if (endsWith(text, "\n")) {
      text.resize(text.size() - 1);
    }
  }
  return text;
}

// The entries: the steps separate them by two line breaks.
std::vector<std::string> entries(const std::string& text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n\r\n", start);
    std::size_t gap = 4;
    const std::size_t lf = text.find("\n\n", start);
    if (lf < end) {
      end = lf;
      gap = 2;
    }
    if (end == std::string::npos) end = text.size();
    if (end > start) found.push_back(text.substr(start, end - start));
    start = end + gap;
  }
  return found;
}

}  // namespace

void ShowErrors(AddinContext& ctx, const std::string& errorText) {
  const std::string folder =
      settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
  if (folder.empty()) return;
  const std::string path = folder + "Error.log";
  std::error_code error;
  std::filesystem::remove(path, error);
  ctx.platform.eventLoop.processEvents();
  const std::vector<std::string> lines = entries(trimmed(errorText));
  if (lines.empty()) return;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << EncodeInfoText(ctx, text);
    if (!out.flush()) return;
  }
  // Without a program for text files the log still lies in the user folder for the user.
  try {
    ctx.platform.shell.open(path);
  } catch (const std::exception&) {
  }
}

}  // namespace qb
