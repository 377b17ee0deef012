/*
 * Looks up one mail by entry id in the host's session, has the add-in write its picture view and
 * prints the page's path, opening it through the desktop shell with --open.
 */
#include "PicturesCommand.h"

#include <ostream>

#include "commands/CommandItem.h"
#include "commands/PictureView.h"

namespace qb::app {

int RunPicturesCommand(const CommandLine& line, HostProgram& host, std::ostream& out) {
  if (line.words.size() != 2) {
    throw UsageError("pictures takes the entry id of one mail (see quillbox --help)");
  }
  const std::string& id = line.words[1];
  Ref<ol::OutlookItem> item;
  try {
    // Lookup exceptions are swallowed, so an unknown id and an item that is not a mail give the
    // same usage error.
    item = host.application().Session()->GetItemFromID(id);
  } catch (const std::exception&) {
  }
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
  if (!mail) throw UsageError("no mail has the entry id \"" + id + "\"");

  AddinContext& ctx = host.addin().context();
  SecurityOff security(ctx);
  // Without pictures the add-in has told why (on stderr); there is no page to name.
  const std::string page = WritePictureView(ctx, mail);
  if (page.empty()) return kExitErrors;
  out << page << "\n";
  if (line.has("--open")) ctx.platform.shell.open(page);
  return kExitOk;
}

}  // namespace qb::app
