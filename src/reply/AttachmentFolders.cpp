/*
 * Decides whether a stored attachment file lies in one of the expected folders, and asks the user
 * when it does not. AttachmentFolders gathers the user folder, each recipient rule's save folder
 * and the new side of each search-path entry; LiesInFolders resolves the file and each folder and
 * tests containment element by element; MayUseStoredFile and ConfirmStoredFile turn a miss or a
 * changed file into a yes/no prompt.
 */
#include "reply/AttachmentFolders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "settings/ListText.h"
#include "settings/SwapOutRules.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

// A folder as the comparison takes it: absolute, links and ".." resolved as far as it exists,
// without a trailing separator. Empty for what names no absolute folder.
fs::path resolvedFolder(const std::string& folder) {
  const fs::path given(folder);
  // An empty or relative folder yields an empty path, which isBelow never matches.
  if (folder.empty() || !given.is_absolute()) return {};
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(given, error);
  if (error) return {};
  resolved = resolved.lexically_normal();
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

bool isBelow(const fs::path& file, const fs::path& folder) {
  if (folder.empty()) return false;
  // Compares whole path elements, so C:\Att does not contain C:\Attic\a.txt, and the file needs at
  // least one element beyond the folder, so a folder is not below itself.
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return f == folder.end() && p != file.end();
}

void addRuleFolders(AddinContext& ctx, const std::string& entry, const std::string& userFolder,
                    std::vector<std::string>& folders) {
  for (const std::string& rule : ctx.settings.subSections(settings::RulesSection(entry))) {
    const std::string folder =
        ctx.settings.get(settings::RuleSection(entry, rule), "ReceiveSwapOutTextBoxSaveFolder");
    // A rule with no save folder of its own stores into the user folder.
    folders.push_back(folder.empty() ? userFolder : folder);
  }
}

// The new folder of every "old=new" pair, and every plain folder.
void addSearchFolders(AddinContext& ctx, std::vector<std::string>& folders) {
  for (const std::string& item : settings::SplitList(ctx.settings.get("Options", "SearchPathes"))) {
    // Only the first '=' splits: in old=new the part after it is kept.
    const auto equals = item.find('=');
    folders.push_back(equals == std::string::npos ? item : item.substr(equals + 1));
  }
}

}  // namespace

std::vector<std::string> AttachmentFolders(AddinContext& ctx) {
  std::vector<std::string> folders;
  const std::string userFolder =
      settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language, true).path;
  folders.push_back(userFolder);
  for (const std::string& entry : ctx.settings.subSections("Recipients")) {
    addRuleFolders(ctx, entry, userFolder, folders);
  }
  addSearchFolders(ctx, folders);
  // Blank entries are dropped; duplicates stay.
  std::erase(folders, std::string());
  return folders;
}

bool LiesInFolders(const std::string& path, const std::vector<std::string>& folders) {
  std::error_code error;
  // canonical needs the file to exist, so a missing file lies in no folder.
  const fs::path file = fs::canonical(path, error);
  if (error) return false;
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
    return isBelow(file, resolvedFolder(folder));
  });
}

bool IsTrustedStoredFile(AddinContext& ctx, const std::string& path) {
  return LiesInFolders(path, AttachmentFolders(ctx));
}

bool MayUseStoredFile(AddinContext& ctx, const std::string& path, bool removed) {
  if (IsTrustedStoredFile(ctx, path)) return true;
  return ConfirmStoredFile(ctx, path, StoredFileDoubt::Outside, removed);
}

bool ConfirmStoredFile(AddinContext& ctx, const std::string& path, StoredFileDoubt doubt,
                       bool removed) {
  // StoredFileDoubt::None passes without a prompt.
  if (doubt == StoredFileDoubt::None) return true;
  const std::string why =
      doubt == StoredFileDoubt::Outside
          ? ctx.text("Die E-Mail verweist auf eine Datei außerhalb der Anlagenordner:",
                     "The e-mail refers to a file outside the attachment folders:")
          : ctx.text("Die Datei wurde geändert, nachdem sie aus dieser E-Mail gespeichert wurde:",
                     "The file was changed after it was saved from this e-mail:");
  std::string prompt = why + std::string("\r\n\r\n") + path + "\r\n\r\n" +
                       ctx.text("Soll diese Datei trotzdem in die E-Mail importiert werden?",
                                "Do you want to import this file into the e-mail anyway?");
  if (removed) {
    prompt +=
        std::string("\r\n") + ctx.text("(Die Datei wird danach in den Papierkorb verschoben.)",
                                       "(The file is then moved to the trash.)");
  }
  // vbDefaultButton2 makes No the default answer, so only an explicit Yes imports the file.
  return MsgBox(ctx, prompt, forms::vbYesNo + forms::vbExclamation + forms::vbDefaultButton2,
                "Quillbox") == forms::vbYes;
}

}  // namespace qb
