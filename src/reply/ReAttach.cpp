#include "reply/ReAttach.h"
#include "engine/Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "engine/AttachmentComment.h"
#include "engine/FileNames.h"
#include "engine/FileOperations.h"
#include "engine/ItemTests.h"
#include "forms/Controls.h"
#include "reply/AttachmentFolders.h"

namespace qb {

namespace {

// Records of files that were printed, deleted or only copied have nothing to bring back.
bool skipped(const std::string& action) {
  return action == "printed" || action == "deleted" || action == "copied";
}

// A linked or replaced file belongs to the folder it lies in, not to this mail alone.
bool keepsStoredFile(const std::string& action) {
  return action == "linked" || action == "replaced";
}

// Shows the name in the debug window while a run has it open.
void showInDebugWindow(AddinContext& ctx, const std::string& name) {
  forms::Form* debug = ctx.forms.find("frmDebug");
  if (!debug) return;
  if (auto* field = dynamic_cast<forms::TextBox*>(debug->find("TextBoxAttachment"))) {
    field->setText(name);
  }
}

// True when the mail holds a file or an attached item other than the info file.
bool holdsRealAttachment(const Ref<ol::Attachments>& attachments) {
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> attachment = attachments->Item(i);
    const int type = attachment->Type();
    if ((type == ol::olByValue || type == ol::olEmbeddeditem) &&
        attachment->FileName() != kInfoFileName) {
      return true;
    }
  }
  return false;
}

void deleteAttachmentNamed(const Ref<ol::Attachments>& attachments, const std::string& name) {
  for (long i = attachments->Count(); i >= 1; --i) {
    Ref<ol::Attachment> attachment = attachments->Item(i);
    if (attachment->FileName() == name) {
      attachment->Delete();
      return;
    }
  }
}

// A file outside the attachment folders is never taken silently, nor one whose digest differs
// from the one its record holds (a record without one says nothing about the file). The
// folders are read per record: a file the user has just located adds its folder to them.
StoredFileDoubt doubtAbout(AddinContext& ctx, const std::string& path, const std::string& digest,
                           const std::string& recordedDigest) {
  if (!IsTrustedStoredFile(ctx, path)) return StoredFileDoubt::Outside;
  if (!recordedDigest.empty() && !SameAnyCase(digest, recordedDigest))
    return StoredFileDoubt::Changed;
  return StoredFileDoubt::None;
}

// Holds the re-attach guard for the life of a ReAttach call, whichever way it ends.
class ReattachGuard {
 public:
  explicit ReattachGuard(AddinState& state) : state_(state) { state_.reattachGuard = true; }
  ~ReattachGuard() { state_.reattachGuard = false; }
  ReattachGuard(const ReattachGuard&) = delete;
  ReattachGuard& operator=(const ReattachGuard&) = delete;

 private:
  AddinState& state_;
};

// One ReAttach call: the mail, its attachments and the stored files whose copies went into the
// mail and may go from disk once the mail is saved.
class Reattacher {
 public:
  Reattacher(AddinContext& ctx, const Ref<ol::MailItem>& mail, bool onlyChanged)
      : ctx_(ctx), mail_(mail), onlyChanged_(onlyChanged) {}

  bool run(const AttachmentRecords& records);

 private:
  enum class Outcome { Next, Stop };
  static constexpr const char* kSource = "basSwapIn.ReAttach";

  Outcome reattach(const AttachmentRecord& record);
  bool saveMail();
  void deleteStoredFiles();

