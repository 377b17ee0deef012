#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "dialogs/Pickers.h"
#include "engine/FileNames.h"
#include "engine/FileOperations.h"
#include "engine/Utf8Text.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/TempFolders.h"
#include "reply/ReAttach.h"

// Finding stored files again and the temporary copies that go into mails.
namespace qb {

namespace {

namespace fs = std::filesystem;

bool endsWithText(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && SameAnyCase(text.substr(text.size() - tail.size()), tail);
}

// The folder map: "old folder=new folder" pairs joined by ";". Plain folders that the
// compatibility import keeps in the same list have no "=" and are passed over.
bool foundInMovedFolder(AddinContext& ctx, const std::string& oldFolder, const std::string& name,
                        std::string& path) {
  const std::string list = ctx.settings.get("Options", "SearchPathes");
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string pair = list.substr(start, end - start);
    start = end + 1;
    const auto equals = pair.find('=');
    if (equals == std::string::npos || !SameAnyCase(pair.substr(0, equals), oldFolder)) continue;
    const std::string candidate = pair.substr(equals + 1) + name;
    if (FileExists(ctx, candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

void rememberMovedFolder(AddinContext& ctx, const std::string& oldFolder,
                         const std::string& newFolder) {
  const std::string list = ctx.settings.get("Options", "SearchPathes");
  ctx.settings.set("Options", "SearchPathes",
                   list + (list.empty() ? "" : ";") + oldFolder + "=" + newFolder);
}

// The user locates the missing file; "" when cancelled.
std::string askForFile(AddinContext& ctx, const std::string& name) {
  const auto dot = name.rfind('.');
  const std::string pattern = dot == std::string::npos ? "*" : "*." + name.substr(dot + 1);
  return BrowseForFile(ctx, ctx.text("Anlage nicht gefunden:", "Attachment not found:"),
                       pattern + "|" + pattern, name, false);
}

// The name the copy takes in the temporary folder: the recorded name comes from the mail, so
// it may name no place but a file inside that folder.
std::string copyName(const std::string& name, const std::string& storedPath) {
  std::string plain = name;
  if (endsWithText(plain, ".msg")) plain.resize(plain.size() - 4);  // attached as an item
  std::replace(plain.begin(), plain.end(), '/', '_');
  plain = plain.substr(0, plain.find('\0'));
  if (plain.empty() || plain == "." || plain == "..") plain = FileNameOf(storedPath);
  return plain;
}

// The temporary folder is a real folder that only the user can enter, so nothing can be
// planted in it between clearing a name and copying to it.
bool isPrivateFolder(const std::string& folder) {
  std::error_code error;
  std::string bare = folder;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  const fs::file_status status = fs::symlink_status(bare, error);
  if (error || !fs::is_directory(status)) return false;
  const fs::perms others = fs::perms::group_all | fs::perms::others_all;
  return (status.permissions() & others) == fs::perms::none;
}

void reportFailedCopy(AddinContext& ctx, const std::string& storedPath) {
  MsgBox(ctx,
         std::string(ctx.text("Fehler beim importieren der Anlage",
                              "Error when importing the attachment")) +
             "\r\n\r\n" + storedPath + "\r\n\r\n" +
             ctx.text("Bitte kontaktieren Sie den Programmhersteller.",
                      "Please contact the developer."),
         forms::vbCritical);
}

}  // namespace

bool FindAttachment(AddinContext& ctx, std::string& path, bool ignoreMissing) {
  long line = 10;
  try {
    const std::string name = FileNameOf(path);
    if (!name.empty() && FileExists(ctx, path)) return true;
    line = 20;
    const std::string oldFolder = FolderOf(path);
    if (foundInMovedFolder(ctx, oldFolder, name, path)) return true;
    if (name.empty() || ignoreMissing) return false;
    line = 30;
    const std::string chosen = askForFile(ctx, name);
    if (chosen.empty() || !SameAnyCase(FileNameOf(chosen), name)) return false;
    line = 40;
    rememberMovedFolder(ctx, oldFolder, FolderOf(chosen));
    path = chosen;
    return true;
  } catch (const std::exception& error) {
    ctx.ReportError("basSwapIn.FindAttachment", error, line);
    return false;
  }
}

std::string GetTempFile(AddinContext& ctx, const std::string& storedPath, const std::string& name) {
  try {
    const std::string folder = GetTempFolder(ctx);
    if (isPrivateFolder(folder)) {
      const std::string target = folder + copyName(name, storedPath);
      std::error_code error;
      fs::remove(target, error);  // a link of that name goes itself; what it points to stays
      if (CopyFile(ctx, storedPath, target) == 0 &&
          fs::is_regular_file(fs::symlink_status(target, error))) {
        return target;
      }
    }
  } catch (const std::exception&) {
    // Reported below like every other failed copy.
  }
  reportFailedCopy(ctx, storedPath);
  return "";
}

void DeleteTempFile(const std::string& path) {
  std::error_code error;
  fs::remove(path, error);
}

}  // namespace qb
