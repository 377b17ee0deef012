/*
 * Builds a RelinkJob from --from, --to and the folder to walk, runs the add-in's relink with a
 * progress hook writing to err, then prints the outcome and maps it to an exit status. A refusal
 * returns before anything else; otherwise the default rule's save folder follows the files when it
 * named the old folder. A cancel wins over failures in the exit status.
 */
#include "RelinkCommand.h"

#include <ostream>

#include "maintenance/Relink.h"
#include "maintenance/RelinkPath.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"

namespace qb::app {
namespace {

Ref<ol::Folder> folderOf(const CommandLine& line, HostProgram& host) {
  auto session = host.application().Session();
  if (!line.has("--folder")) {
    // Without --folder the walk starts at the inbox's parent, or at the inbox when it has none.
    Ref<ol::Folder> inbox = session->GetDefaultFolder(ol::olFolderInbox);
    Ref<ol::Folder> top = inbox->Parent();
    return top ? top : inbox;
  }
  const std::string path = line.option("--folder");
  // The path is resolved through an RDO session sharing the host session's MAPI object, then
  // turned back into a host folder by entry and store id; a failed or empty lookup becomes a usage
  // error.
  Ref<safe::RDOSession> rdo = host.components().CreateRDOSession();
  rdo->SetMAPIOBJECT(session->MAPIOBJECT());
  try {
    Ref<safe::RDOFolder> folder = rdo->GetFolderFromPath(path);
    if (folder) return session->GetFolderFromID(folder->EntryID(), folder->StoreID());
  } catch (const std::exception&) {
  }
  throw UsageError("no folder has the path \"" + path + "\"");
}

// The default rule keeps filing into the old folder unless it follows the files.
void followWithRule(AddinContext& ctx, const RelinkJob& job) {
  const std::string section = settings::RuleSection(settings::DefaultEntryName(ctx.state.language),
                                                    settings::DefaultRuleName(ctx.state.language));
  const std::string current = ctx.settings.get(section, "ReceiveSwapOutTextBoxSaveFolder");
  // Both sides get a trailing separator, so a setting with or without one matches; an empty
  // setting is left alone.
  if (!current.empty() && WithTrailingSeparator(current) == WithTrailingSeparator(job.oldFolder))
    ctx.settings.set(section, "ReceiveSwapOutTextBoxSaveFolder", job.newFolder);
}

}  // namespace

int RunRelinkCommand(const CommandLine& line, HostProgram& host, std::ostream& out,
                     std::ostream& err) {
  if (!line.has("--from") || !line.has("--to"))
    throw UsageError("usage: quillbox relink --from DIR --to DIR [--folder PATH [--subfolders]]");
  if (line.has("--subfolders") && !line.has("--folder"))
    throw UsageError("--subfolders goes with --folder");
  AddinContext& ctx = host.addin().context();
  RelinkJob job;
  job.oldFolder = line.option("--from");
  job.newFolder = line.option("--to");
  job.moveFiles = true;
  job.folder = folderOf(line, host);
  // Without --folder the whole tree under the start folder is walked.
  job.subFolders = line.has("--folder") ? line.has("--subfolders") : true;
  RelinkHooks hooks;
  hooks.progress = [&err](long position, long total) {
    // A line every 100 mails and at the last one, flushed at once.
    if (position % 100 == 0 || position == total)
      err << "relink: " << position << "/" << total << " mails\n" << std::flush;
  };
  const RelinkOutcome outcome = RunRelink(ctx, job, hooks);
  if (!outcome.refusal.empty()) {
    err << "quillbox: relink refused: " << outcome.refusal << "\n";
    return kExitUsage;
  }
  if (outcome.resumed) err << "relink: finished an interrupted relink\n";
  followWithRule(ctx, job);
  out << ctx.text("Bearbeitete E-Mails: ", "Processed e-mails: ") << outcome.changed
      << ctx.text(" von ", " of ") << outcome.total << "\n";
  for (const std::string& mail : outcome.failed)
    out << "not relinked, keeps its old links: " << mail << "\n";
  if (!outcome.moveError.empty())
    out << "files left behind in " << job.oldFolder << ": " << outcome.moveError << "\n";
  if (outcome.cancelled) return kExitCancelled;
  return outcome.failed.empty() && outcome.moveError.empty() ? kExitOk : kExitErrors;
}

}  // namespace qb::app
