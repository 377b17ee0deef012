/*
 * Opens filed attachments for the user: the last saved attachment through the desktop shell, or
 * the folders holding a mail's stored files in the file manager. OpenAttachmentsFolder_Click reads
 * the mail's records with GetInfosFromAttachmentFile, keeps each distinct folder with PathExist,
 * and opens them in the order first met.
 */
#include "commands/OpenAttachments.h"

#include <algorithm>

#include "commands/CommandFunctions.h"
#include "commands/CommandItem.h"
#include "commands/PrintAttachments.h"
#include "engine/AttachmentComment.h"
#include "engine/FileNames.h"
#include "forms/MessageBox.h"
#include "host/Messages.h"
#include "maintenance/TempFiles.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

std::string LastSavedAttachment(AddinContext& ctx) {
  std::string path = ctx.settings.get("General", "LastSavedAttachment");
  // Without a recorded file the user folder stands in; it is no file, so OpenAttachment_Click
  // takes the file-manager branch.
  if (!path.empty()) return path;
  return settings::GetUserFolder(ctx.platform.knownFolders, ctx.state.language).path;
}

// A blocked type is one that runs when opened: the user says so first.
bool WantsBlockedFileOpened(AddinContext& ctx, const std::string& path) {
  // Types that BlockedForPrinting lets pass open without a question; the question itself defaults
  // to No.
  if (!BlockedForPrinting(path)) return true;
  const std::string prompt = std::string(ctx.text("Möchten Sie die Datei wirklich öffnen?",
                                                  "Do you really want to open this file?")) +
                             "\r\n\r\n" + FileNameOf(path);
  return MsgBox(ctx, prompt, forms::vbYesNo + forms::vbExclamation + forms::vbDefaultButton2,
                ctx.text("Blockierte Anlage öffnen!", "Open blocked attachment!")) == forms::vbYes;
}

}  // namespace

bool PathExist(const std::string& folder, const std::vector<std::string>& folders) {
  // The comparison is exact: the same folder in another letter case or with another trailing
  // separator counts as new.
  return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

void OpenAttachment_Click(AddinContext& ctx) {
  try {
    const std::string path = LastSavedAttachment(ctx);
    // CTRL wins even over an existing file; a missing file also falls back to its folder.
    if (GetCtrlKey(ctx) || !FileExistsIgnoringCase(path)) {
      OpenInFileManager(ctx, FolderOf(path));
      return;
    }
    if (!WantsBlockedFileOpened(ctx, path)) return;
    ctx.platform.shell.open(path);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

void OpenAttachmentsFolder_Click(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  try {
    SecurityOff security(ctx);
    if (!mail) {
      MsgBox(
          ctx,
          ctx.text("Bitte markieren oder öffnen Sie eine E-Mail", "Please select or open an email"),
          forms::vbInformation);
      return;
    }
    AttachmentRecords records;
    GetInfosFromAttachmentFile(ctx, mail->Attachments(), records);
    if (records.empty()) {
      ShowMessage(ctx, mail,
                  ctx.text("Keine ausgelagerten Anlagen gefunden", "No saved attachments found"),
                  forms::vbInformation);
      return;
    }
    std::vector<std::string> folders;
    for (const AttachmentRecord& record : records) {
      const std::string folder = FolderOf(record[2]);
      // record[2] holds the stored file's path; records without a folder part are skipped.
      if (!folder.empty() && !PathExist(folder, folders)) folders.push_back(folder);
    }
    // Example: records spread over three folders open at once; four folders ask first, with No as
    // the default button.
    if (folders.size() >= 4) {
      const std::string count = std::to_string(folders.size());
      const std::string prompt =
          ctx.state.german() ? count + " Ordner jetzt öffnen?" : "Open " + count + " folders now?";
      if (ShowMessage(ctx, mail, prompt,
                      forms::vbYesNo + forms::vbQuestion + forms::vbDefaultButton2) != forms::vbYes)
        return;
    }
    for (const std::string& folder : folders) OpenInFileManager(ctx, folder);
  } catch (const std::exception&) {
    // A button's command ends quietly; the user can start it again.
  }
}

}  // namespace qb
