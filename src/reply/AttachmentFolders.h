#pragma once

#include <string>
#include <vector>

#include "host/AddinContext.h"

// Where stored attachment files may come from when a mail's records bring them back. The
// records travel inside the mail, so whoever wrote the mail chose the paths in them: only files
// below the folders that the user's own settings file into are taken without asking.
namespace qb {

// The user folder, every rule's save folder (of every recipient entry) and the folders of
// "SearchPathes" (where moved files were found, and the folders of other tools' links; never
// the old folder of a pair, which came from a record).
std::vector<std::string> AttachmentFolders(AddinContext& ctx);

// True when the file's real path (links and ".." resolved) lies below one of the folders,
// each resolved the same way. A folder whose name only begins like another one's
// ("/home/u/Documents2" for "/home/u/Documents") is another folder; a file that does not
// exist lies nowhere.
bool LiesInFolders(const std::string& path, const std::vector<std::string>& folders);

// The decision on a record's stored file: true when it may be attached, sent or moved to the
// trash without asking, that is when its real path lies below the user folder, a rule's save
// folder or a "SearchPathes" folder. The records travel inside the mail, so a received mail
// can name any file; the deletion check applies the same test before anything goes.
bool IsTrustedStoredFile(AddinContext& ctx, const std::string& path);

// The builders' gate on one stored file: a trusted file passes; any other is offered in a
// question naming its full path, default No, so that no default answer ever sends it.
bool MayUseStoredFile(AddinContext& ctx, const std::string& path, bool removed);

// Why a record's file is not brought back without asking.
enum class StoredFileDoubt {
  None,
  Outside,  // the file lies outside the attachment folders
  Changed   // its MD5 digest differs from the one recorded when it was filed
};

// Asks whether the named file shall go into the mail all the same (default No). removed: the
// file goes to the trash afterwards, and the question says so.
bool ConfirmStoredFile(AddinContext& ctx, const std::string& path, StoredFileDoubt doubt,
                       bool removed);

}  // namespace qb
