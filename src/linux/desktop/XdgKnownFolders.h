#pragma once

#include <string>

#include "host/platform/KnownFolders.h"

namespace qb::desktop {

// The well-known folders after the XDG base and user directory rules. Read from the environment
// and user-dirs.dirs at every call, so a changed setting shows without a restart.
class XdgKnownFolders : public KnownFolders {
 public:
  std::string documents() override;
  std::string applicationData() override;
  std::string commonApplicationData() override;
};

// The value of `key` in a user-dirs.dirs text ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\""), with
// $HOME expanded; "" when the key is not there.
std::string userDirFromFile(const std::string& text, const std::string& key,
                            const std::string& home);

}  // namespace qb::desktop
