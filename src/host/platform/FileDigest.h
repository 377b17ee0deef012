#pragma once

#include <string>

namespace qb {

// Digests of file contents, used to tell whether two files hold the same bytes.
class FileDigest {
 public:
  virtual ~FileDigest() = default;

  // The MD5 digest of the file's bytes as 32 upper-case hexadecimal digits; "" when no file of
  // that name exists or it cannot be read to its end.
  virtual std::string md5OfFile(const std::string& path) = 0;
};

}  // namespace qb