  AddinContext& ctx_;
  Ref<ol::MailItem> mail_;
  bool onlyChanged_;
  bool ignoreMissing_ = false;
  long line_ = 0;
  Ref<ol::Attachments> attachments_;
  std::vector<std::string> storedFilesToDelete_;
};

Reattacher::Outcome Reattacher::reattach(const AttachmentRecord& record) {
  line_ = 30;
  const std::string action = record[1];
  if (skipped(action)) return Outcome::Next;
  std::string path = record[2];
  std::string name = record[3];
  std::string linkName;
  if (const auto cut = name.find(';'); cut != std::string::npos) {
    linkName = name.substr(cut + 1);
    name.resize(cut);
  }
  showInDebugWindow(ctx_, name);
  line_ = 40;
  if (!FindAttachment(ctx_, path, ignoreMissing_)) return Outcome::Next;
  line_ = 50;
  // Taken where the file was found: a moved file is no changed file.
  const std::string digest = GetHashFromFile(ctx_, path);
  const bool changed = !onlyChanged_ || !SameAnyCase(digest, record[6]);
  line_ = 55;
  // The record came with the mail: a file it names that this program did not file for it
  // stays where it is unless the user says otherwise, as a file that is not found does.
  // Bringing back only changed files expects their digests to differ.
  const StoredFileDoubt doubt = doubtAbout(ctx_, path, digest, onlyChanged_ ? "" : record[6]);
  if (!ConfirmStoredFile(ctx_, path, doubt, !keepsStoredFile(action))) return Outcome::Next;
  line_ = 60;
  const std::string copy = GetTempFile(ctx_, path, name);
  if (copy.empty()) return Outcome::Stop;
  if (changed) {
    line_ = 70;
    try {
      attachments_->Add(copy);
    } catch (...) {
      DeleteTempFile(copy);
      throw;
    }
    // An unchanged file stays where it is, and so does the mail's link to it.
    line_ = 80;
    if (!keepsStoredFile(action)) storedFilesToDelete_.push_back(path);
    line_ = 90;
    if (!linkName.empty()) deleteAttachmentNamed(attachments_, linkName);
  }
  line_ = 100;
  DeleteTempFile(copy);
  ctx_.platform.eventLoop.processEvents();
  return Outcome::Next;
}

bool Reattacher::run(const AttachmentRecords& records) {
  bool result = false;
  try {
    line_ = 10;
    if (records.empty()) {
      saveMail();
      return false;
    }
    attachments_ = mail_->Attachments();
    ignoreMissing_ = ctx_.settings.getBool("Settings", "CheckBoxIgnoreMissingAttachments");
    bool ended = false;
    for (const AttachmentRecord& record : records) {
      try {
        if (reattach(record) == Outcome::Stop) {
          ended = true;
          break;
        }
      } catch (const std::exception& error) {
        // Allowed to go on, the run passes the failed record over as a whole; its stored file
        // goes only if its copy had already reached the mail.
        if (ctx_.ReportError(kSource, error, line_)) {
          ended = true;
          break;
        }
      }
    }
    line_ = 110;
    if (!ended) result = holdsRealAttachment(attachments_);
  } catch (const std::exception& error) {
    ctx_.ReportError(kSource, error, line_);
    result = false;
  }
  if (!saveMail()) return false;
  deleteStoredFiles();
  return result;
}

// The stored files may only go once the mail that now holds their copies is on disk.
bool Reattacher::saveMail() {
  line_ = 120;
  try {
    if (!mail_->Saved()) mail_->Save();
    if (mail_->Saved()) return true;
    ctx_.ReportError(kSource,
                     PlatformError(ErrPathAccess, "The mail was not saved: " + mail_->Subject()),
                     line_);
  } catch (const std::exception& error) {
    ctx_.ReportError(kSource, error, line_);
  }
  return false;
}

void Reattacher::deleteStoredFiles() {
  for (const std::string& path : storedFilesToDelete_) {
    DeleteFile(ctx_, path);  // a file that cannot go stays; the mail holds its copy either way
    ctx_.platform.eventLoop.processEvents();
  }
}

}  // namespace

bool ReplaceLinksByAttachments(AddinContext& ctx, const Ref<ol::MailItem>& mail,
                               AttachmentRecords& records, bool onlyChanged) {
  try {
    if (!ReAttach(ctx, mail, records, onlyChanged)) return false;
    RemoveComment(ctx, mail);
    return true;
  } catch (const std::exception& error) {
    ctx.ReportError("basSwapIn.ReplaceLinksByAttachments", error, 0);
    return false;
  }
}

bool ReAttach(AddinContext& ctx, const Ref<ol::MailItem>& mail, AttachmentRecords& records,
              bool onlyChanged) {
  bool result = false;
  {
    ReattachGuard guard(ctx.state);
    result = Reattacher(ctx, mail, onlyChanged).run(records);
  }
  records.clear();
  return result;
}

}  // namespace qb
