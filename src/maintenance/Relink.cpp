/*
 * Moves an attachments folder and rewrites the stored links of the mails that point into it,
 * resuming from a journal when an earlier run stopped part-way. RunRelink checks the folders or
 * matches them against an unfinished journal, moves the files once, then counts and walks the
 * chosen Outlook folder with Walk. For each mail, Walk reads the info-file records, rewrites them
 * with RelinkRecords and replaces the comment. The journal records "begun" before the old comment
 * goes and "done" after the new one is checked, so a rerun can finish a mail stopped between the
 * two.
 */
#include "maintenance/Relink.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "engine/AttachmentComment.h"
#include "engine/FolderWalk.h"
#include "engine/ItemTests.h"
#include "engine/Utf8Text.h"
#include "maintenance/RelinkJournal.h"
#include "maintenance/RelinkPath.h"
#include "maintenance/TempFolders.h"
#include "settings/RecipientSettings.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

// The size check keeps a lone "/" as the root instead of emptying it; "/a//" becomes "/a".
std::string withoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The folder as the file system names it, links resolved; the text itself when it cannot.
fs::path realFolder(const std::string& folder) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::path(withoutTrailingSeparator(folder)), error);
  // When canonicalising fails, the lexically normalised text is used, so the later comparisons
  // still have a path.
  return error ? fs::path(folder).lexically_normal() : path;
}

