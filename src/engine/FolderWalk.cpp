/*
 * Counts and lists the mails a processing run walks through, asking the host's object model for
 * each folder's items and narrowing them to mails with attachments unless the Shift setting or
 * mail saving is on. GetMailItems adds a folder's own count to GetSubFolderItems, which recurses
 * into every mail sub-folder that IsMailFolder accepts and IsSkipFolder does not, so a left-out
 * folder hides its whole subtree. GetCandidateItems applies the same filter to the sorted view a
 * run iterates.
 */
#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/FolderTests.h"
#include "engine/FolderWalk.h"
#include "engine/Utf8Text.h"

namespace qb {

namespace {

std::string defaultFolderName(AddinContext& ctx, int folderType) {
  return ctx.application->Session()->GetDefaultFolder(folderType)->Name();
}

// The item filter by the host's interface language; a language that cannot be read counts as
// German, as the filter's German name is the safer guess on the hosts the add-in came from.
std::string attachmentFilter(AddinContext& ctx) {
  // Only an exception while reading the language reaches the German filter name; any readable ID
  // other than the one compared gives the English one.
  try {
    if (ctx.application->LanguageSettings()->LanguageID(ol::msoLanguageIDUI) != 1031) {
      return "[Attachment] > 0";
    }
  } catch (const std::exception&) {
  }
  return "[Anlage] > 0";
}

}  // namespace

bool IsMailFolder(const Ref<ol::Folder>& folder) {
  return AsciiLower(folder->DefaultMessageClass()).find("ipm.note") != std::string::npos;
}

bool IsSkipFolder(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  try {
    const std::string name = folder->Name();
    // Deleted and Sent Items are compared by their first 7 and 5 characters, so numbered copies
    // count too; Outbox, Drafts and Junk need the exact name. The default folders are looked up
    // afresh on each call.
    return SameFirstCharacters(name, defaultFolderName(ctx, ol::olFolderDeletedItems), 7) ||
           SameFirstCharacters(name, defaultFolderName(ctx, ol::olFolderSentMail), 5) ||
           name == defaultFolderName(ctx, ol::olFolderOutbox) ||
           name == defaultFolderName(ctx, ol::olFolderDrafts) ||
           name == defaultFolderName(ctx, ol::olFolderJunk);
  } catch (const std::exception&) {
    return false;
  }
}

Ref<ol::Items> GetCandidateItems(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  Ref<ol::Items> items = folder->Items();
  items->Sort("[ReceivedTime]");
  if (ctx.settings.getBool("General", "SHIFT") || ctx.state.saveEmails) return items;
  return items->Restrict(attachmentFilter(ctx));
}

long GetFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  Ref<ol::Items> items = folder->Items();
  if (!ctx.settings.getBool("General", "SHIFT") && !ctx.state.saveEmails) {
    items = items->Restrict(attachmentFilter(ctx));
  }
  return items->Count();
}

long GetSubFolderItems(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  long total = 0;
  Ref<ol::Folders> subFolders = folder->Folders();
  // The host's collections count from 1, so the loop runs from 1 to Count inclusive.
  for (long i = 1; i <= subFolders->Count(); ++i) {
    Ref<ol::Folder> sub = subFolders->Item(i);
    if (!IsMailFolder(sub) || IsSkipFolder(ctx, sub)) continue;
    total += GetFolderItems(ctx, sub) + GetSubFolderItems(ctx, sub);
  }
  return total;
}

long GetMailItems(AddinContext& ctx, const Ref<ol::Folder>& folder, bool withSubFolders) {
  long total = GetFolderItems(ctx, folder);
  if (withSubFolders) total += GetSubFolderItems(ctx, folder);
  return total;
}

}  // namespace qb
