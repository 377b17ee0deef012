/*
 * Decides whether an attachment may be opened, saves an allowed one into a per-user folder and
 * hands the copy to the shell. The blocking rule combines the built-in list of risky types with
 * the user's Level1Remove exceptions, read from the registry key derived from the host's version.
 * The folder path is read from, or first written to, the same key, so later opens reuse it. open
 * checks the block before anything is written to disk.
 */
#include "linux/maildir/AttachmentOpener.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <system_error>

#include "host/platform/BlockedFileTypes.h"
#include "host/platform/Error.h"

namespace qb::maildir {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string randomName() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, 35);
  std::string name;
  // Eight characters, each drawn from the 36 letters and digits with std::random_device.
  for (int i = 0; i < 8; ++i) name += kChars[pick(device)];
  return name;
}

// Only the last part counts: "report.pdf.exe" is an "exe". A name without a dot has no type.
std::string extensionOf(const std::string& fileName) {
  std::string name = fs::path(fileName).filename().string();
  std::size_t dot = name.rfind('.');
  // Only the final path component is looked at, and what follows its last dot is trimmed and
  // lowercased: "Memo. PDF " gives "pdf".
  return dot == std::string::npos ? "" : lower(trim(name.substr(dot + 1)));
}

}  // namespace

AttachmentOpener::AttachmentOpener(Registry& registry, Shell& shell, std::string version,
                                   fs::path cacheRoot)
    : registry_(registry),
      shell_(shell),
      version_(std::move(version)),
      cacheRoot_(std::move(cacheRoot)) {}

std::string AttachmentOpener::securityKey() const {
  std::string major = version_.substr(0, version_.find('.'));
  return "Software\\Microsoft\\Office\\" + major + ".0\\Outlook\\Security";
}

bool AttachmentOpener::blocked(const std::string& fileName) {
  std::string type = extensionOf(fileName);
  // Trailing dots and blanks are dropped by Windows: "virus.exe." runs as "virus.exe".
  std::string name = fileName;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  type = extensionOf(name);
  if (type.empty() || !IsBlockedFileType(type)) return false;
  auto value = registry_.getValue(RegRoot::CurrentUser, securityKey(), "Level1Remove");
  // Without a Level1Remove text value, every blocked type stays blocked.
  if (!value || value->type != RegType::Text) return true;
  std::string list = value->text;
  std::size_t start = 0;
  // Splits on ';', dropping blanks and one leading dot: "exe; .BAT" allows "exe" and "bat". The
  // last piece ends at the list's end, after which start passes the size and the loop stops.
  while (start <= list.size()) {
    std::size_t end = std::min(list.find(';', start), list.size());
    std::string entry = lower(trim(list.substr(start, end - start)));
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry == type) return false;
    start = end + 1;
  }
  return true;
}

fs::path AttachmentOpener::secureTempFolder() {
  auto value = registry_.getValue(RegRoot::CurrentUser, securityKey(), "OutlookSecureTempFolder");
  std::string folder = value && value->type == RegType::Text ? value->text : "";
  if (folder.empty()) {
    // A new folder is cacheRoot/Content.Outlook/<eight random characters>/, recorded with its
    // trailing slash.
    folder = (cacheRoot_ / "Content.Outlook" / randomName()).string() + "/";
    registry_.setValue(RegRoot::CurrentUser, securityKey(), "OutlookSecureTempFolder",
                       RegValue::fromText(folder));
  }
  std::error_code error;
  // A recorded folder that no longer exists is created again.
  if (!fs::is_directory(folder, error)) {
    fs::create_directories(folder, error);
    if (error) throw PlatformError(ErrPathNotFound, "Path not found: " + folder);
    // Replaces the mode with read, write and search for the owner only (0700).
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  return folder;
}

fs::path AttachmentOpener::open(ol::Attachment& attachment) {
  std::string name = attachment.FileName();
  if (blocked(name)) {
    throw PlatformError(ErrPermissionDenied,
                        "Outlook blocked access to the following potentially unsafe "
                        "attachment: " +
                            name);
  }
  // Only the name: an attachment's file name never leads out of the folder.
  std::string base = fs::path(name).filename().string();
  // A name that reduces to nothing, "." or ".." gets a neutral base instead.
  if (base.empty() || base == "." || base == "..") base = "attachment";
  fs::path folder = secureTempFolder();
  fs::path target = folder / base;
  fs::path stem = fs::path(base).stem(), ext = fs::path(base).extension();
  // With "a.pdf" taken, "a (2).pdf" is tried, then "a (3).pdf", until a name is free.
  for (int n = 2; fs::exists(target); ++n) {
    target = folder / (stem.string() + " (" + std::to_string(n) + ")" + ext.string());
  }
  attachment.SaveAsFile(target.string());
  shell_.open(target.string());
  return target;
}

}  // namespace qb::maildir