// Compares whole path components, so "/att/x" lies inside "/att" but "/attic" does not. A path
// also counts as inside itself.
bool inside(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// Files of `from` whose names are taken below `to` (at most a few, for the message).
std::vector<std::string> takenNames(const fs::path& from, const fs::path& to) {
  std::vector<std::string> taken;
  std::error_code error;
  // Any iteration error ends the walk quietly and returns what was found so far.
  for (auto it = fs::recursive_directory_iterator(from, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Real sub-directories are only descended into; links to directories are checked as names like
    // files.
    if (it->is_directory(error) && !it->is_symlink(error)) continue;
    const fs::path rel = it->path().lexically_relative(from);
    std::error_code missing;
    // symlink_status is used so that a dangling link already at the target still counts as a taken
    // name.
    if (fs::exists(fs::symlink_status(to / rel, missing)) && !missing) {
      taken.push_back(rel.string());
      // Five names are enough for the refusal message, so the walk stops there.
      if (taken.size() == 5) break;
    }
  }
  return taken;
}

bool isInfoFile(const Ref<ol::Attachment>& attachment) {
  return AsciiLower(attachment->FileName()) == AsciiLower(kInfoFileName);
}

// Every line of the mail's info file as it is stored, the "deleted" records too; false when
// the mail has no info file or it cannot be read.
bool readInfoFile(AddinContext& ctx, const Ref<ol::MailItem>& mail, AttachmentRecords& records) {
  // The vector is cleared first, so callers never see records from an earlier mail.
  records.clear();
  Ref<ol::Attachments> attachments = mail->Attachments();
  Ref<ol::Attachment> info;
  for (long i = 1; attachments && i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> a = attachments->Item(i);
    if (isInfoFile(a)) {
      info = a;
      break;
    }
  }
  if (!info) return false;
  const std::string folder = GetTempFolder(ctx);
  if (folder.empty()) return false;
  const std::string path = WithTrailingSeparator(folder) + "relink-" + kInfoFileName;
  std::error_code error;
  // A stale file from an earlier run is removed first, so a failed SaveAsFile cannot hand back
  // someone else's records.
  fs::remove(path, error);
  info->SaveAsFile(path);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fs::remove(path, error);
  std::istringstream text(DecodeInfoText(ctx, bytes));
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The records end at the first empty line; anything after it is not read.
    if (line.empty()) break;
    records.push_back(AttachmentRecord::parse(line));
  }
  return true;
}

std::string describe(const Ref<ol::MailItem>& mail) {
  std::string where;
  try {
    if (auto folder = std::dynamic_pointer_cast<ol::Folder>(mail->Parent()))
      where = folder->FolderPath();
  } catch (const std::exception&) {
  }
  std::string subject;
  try {
    subject = mail->Subject();
  } catch (const std::exception&) {
  }
  return "\"" + subject + "\" (" + where + ")";
}

class Walk {
 public:
  Walk(AddinContext& ctx, const RelinkJob& job, const RelinkHooks& hooks, RelinkJournal& journal,
       RelinkOutcome& outcome)
      : ctx_(ctx), job_(job), hooks_(hooks), journal_(journal), outcome_(outcome) {}

  // Counts the same items that ChangeMailItems visits, so progress can reach its total. The top
  // folder always counts; a skipped sub-folder's own items do not, but its sub-folders are still
  // counted.
  long count(const Ref<ol::Folder>& folder, bool subFolders) {
    long total = folder->Items()->Count();
    if (!subFolders) return total;
    Ref<ol::Folders> subs = folder->Folders();
    for (long i = 1; i <= subs->Count(); ++i) {
      Ref<ol::Folder> sub = subs->Item(i);
      if (!IsMailFolder(sub)) continue;
      if (!IsSkipFolder(ctx_, sub)) total += sub->Items()->Count();
      // count(sub) includes sub's own items whatever the skip test says, so subtracting them
      // leaves only the deeper levels. For example, sub holding 4 and its child 6 adds 6 when sub
      // is skipped and 10 when it is not.
      total += count(sub, true) - sub->Items()->Count();
    }
    return total;
  }

  // ChangeMailItems: the folder, then its sub-folders.
  void ChangeMailItems(const Ref<ol::Folder>& folder, bool subFolders) {
    // Only the top folder is sorted by received time; sub-folders are walked in their stored
    // order.
    ChangeFolderItems(folder, true);
    if (!ctx_.state.cancel && subFolders) ChangeSubFolderItems(folder);
  }

 private:
  void ChangeFolderItems(const Ref<ol::Folder>& folder, bool sorted) {
    Ref<ol::Items> items = folder->Items();
    if (sorted) items->Sort("[ReceivedTime]");
    // The entries of a rewritten mail change their place: the walk works on a list taken first.
    std::vector<Ref<ol::OutlookItem>> list;
    for (long i = 1; i <= items->Count(); ++i) list.push_back(items->Item(i));
    for (const auto& item : list) {
      ++position_;
      if (hooks_.progress) hooks_.progress(position_, outcome_.total);
      ChangeItem(item);
      if (ctx_.state.cancel) return;
    }
  }

  void ChangeSubFolderItems(const Ref<ol::Folder>& folder) {
    Ref<ol::Folders> subs = folder->Folders();
    for (long i = 1; i <= subs->Count(); ++i) {
      Ref<ol::Folder> sub = subs->Item(i);
      if (!IsMailFolder(sub)) continue;
      if (!IsSkipFolder(ctx_, sub)) ChangeFolderItems(sub, false);
      if (ctx_.state.cancel) return;
      ChangeSubFolderItems(sub);
      if (ctx_.state.cancel) return;
    }
  }

  void ChangeItem(const Ref<ol::OutlookItem>& item) {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    if (!mail) return;
    try {
      // Only items whose message class contains "ipm.note" in any letter case are rewritten; an
      // exception anywhere in the rewrite lists the mail as failed.
      if (AsciiLower(mail->MessageClass()).find("ipm.note") == std::string::npos) return;
      if (ChangeAttachments(mail)) ++outcome_.changed;
    } catch (const std::exception&) {
      outcome_.failed.push_back(describe(mail));
    }
  }

  void fault(const char* step) {
    if (hooks_.fault) hooks_.fault(step);
  }

  // Success means the mail reports itself saved and its info file, read back, holds exactly the
  // intended text.
  bool insert(const Ref<ol::MailItem>& mail, const std::string& text) {
    InsertComment(ctx_, mail, text, GetBodyFormat(ctx_, mail));
    AttachmentRecords now;
    return mail->Saved() && readInfoFile(ctx_, mail, now) && RecordsText(now) == text;
  }

  // Rewrites the links of one mail; true when the mail now points below the new folder.
  bool ChangeAttachments(const Ref<ol::MailItem>& mail) {
    const std::string id = mail->EntryID();
    // A mail already marked done in the journal counts as changed again without being touched, so
    // a resumed run reports the same total.
    if (journal_.done(id)) return true;
    const std::string begun = journal_.begun(id);
    AttachmentRecords records;
    if (!readInfoFile(ctx_, mail, records)) {
      // Stopped after the old comment was removed and before the new one was written.
      if (begun.empty()) return false;
      if (!insert(mail, begun)) {
        outcome_.failed.push_back(describe(mail));
        return false;
      }
      journal_.markDone(id);
      return true;
    }
    if (records.empty()) return false;
    // The new records are already in place, so the earlier run stopped after writing them and
    // before marking the mail done.
    if (!begun.empty() && RecordsText(records) == begun) {
      journal_.markDone(id);
      return true;
    }
    AttachmentRecords updated = records;
    if (!RelinkRecords(ctx_, updated, job_)) return false;
    const std::string text = RecordsText(updated);
    // The new text is journalled before the old comment is removed. A stop after the removal can
    // then be finished from the journal.
    journal_.markBegun(id, text);
    fault("begun");
    RemoveComment(ctx_, mail);
    if (!mail->Saved()) {
      // Nothing was written: the mail keeps its old links.
      outcome_.failed.push_back(describe(mail));
      return false;
    }
    fault("removed");
    bool written = false;
    try {
      written = insert(mail, text);
    } catch (const std::exception&) {
    }
    // halfDone_ keeps the journal alive so that the begun text can be written on the next run.
    if (!written) {
      // The journal keeps the new records; running the relink again writes them.
      outcome_.failed.push_back(describe(mail));
      halfDone_ = true;
      return false;
    }
    journal_.markDone(id);
    fault("done");
    return true;
  }

  AddinContext& ctx_;
  const RelinkJob& job_;
  const RelinkHooks& hooks_;
  RelinkJournal& journal_;
  RelinkOutcome& outcome_;
  long position_ = 0;

 public:
  // A mail lost its old comment and did not get the new one: the journal must stay.
  bool halfDone_ = false;
};

}  // namespace

