#include "reply/SendBack.h"
#include "engine/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "commands/CommandFunctions.h"
#include "engine/AttachmentComment.h"
#include "engine/FileNames.h"
#include "engine/ItemTests.h"
#include "reply/AttachmentFolders.h"
#include "reply/ReAttach.h"
#include "reply/ReplyFiles.h"
#include "reply/frmSelectAttachments.h"
#include "settings/ListText.h"

namespace qb {

namespace {

// What a builder walks of the records: printed and deleted files have nothing to send.
bool skipped(const AttachmentRecord& record) {
  return record[1] == "printed" || record[1] == "deleted";
}

// Field 3 holds the file's name, and behind a ";" the name of another tool's link attachment.
void splitName(const AttachmentRecord& record, std::string& name, std::string& linkName) {
  name = record[3];
  linkName.clear();
  if (const auto cut = name.find(';'); cut != std::string::npos) {
    linkName = name.substr(cut + 1);
    name.resize(cut);
  }
}

// Deletes the new mail's attachment of that name; a missing one is no error.
void deleteAttachmentNamed(const Ref<ol::MailItem>& mail, const std::string& name,
                           bool anyCase = true) {
  if (name.empty()) return;
  try {
    auto attachments = mail->Attachments();
    for (long i = attachments->Count(); i >= 1; --i) {
      const std::string fileName = attachments->Item(i)->FileName();
      if (anyCase ? SameAnyCase(fileName, name) : fileName == name) {
        attachments->Item(i)->Delete();
        return;
      }
    }
  } catch (const std::exception&) {
  }
}

void deleteInfoFile(const Ref<ol::MailItem>& mail) {
  deleteAttachmentNamed(mail, kInfoFileName);
}

// Removes the info file and, with real, every file or item the host copied into a forward.
void deleteAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail, bool real) {
  try {
    auto attachments = mail->Attachments();
    for (long i = attachments->Count(); i >= 1; --i) {
      Ref<ol::Attachment> attachment = attachments->Item(i);
      if (SameAnyCase(attachment->FileName(), kInfoFileName) ||
          (real && IsRealAttachment(ctx, mail, attachment))) {
        attachment->Delete();
      }
    }
  } catch (const std::exception&) {
  }
}

void addFile(const Ref<ol::MailItem>& mail, const std::string& path) {
  try {
    mail->Attachments()->Add(path);
  } catch (const std::exception&) {
  }
}

// Finds the record's file, asking when it is missing, and takes a private copy of it; the
// copy is read once, so a file that changes meanwhile is sent as it was read. "" when the
// file is not found or not to be used; stop is set when the copy failed.
std::string copyOfStoredFile(AddinContext& ctx, const AttachmentRecord& record,
                             const std::string& name, bool& stop) {
  std::string path = record[2];
  if (!FindAttachment(ctx, path, false)) return "";
  if (!MayUseStoredFile(ctx, path, false)) return "";
  const std::string copy = GetTempFile(ctx, path, name);
  if (copy.empty()) stop = true;
  return copy;
}

// The common frame of the four builders.
class SavingFrame {
 public:
  SavingFrame(AddinContext& ctx, const Ref<ol::MailItem>& mail) : ctx_(ctx), mail_(mail) {
    ctx_.state.saving = true;
    SaveProgramMail(ctx_, mail_);
  }
  ~SavingFrame() {
    SaveProgramMail(ctx_, mail_);
    ctx_.state.saving = false;
  }
  SavingFrame(const SavingFrame&) = delete;
  SavingFrame& operator=(const SavingFrame&) = delete;

 private:
  AddinContext& ctx_;
  Ref<ol::MailItem> mail_;
};

}  // namespace

void SaveProgramMail(AddinContext& ctx, const Ref<ol::MailItem>& mail) {
  try {
    if (!mail->Saved() || mail->EntryID().empty()) mail->Save();
    const std::string entryId = mail->EntryID();
    if (!entryId.empty()) ctx.settings.set("EntryIDs", entryId, "1");
  } catch (const std::exception&) {
  }
}

void SendBackNoAttachments(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail) {
  SavingFrame frame(ctx, mail);
  // A reply starts without attachments; a forward carries what the host copied into it.
  if (check.forward()) deleteAttachments(ctx, mail, true);
  RemoveComment(ctx, mail);
}

