#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qb::test {

// A small tmpfs mounted at a folder for one test, unmounted however the test ends. Mounting
// needs root; without it (or where the system refuses) mounted() is false and the test skips.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::filesystem::path& at, const std::string& size = "256k") : at_(at) {
    std::filesystem::create_directories(at);
    if (::geteuid() == 0)
      mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }

  // Fills the file system to the last byte with a file named "filler".
  void fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

}  // namespace qb::test