std::string RelinkJournalPath(AddinContext& ctx) {
  return settings::GetAppDataFolder(ctx.platform.knownFolders, ctx.state.language).path +
         "Relink.journal";
}

// Returns false for an empty record list, so a mail without records is never rewritten.
bool RelinkRecords(AddinContext& ctx, AttachmentRecords& records, const RelinkJob& job) {
  if (records.empty()) return false;
  // Relinking only, for one entry: mails filed for another entry keep their links.
  const std::string& filedFor = records.front()[8];
  // The filed-for test applies only when relinking without a move and a non-default recipient is
  // chosen. A mail with no filed-for text is always relinked, and names compare in lower case.
  if (!job.moveFiles && !job.recipient.empty() &&
      job.recipient != settings::DefaultEntryName(ctx.state.language) && !filedFor.empty() &&
      LowerCase(filedFor) != LowerCase(job.recipient))
    return false;
  bool any = false;
  for (AttachmentRecord& record : records) {
    bool changed = false;
    // Every record's path is rewritten, and the mail counts as changed when at least one path
    // moved.
    record[2] = RelinkPath(record[2], job.oldFolder, job.newFolder, changed);
    any = any || changed;
  }
  return any;
}

std::string CheckRelinkFolders(AddinContext& ctx, const RelinkJob& job) {
  const std::string oldDir = WithTrailingSeparator(job.oldFolder);
  const std::string newDir = WithTrailingSeparator(job.newFolder);
  if (oldDir.empty() || newDir.empty() || oldDir == newDir)
    return ctx.text("Bitte wählen Sie unterschiedliche Ordner aus.",
                    "Please choose different folder.");
  // After the textual test, symlinks and relative parts are resolved, so two spellings of the same
  // folder are still refused.
  const fs::path from = realFolder(job.oldFolder), to = realFolder(job.newFolder);
  if (from == to)
    return ctx.text("Bitte wählen Sie unterschiedliche Ordner aus.",
                    "Please choose different folder.");
  // Refused because moving the old folder's content into its own sub-folder cannot end.
  if (inside(to, from))
    return std::string(ctx.text("Der neue Ordner liegt im alten Ordner: ",
                                "The new folder lies inside the old folder: ")) +
           to.string();
  if (!job.moveFiles) return "";
  std::error_code error;
  if (!fs::is_directory(from, error))
    return std::string(
               ctx.text("Der alte Ordner existiert nicht: ", "The old folder does not exist: ")) +
           from.string();
  const std::vector<std::string> taken = takenNames(from, to);
  if (taken.empty()) return "";
  std::string names;
  for (const std::string& name : taken) names += "\r\n" + name;
  return std::string(ctx.text("Im neuen Ordner gibt es schon Dateien mit diesen Namen:",
                              "The new folder already holds files of these names:")) +
         names;
}

