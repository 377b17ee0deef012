#include "linux/desktop/GioShell.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <utility>

#include "linux/common/GLibHandles.h"
#include "linux/common/RenameNoReplace.h"
#include "linux/common/WriteAll.h"
#include "linux/desktop/FileErrors.h"
#include "linux/desktop/FolderMove.h"
#include "linux/desktop/XdgKnownFolders.h"

namespace qb::desktop {

using linux_::GCharPtr;
using linux_::GErrorPtr;
using linux_::GObjectRef;

static GObjectRef<GFile> fileFor(const std::string& path) {
  return GObjectRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
}

// A web or mail address ("https://...", "mailto:...") names no file: it goes to the desktop as
// it is. Anything else is a path, even one with a colon in a file name, and is opened as the
// file's URI. A single letter before the colon is a drive, not a scheme.
static bool isUri(const std::string& target) {
  const std::size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2 || !g_ascii_isalpha(target[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = target[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

void GioShell::open(const std::string& target) {
  GCharPtr uri(isUri(target) ? g_strdup(target.c_str()) : g_file_get_uri(fileFor(target).get()));
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, error.out()))
    throwGioError(error.get(), "Cannot open", target);
}

void GioShell::copyFile(const std::string& from, const std::string& to) {
  auto source = fileFor(from);
  auto target = fileFor(to);
  GErrorPtr error;
  if (!g_file_copy(source.get(), target.get(), G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr,
                   error.out()))
    throwGioError(error.get(), "Cannot copy", from);
}

void GioShell::moveFolderContents(const std::string& from, const std::string& to) {
  FolderMove(from, to).run();
}

namespace {

namespace fs = std::filesystem;

// The user's trash folder in the data folder as the environment names it now; "" when there is
// none. GLib reads the environment once per process and keeps it, so a process whose
// environment changes would trash into a folder that is gone.
fs::path homeTrash() {
  const std::string data = XdgKnownFolders().applicationData();
  if (data.empty() || data[0] != '/') return {};
  return fs::path(data) / "Trash";
}

std::string deletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Moves a file into the home trash as the freedesktop.org trash specification lays it out (the
// file under files/, its origin and time under info/, a number added to a name already taken).
// False when the home trash cannot take it (another volume, no trash folder): GLib then finds
// the volume's own trash.
bool trashAtHome(const std::string& path) {
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0) throwErrno(errno, "Cannot move to the trash", path);
  const fs::path trash = homeTrash();
  if (trash.empty() || S_ISDIR(file.st_mode)) return false;
  std::error_code ec;
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  struct stat files {};
  if (::stat((trash / "files").c_str(), &files) != 0 || files.st_dev != file.st_dev) return false;
  const fs::path source = fs::absolute(path);
  GCharPtr escaped(g_uri_escape_string(source.c_str(), "/", FALSE));
  const std::string info = std::string("[Trash Info]\nPath=") + escaped.get() +
                           "\nDeletionDate=" + deletionDate() + "\n";
  const std::string stem = source.stem().string(), extension = source.extension().string();
  for (int n = 1; n < 10000; ++n) {
    const std::string name =
        n == 1 ? source.filename().string() : stem + "." + std::to_string(n) + extension;
    const fs::path infoFile = trash / "info" / (name + ".trashinfo");
    int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    linux_::RenameOutcome outcome{};
    try {
      linux_::writeAll(fd, info, infoFile.string());
      ::close(fd);
      fd = -1;
      outcome = linux_::tryRenameNoReplace(source, trash / "files" / name);
    } catch (...) {
      if (fd >= 0) ::close(fd);
      ::unlink(infoFile.c_str());
      throw;
    }
    switch (outcome) {
      case linux_::RenameOutcome::Renamed:
        return true;
      case linux_::RenameOutcome::Linked:
        ::unlink(source.c_str());
        return true;
      case linux_::RenameOutcome::SourceGone:
        ::unlink(infoFile.c_str());
        throwErrno(ENOENT, "Cannot move to the trash", path);
      case linux_::RenameOutcome::TargetExists:
        ::unlink(infoFile.c_str());
        continue;
    }
  }
  return false;
}

}  // namespace

void GioShell::moveToTrash(const std::string& path) {
  // Where the file's volume has no trash, this fails rather than deleting for good: the user
  // asked for something that can be undone.
  if (trashAtHome(path)) return;
  auto file = fileFor(path);
  GErrorPtr error;
  if (!g_file_trash(file.get(), nullptr, error.out()))
    throwGioError(error.get(), "Cannot move to the trash", path);
}

void GioShell::deleteFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throwErrno(errno, "Cannot delete", path);
}

bool GioShell::fileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void GioShell::setFileTimes(const std::string& path, int which,
                            std::chrono::system_clock::time_point when) {
  auto since = when.time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  timespec stamp{static_cast<time_t>(seconds.count()),
                 static_cast<long>(std::chrono::nanoseconds(since - seconds).count())};
  timespec omit{0, UTIME_OMIT};
  // Linux keeps a birth time but offers no call to set it, so FileTimeCreation changes nothing.
  timespec times[2] = {(which & FileTimeLastAccess) ? stamp : omit,
                       (which & FileTimeLastWrite) ? stamp : omit};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throwErrno(errno, "Cannot set the time of", path);
}

bool GioShell::setDocumentOrigin(const std::string& path, const DocumentOrigin& origin) {
  const std::pair<const char*, const std::string*> notes[] = {
      {"user.xdg.origin.email.from", &origin.author},
      {"user.dublincore.creator", &origin.author},
      {"user.xdg.origin.email.subject", &origin.subject}};
  for (const auto& [name, value] : notes) {
    if (value->empty()) continue;
    // Never through a link: the note belongs to the file that was written.
    if (::lsetxattr(path.c_str(), name, value->data(), value->size(), 0) == 0) continue;
    // A file system without user attributes (or one that refuses them for this kind of file)
    // simply keeps no notes.
    if (errno == ENOTSUP || errno == EPERM) return false;
    throwErrno(errno, "Cannot note the author of", path);
  }
  return true;
}

std::string GioShell::shortPath(const std::string& path) {
  return path;
}

}  // namespace qb::desktop
