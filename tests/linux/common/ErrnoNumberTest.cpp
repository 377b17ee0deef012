/*
 * Checks how errno values map onto the host's error numbers, and that only the error text for a
 * full disk announces itself as one; errorNumberOf and errorTextOf are called directly with raw
 * errno values.
 */
#include "linux/common/ErrnoNumber.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace qb::linux_ {
namespace {

// Several errno values share one number: quota and space exhaustion both count as a full disk, and
// the last rows show EIO, EISDIR, ENAMETOOLONG, EBUSY and even 0 all ending up at ErrPathAccess.
TEST(ErrnoNumber, EachErrnoGivesTheHostsNumber) {
  struct Case {
    int errnoValue;
    ErrorNumber number;
  };
  const Case cases[] = {
      {ENOSPC, ErrDiskFull},         {EDQUOT, ErrDiskFull},        {EROFS, ErrPermissionDenied},
      {EACCES, ErrPermissionDenied}, {EPERM, ErrPermissionDenied}, {ENOENT, ErrFileNotFound},
      {ENOTDIR, ErrPathNotFound},    {EEXIST, ErrFileExists},      {ENOTEMPTY, ErrFileExists},
      {EIO, ErrPathAccess},          {EISDIR, ErrPathAccess},      {ENAMETOOLONG, ErrPathAccess},
      {EBUSY, ErrPathAccess},        {0, ErrPathAccess},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorNumberOf(c.errnoValue), c.number) << "errno " << c.errnoValue;
  }
}

TEST(ErrnoNumber, AFullDiskSaysSoInItsText) {
  for (int full : {ENOSPC, EDQUOT}) {
    // rfind with a start position of 0 can only match at index 0, so a result of 0 means the text
    // begins with "Disk full".
    EXPECT_EQ(errorTextOf(full).rfind("Disk full", 0), 0u) << errorTextOf(full);
  }
  EXPECT_EQ(errorTextOf(EACCES).find("Disk full"), std::string::npos);
}

}  // namespace
}  // namespace qb::linux_
