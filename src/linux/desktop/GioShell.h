#pragma once

#include "host/platform/Shell.h"

namespace qb::desktop {

// The shell over GIO and plain POSIX calls. No path ever reaches a command line: applications
// are started by GIO from their desktop entries with the file's URI as an argument.
class GioShell : public Shell {
 public:
  // Opens a file or folder with its default application, or a URL ("https:", "mailto:") with
  // the desktop's handler for its scheme.
  void open(const std::string& target) override;
  void copyFile(const std::string& from, const std::string& to) override;
  void moveFolderContents(const std::string& from, const std::string& to) override;
  void moveToTrash(const std::string& path) override;
  void deleteFile(const std::string& path) override;
  bool fileExists(const std::string& path) override;
  void setFileTimes(const std::string& path, int which,
                    std::chrono::system_clock::time_point when) override;
  // As the freedesktop.org common extended attributes: "user.xdg.origin.email.from",
  // "user.xdg.origin.email.subject" and "user.dublincore.creator".
  bool setDocumentOrigin(const std::string& path, const DocumentOrigin& origin) override;
  std::string shortPath(const std::string& path) override;
};

}  // namespace qb::desktop
