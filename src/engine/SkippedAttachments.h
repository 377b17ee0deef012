#pragma once

#include <string>

#include "host/AddinContext.h"

// Attachments that a run leaves in their mails because of their names, and what its summary
// says about them.
namespace qb {

enum class NameSkip {
  None,         // the name is no reason to pass the attachment by
  Quietly,      // the mail's own info file, a link file of another tool
  NoName,       // empty, or blanks only
  NoExtension,  // ".", "..", "~", "README": no text after a last dot
  InfoFileName  // "Quillbox.txt" in a mail this program never commented: not our info file
};

// Why a walk passes an attachment by for its name. ownInfoFile: the mail carries this
// program's comment, so an attachment named like the info file is the info file itself.
NameSkip SkippedForName(const std::string& name, const std::string& extension, bool ownInfoFile);

// Remembers for the run's summary that the attachment stays in the mail and why.
void NoteSkippedAttachment(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                           const std::string& name, NameSkip reason);

// The summary's lines on the attachments left for their names ("" when there were none),
// starting with a blank line.
std::string SkippedAttachmentsText(AddinContext& ctx);

}  // namespace qb
