#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace qb::linux_ {

// What tells one content of a file from another under the same path: the device and inode
// (a replacement gets another, or soon the one freed), the size, and the modification and change
// times. A program may put the mtime back after a change; nobody can put back the change time.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileStamp of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  // nullopt when the path leads to nothing or to no regular file.
  static std::optional<FileStamp> ofRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return of(info);
  }

  bool operator==(const FileStamp& other) const {
    auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
  }
};

}  // namespace qb::linux_
