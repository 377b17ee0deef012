#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "linux/common/FileStamp.h"

namespace qb::linux_ {

// The MD5 digests of the files this process has just written, computed from the bytes as they
// went to the file, so that the digest of an attachment just filed is not read back from the
// disk. A digest is given only for the very file that was written: the same device and inode
// with the same size, modification and change time; any later write to it, a replacement or a
// removal makes it unknown again. Only the last few files are kept.
class WrittenDigests {
 public:
  // The file at path holds the bytes whose MD5 is md5 (32 hexadecimal digits); an empty md5 or
  // a path that cannot be looked at is not kept.
  void remember(const std::filesystem::path& path, const std::string& md5);
  // The MD5 of the file at path (a link followed), when it is still a file remembered.
  std::optional<std::string> md5Of(const std::filesystem::path& path) const;

 private:
  struct Entry {
    FileStamp stamp;
    std::string md5;
  };
  static constexpr std::size_t kKept = 64;
  std::deque<Entry> entries_;
};

}  // namespace qb::linux_
