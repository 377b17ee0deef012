#pragma once

#include "host/platform/FileDigest.h"

namespace qb::desktop {

// File digests with OpenSSL's EVP interface.
class OpenSslDigest : public FileDigest {
 public:
  std::string md5OfFile(const std::string& path) override;
};

}  // namespace qb::desktop
