#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

namespace qb::desktop {

// One move of a folder's whole content into another folder (see Shell::moveFolderContents).
// A rename where the two folders share a file system; a copy and delete, entry by entry, where
// they do not; a merge where a sub-folder exists on both sides.
class FolderMove {
 public:
  FolderMove(std::string from, std::string to);
  // Throws PlatformError when something could not be moved; everything else is moved first.
  void run();

 private:
  void moveContents(GFile* from, GFile* to);
  void moveEntry(GFile* source, GFile* target);
  void mergeFolder(GFile* source, GFile* target);
  void noteFailure(GFile* source, long number, const std::string& reason);

  std::string from_;
  std::string to_;
  std::vector<std::string> leftBehind_;
  long firstNumber_ = 0;
};

}  // namespace qb::desktop
