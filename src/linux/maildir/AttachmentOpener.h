#pragma once

#include <filesystem>
#include <string>

#include "host/platform/OutlookItems.h"
#include "host/platform/Registry.h"
#include "host/platform/Shell.h"

namespace qb::maildir {

// Opens attachments the way Outlook does: the file types it blocks are refused unless the
// user's "Level1Remove" lists them; the others are copied into the secure temporary folder
// and opened from there. The folder is made (private to the user) and recorded as
// "OutlookSecureTempFolder" under the security key of the host's version the first time an
// attachment is opened; a folder recorded there before (moved by the user) is used as it is.
class AttachmentOpener {
 public:
  // version: the host's version text ("14.0.0.0"); cacheRoot: where a new folder is made.
  AttachmentOpener(Registry& registry, Shell& shell, std::string version,
                   std::filesystem::path cacheRoot);

  // The path of the opened copy. Throws PlatformError for a blocked type.
  std::filesystem::path open(ol::Attachment& attachment);
  bool blocked(const std::string& fileName);
  // "Software\Microsoft\Office\<major>.0\Outlook\Security".
  std::string securityKey() const;
  // The recorded folder, made and recorded when there is none yet; with a trailing separator.
  std::filesystem::path secureTempFolder();

 private:
  Registry& registry_;
  Shell& shell_;
  std::string version_;
  std::filesystem::path cacheRoot_;
};

}  // namespace qb::maildir
