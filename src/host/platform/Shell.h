#pragma once

#include <chrono>
#include <string>

namespace qb {

// Which of a file's times setFileTimes changes; the values are the bits the add-in passes.
enum FileTimeBits : int {
  FileTimeCreation = 1,
  FileTimeLastAccess = 2,
  FileTimeLastWrite = 4,
};

// The shell's file services: opening with the desktop's default application, the recycle bin,
// and plain file operations. Paths are the platform's own. Failures throw PlatformError with
// the number the host uses for them (53 not found, 58 already exists, 70 permission denied,
// 75 any other access error) and a description that names the path.
// Who wrote a saved document and what it was, as file managers and search tools read it.
struct DocumentOrigin {
  std::string author;   // "Name <address>", or the name alone
  std::string subject;  // the mail's subject
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Opens a file with the application the desktop registers for its type, or a folder in the
  // file manager. Returns once the application is started.
  virtual void open(const std::string& path) = 0;

  // Copies one file without asking; an existing target is replaced.
  virtual void copyFile(const std::string& from, const std::string& to) = 0;

  // Moves everything inside folder `from` (files and sub-folders) into folder `to`, creating
  // `to` and its parents as needed. Sub-folders that exist on both sides are merged. A file
  // whose name is taken in the target is never overwritten: it stays where it is, everything
  // else is moved, and the call then throws naming the files left behind.
  virtual void moveFolderContents(const std::string& from, const std::string& to) = 0;

  // Moves a file or folder into the desktop's trash, from where the user can restore it.
  virtual void moveToTrash(const std::string& path) = 0;

  // Deletes a file for good.
  virtual void deleteFile(const std::string& path) = 0;

  // True when a file (not a folder) of that name exists.
  virtual bool fileExists(const std::string& path) = 0;

  // Sets the times selected by `which` (FileTimeBits) to `when`. A time the file system cannot
  // record (the creation time on most Linux file systems) is left as it is.
  virtual void setFileTimes(const std::string& path, int which,
                            std::chrono::system_clock::time_point when) = 0;

  // Records the document's author and origin with the file, where its file system keeps such
  // notes; false, and nothing changed, where it keeps none (that is no error).
  virtual bool setDocumentOrigin(const std::string& /*path*/, const DocumentOrigin& /*origin*/) {
    return false;
  }

  // The form of the path that 8-bit interfaces can open; the path itself where every path is
  // already such a form.
  virtual std::string shortPath(const std::string& path) = 0;
};

}  // namespace qb
