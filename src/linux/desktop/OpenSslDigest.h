#pragma once

#include "host/platform/FileDigest.h"
#include "linux/common/WrittenDigests.h"

namespace qb::desktop {

// File digests with OpenSSL's EVP interface. The digest of a file the process has just written
// and still holds unchanged is taken from `written` (when given) instead of being read back.
class OpenSslDigest : public FileDigest {
 public:
  explicit OpenSslDigest(const linux_::WrittenDigests* written = nullptr) : written_(written) {}
  std::string md5OfFile(const std::string& path) override;

 private:
  const linux_::WrittenDigests* written_;
};

}  // namespace qb::desktop
