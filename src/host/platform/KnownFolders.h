#pragma once

#include <string>

namespace qb {

// The user's and the machine's well-known folders. Paths come without a trailing separator;
// "" when a folder cannot be determined.
class KnownFolders {
 public:
  virtual ~KnownFolders() = default;

  // The user's documents folder.
  virtual std::string documents() = 0;
  // Where the user's applications keep their own data.
  virtual std::string applicationData() = 0;
  // The data folder that the installed programs of every user share (read-only for users).
  virtual std::string commonApplicationData() = 0;
};

}  // namespace qb