void SendBackChangedAttachments(AddinContext& ctx, ReplyCheck& check,
                                const Ref<ol::MailItem>& mail) {
  SavingFrame frame(ctx, mail);
  bool stop = false;
  for (auto record = check.records.rbegin(); record != check.records.rend() && !stop; ++record) {
    if (skipped(*record)) continue;
    std::string name, linkName;
    splitName(*record, name, linkName);
    const bool changed = !SameAnyCase(GetHashFromFile(ctx, (*record)[2]), (*record)[6]);
    if (changed) {
      const std::string copy = copyOfStoredFile(ctx, *record, name, stop);
      if (!copy.empty()) addFile(mail, copy);
    } else if (check.forward()) {
      // The forward carries no copy of a file its recipient can have had unchanged.
      deleteAttachmentNamed(mail, FileNameOf((*record)[2]));
      deleteAttachmentNamed(mail, linkName);
    }
  }
  if (!stop) RemoveComment(ctx, mail);
}

void SendBackAllAttachments(AddinContext& ctx, ReplyCheck& check, const Ref<ol::MailItem>& mail) {
  SavingFrame frame(ctx, mail);
  if (check.originalAttachments) {
    for (long i = check.originalAttachments->Count(); i >= 1; --i) {
      try {
        Ref<ol::Attachment> attachment = check.originalAttachments->Item(i);
        if (attachment->FileName() == kInfoFileName) {
          if (check.forward()) deleteInfoFile(mail);
          continue;
        }
        // A forward keeps the attachments the host copied into it.
        if (check.forward() || !IsRealAttachment(ctx, check.original, attachment)) continue;
        if (!check.secureTempFolder.empty()) {
          const std::string opened = CopyPathIn(check.secureTempFolder, attachment->FileName());
          if (IsNewerThan(opened, check.original->CreationTime())) {
            addFile(mail, opened);  // the user opened and edited it
            continue;
          }
        }
        const std::string copy = CopyPathIn(check.tempFolder, attachment->FileName());
        DeleteTempFile(copy);
        attachment->SaveAsFile(copy);
        addFile(mail, copy);
        DeleteTempFile(copy);
      } catch (const std::exception&) {
      }
    }
  }
  if (check.records.empty()) return;
  bool stop = false;
  for (auto record = check.records.rbegin(); record != check.records.rend() && !stop; ++record) {
    if (skipped(*record)) continue;
    std::string name, linkName;
    splitName(*record, name, linkName);
    deleteAttachmentNamed(mail, linkName);
    const std::string copy = copyOfStoredFile(ctx, *record, name, stop);
    if (!copy.empty()) addFile(mail, copy);
  }
  if (!stop) RemoveComment(ctx, mail);
}

void SendBackChoosedAttachments(AddinContext& ctx, ReplyCheck& check,
                                const Ref<ol::MailItem>& mail) {
  SavingFrame frame(ctx, mail);
  ctx.state.cancel = false;
  bool offered = !check.records.empty();
  if (!offered && check.originalAttachments) {
    for (long i = 1; i <= check.originalAttachments->Count() && !offered; ++i) {
      try {
        offered = IsRealAttachment(ctx, check.original, check.originalAttachments->Item(i));
      } catch (const std::exception&) {
      }
    }
  }
  if (offered) {
    Ref<ol::Inspector> inspector;
    try {
      inspector = mail->GetInspector();
    } catch (const std::exception&) {
    }
    MinimizeWindow(ctx, inspector);
    {
      frmSelectAttachments dialog(ctx, check);
      dialog.show();
    }
    RestoreWindow(ctx);
    if (!ctx.state.cancel) {
      if (check.forward()) deleteInfoFile(mail);
      const std::string chosen = ctx.settings.get("General", "ChoosenAttachments");
      if (chosen == "none") {
        if (check.forward()) deleteAttachments(ctx, mail, true);
      } else if (chosen != "all" && !chosen.empty()) {
        if (check.forward()) deleteAttachments(ctx, mail, true);
        for (const std::string& path : settings::SplitList(chosen)) {
          // The original's own attachments were saved into the private folder by the dialog;
          // every other path is a stored file that a record named.
          const bool ownCopy = LiesInFolders(path, {check.tempFolder});
          if (ownCopy || MayUseStoredFile(ctx, path, false)) addFile(mail, path);
        }
      }
    }
  }
  RemoveComment(ctx, mail);
  SaveProgramMail(ctx, mail);
  ctx.settings.set("General", "ChoosenAttachments", "");
}

}  // namespace qb
