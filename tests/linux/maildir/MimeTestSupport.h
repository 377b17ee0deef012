#pragma once

#include <string>

#include "linux/maildir/MimeMessage.h"
#include "support/TempDir.h"

namespace qb::test {

// The path of a fixture in tests/data/mime.
inline std::string fixture(const std::string& name) {
  return testData("mime/" + name);
}

// The bytes writeTo produces for the message.
inline std::string serialise(const maildir::MimeMessage& message) {
  TempDir dir;
  message.writeTo(dir / "out.eml");
  return readFile(dir / "out.eml");
}

}  // namespace qb::test
