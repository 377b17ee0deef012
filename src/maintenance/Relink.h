#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/AttachmentRecords.h"
#include "host/AddinContext.h"

// Moving the attachments folder and relinking the mails: the save folder's content goes to the
// new folder (a move that never overwrites), then every mail of an Outlook folder (and its
// sub-folders) gets its records, comment and info file rewritten from below the old folder to
// below the new one. A journal in the application-data folder keeps the progress, so that a
// relink stopped part-way is finished by running it again. The dialog and the command line
// share it.
namespace qb {

struct RelinkJob {
  std::string oldFolder;
  std::string newFolder;
  // The recipient entry selected ("" or the default entry: every mail). With moveFiles off it
  // leaves alone the mails that were filed for another entry.
  std::string recipient;
  bool moveFiles = true;
  Ref<ol::Folder> folder;
  bool subFolders = false;
};

struct RelinkOutcome {
  // Why nothing was done (the refusal's message); "" when the relink ran.
  std::string refusal;
  long total = 0;    // mail items walked
  long changed = 0;  // mails rewritten
  // Mails with links below the old folder that could not be rewritten and keep their old
  // links: subject and folder path.
  std::vector<std::string> failed;
  // What the move left behind; "" when it moved everything or did not run.
  std::string moveError;
  bool cancelled = false;
  bool resumed = false;  // an unfinished relink was finished
};

struct RelinkHooks {
  // After each mail: its position and the total.
  std::function<void(long position, long total)> progress;
  // Tests: called at each step ("moved", "begun", "removed", "done"); throwing anything but a
  // std::exception stops the relink there, as a crash would.
  std::function<void(const std::string& step)> fault;
};

// The journal of an unfinished relink.
std::string RelinkJournalPath(AddinContext& ctx);

// Why the relink may not start, in the current language; "" when it may. Nothing is changed.
std::string CheckRelinkFolders(AddinContext& ctx, const RelinkJob& job);

// Checks, moves the files (when asked), relinks the mails and stores nothing else; an
// unfinished relink of the same two folders is finished, one of other folders refuses.
RelinkOutcome RunRelink(AddinContext& ctx, const RelinkJob& job, const RelinkHooks& hooks = {});

// The records of a mail with every path below the old folder pointing below the new one;
// false when no path changed or the mail was filed for another entry (relinking only).
bool RelinkRecords(AddinContext& ctx, AttachmentRecords& records, const RelinkJob& job);

}  // namespace qb