RelinkOutcome RunRelink(AddinContext& ctx, const RelinkJob& job, const RelinkHooks& hooks) {
  RelinkOutcome outcome;
  RelinkJournal journal(RelinkJournalPath(ctx));
  // An existing journal takes the place of the folder checks. The same two folders resume the old
  // run, and any other pair is refused until that run finishes.
  if (journal.load()) {
    if (WithTrailingSeparator(journal.oldFolder()) != WithTrailingSeparator(job.oldFolder) ||
        WithTrailingSeparator(journal.newFolder()) != WithTrailingSeparator(job.newFolder)) {
      outcome.refusal =
          std::string(ctx.text("Eine unterbrochene Verschiebung muss erst beendet werden: ",
                               "An interrupted relink must be finished first: ")) +
          journal.oldFolder() + " -> " + journal.newFolder();
      return outcome;
    }
    outcome.resumed = true;
  } else {
    outcome.refusal = CheckRelinkFolders(ctx, job);
    if (!outcome.refusal.empty()) return outcome;
    journal.start(job.oldFolder, job.newFolder, job.recipient, job.moveFiles);
  }
  RelinkJob effective = job;
  // The move setting of the interrupted run is kept, so a rerun without moving still completes a
  // move that had begun.
  effective.moveFiles = journal.moveFiles() || job.moveFiles;
  if (effective.moveFiles && !journal.moved()) {
    try {
      ctx.platform.shell.moveFolderContents(withoutTrailingSeparator(job.oldFolder),
                                            withoutTrailingSeparator(job.newFolder));
      journal.markMoved();
      if (hooks.fault) hooks.fault("moved");
    } catch (const PlatformError& e) {
      // What was left behind is moved when the relink runs again.
      outcome.moveError = e.what();
    }
  }
  // The cancel flag is cleared before the walk and again after it, so a cancel from an earlier
  // operation cannot stop this run.
  ctx.state.cancel = false;
  Walk walk(ctx, effective, hooks, journal, outcome);
  outcome.total = walk.count(job.folder, job.subFolders);
  if (outcome.total > 0) walk.ChangeMailItems(job.folder, job.subFolders);
  outcome.cancelled = ctx.state.cancel;
  ctx.state.cancel = false;
  // A relink with mails left to do keeps its journal, so that running it again finishes them.
  if (!outcome.cancelled && !walk.halfDone_ && outcome.moveError.empty()) journal.finish();
  return outcome;
}

}  // namespace qb
