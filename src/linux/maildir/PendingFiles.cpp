/*
 * Keeps a journal per process of files written out of messages, one checksummed line per note or
 * drop, and reads back the journals that ended processes left. note() creates and flocks the
 * journal on first use, then appends a note line and records the note in open_. drop() appends a
 * drop line, or rewrites the journal from open_ when open_ is empty, the journal is stale or it
 * has grown too long. left() scans the root for unlocked journals of this user and replays their
 * lines to find the notes never dropped. asWritten() then checks whether such a file is still the
 * one written.
 */
#include "linux/maildir/PendingFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <random>

#include "host/platform/Error.h"
#include "linux/common/ErrnoNumber.h"
#include "linux/common/WriteAll.h"
#include "linux/maildir/MaildirFileName.h"

namespace qb::maildir {

namespace fs = std::filesystem;

using linux_::Fd;

namespace {

constexpr std::string_view kPrefix = "quillbox-pending-";
// Far more than the notes of the files one process has open at once; a larger file is no journal.
constexpr off_t kLargestJournal = 64 << 20;

// Two 32-bit random values give 16 hex digits; when the name is already taken, the O_EXCL open in
// note() fails and a new name is drawn.
std::string journalName() {
  thread_local std::random_device random;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%08x%08x", random(), random());
  return std::string(kPrefix) + hex;
}

// FNV-1a, 64 bits: enough to tell a damaged line from a whole one.
std::string checksum(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// Names may hold any byte but NUL; the separators of the journal's lines are escaped.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each of these bytes becomes '%' and two upper-case hex digits, so a tab turns into %09 and
    // fields split cleanly on tabs. '%' itself is escaped so that unescaped() can reverse the
    // mapping.
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

bool unescaped(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two characters after it: for "ab%4", i is 2 and i+2 equals the size, so the text
    // is rejected.
    if (i + 2 >= text.size()) return false;
    unsigned value = 0;
    // Both characters must be hex digits; from_chars also accepts lower case here, although
    // escaped() writes upper case.
    auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    if (ec != std::errc() || end != text.data() + i + 3) return false;
    out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

template <class Number>
bool wholeNumber(std::string_view text, Number& value) {
  // An empty field, trailing text, or a value outside the type's range (from_chars reports an
  // error) all count as not a number.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Empty fields are kept, so "a\t\tb" gives three fields; a missing or extra separator therefore
// changes the field count that parse() checks.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

// Accepts exactly 32 hex digits with no lower-case letter, which is the form md5OfOpen() produces
// through upper().
bool isMd5(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::islower(static_cast<unsigned char>(c)))
      return false;
  return true;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string md5OfOpen(int fd) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_MD5);
  char block[65536];
  off_t at = 0;
  bool ok = true;
  for (;;) {
    // pread from an explicit offset neither uses nor moves the descriptor's position; a read error
    // other than EINTR yields "" rather than a digest of part of the file.
    const ssize_t n = ::pread(fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    g_checksum_update(sum, reinterpret_cast<const guchar*>(block), static_cast<gssize>(n));
    at += n;
  }
  std::string md5 = ok ? upper(g_checksum_get_string(sum)) : "";
  g_checksum_free(sum);
  return md5;
}

// Whether `fd` is what the path names now (nobody put another file there meanwhile).
bool named(int fd, const fs::path& path) {
  // lstat is used so that a symbolic link placed at the path does not count as the same file.
  struct stat open {
  }, now{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &now) == 0 && open.st_dev == now.st_dev &&
         open.st_ino == now.st_ino;
}

}  // namespace

PendingFiles::PendingFiles(fs::path root) : root_(std::move(root)) {}

PendingFiles::~PendingFiles() {
  if (!fd_) return;
  // Nobody may take the notes of a process that ended well for a stopped one's.
  if (::unlink(journal_.c_str()) != 0) {
    // When unlink fails, the journal is truncated instead, so that a later left() finds no notes
    // in it.
    [[maybe_unused]] int ignored = ::ftruncate(fd_.get(), 0);
  }
}

std::string PendingFiles::noteLine(std::uint64_t number, const PendingFile& file) {
  std::string line = "N\t" + std::to_string(number) + "\t" + escaped(file.entryId) + "\t" +
                     escaped(file.folder) + "\t" + escaped(file.base) + "\t" +
                     std::to_string(file.device) + "\t" + std::to_string(file.inode) + "\t" +
                     std::to_string(file.size) + "\t" + file.md5 + "\t" +
                     escaped(file.path.string());
  // The checksum covers everything before the final tab, which lets parse() split it off with
  // rfind before reading any field.
  return line + "\t" + checksum(line) + "\n";
}

std::string PendingFiles::dropLine(std::uint64_t number) {
  std::string line = "D\t" + std::to_string(number);
  return line + "\t" + checksum(line) + "\n";
}

PendingFiles::LineKind PendingFiles::parse(const std::string& line, std::uint64_t& number,
                                           PendingFile& file) {
  const std::size_t last = line.rfind('\t');
  if (last == std::string::npos || line.substr(last + 1) != checksum(line.substr(0, last)))
    return LineKind::Bad;
  const std::vector<std::string_view> fields = fieldsOf(std::string_view(line).substr(0, last));
  // A drop line has exactly two fields. A note line has ten: marker, number, entry id, folder,
  // base, device, inode, size, MD5 and path.
  if (fields.size() == 2 && fields[0] == "D")
    return wholeNumber(fields[1], number) ? LineKind::Drop : LineKind::Bad;
  if (fields.size() != 10 || fields[0] != "N") return LineKind::Bad;
  PendingFile f;
  std::string path;
  unsigned long long device = 0, inode = 0;
  long long size = 0;
  if (!wholeNumber(fields[1], number) || !unescaped(fields[2], f.entryId) ||
      !unescaped(fields[3], f.folder) || !unescaped(fields[4], f.base) ||
      !wholeNumber(fields[5], device) || !wholeNumber(fields[6], inode) ||
      !wholeNumber(fields[7], size) || !isMd5(fields[8]) || !unescaped(fields[9], path))
    return LineKind::Bad;
  f.device = static_cast<dev_t>(device);
  f.inode = static_cast<ino_t>(inode);
  f.size = static_cast<off_t>(size);
  f.md5 = std::string(fields[8]);
  f.path = path;
  // Checked after decoding: a negative size (from_chars accepts a minus sign for long long) or a
  // path that is relative or ends in a separator makes the line Bad.
  if (f.entryId.empty() || f.folder.empty() || f.base.empty() || size < 0 ||
      !f.path.is_absolute() || !f.path.has_filename())
    return LineKind::Bad;
  file = std::move(f);
  return LineKind::Note;
}

std::uint64_t PendingFiles::note(const PendingFile& file) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!fd_) {
    // Created, locked, and then made sure that no other process's open took the fresh file for
    // an abandoned one and removed it in between.
    for (int attempt = 0; !fd_; ++attempt) {
      const fs::path journal = root_ / journalName();
      Fd fd(::open(journal.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                   0600));
      if (!fd) {
        // EEXIST means the random name is taken; other names are tried, up to 101 in all, before
        // giving up.
        if (errno == EEXIST && attempt < 100) continue;
        throw linux_::errnoError(errno, "Cannot create " + journal.string());
      }
      while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw linux_::errnoError(errno, "Cannot lock " + journal.string());
      }
      // The path no longer names the locked file, so another process removed or replaced it
      // between the open and the flock; the descriptor is dropped and a new name tried.
      if (!named(fd.get(), journal)) {
        if (attempt < 100) continue;
        throw PlatformError(ErrPathAccess, "Cannot keep " + journal.string());
      }
      journal_ = journal;
      fd_ = std::move(fd);
      lines_ = 0;
    }
  }
  // The number is used up even when the write below fails. In that case open_ never gets the note,
  // and stale_ makes the next write start with a rewrite.
  const std::uint64_t number = next_++;
  // A rewrite removes any partial line left by a failed write, so that it cannot merge with the
  // new line.
  if (stale_) rewrite();
  append(noteLine(number, file));
  open_.emplace(number, file);
  return number;
}

void PendingFiles::append(const std::string& text) {
  try {
    linux_::writeAll(fd_.get(), text, "Cannot write " + journal_.string());
  } catch (...) {
    // What part of the line went in is no line of its own; the next write starts afresh.
    stale_ = true;
    throw;
  }
  ++lines_;
}

void PendingFiles::rewrite() {
  // Emptied first: cut short, the journal loses notes (a second copy at worst), never a drop.
  if (::ftruncate(fd_.get(), 0) != 0) {
    stale_ = true;
    throw linux_::errnoError(errno, "Cannot write " + journal_.string());
  }
  lines_ = 0;
  stale_ = false;
  std::string text;
  for (const auto& [number, file] : open_) text += noteLine(number, file);
  // All open notes go out in one write; on failure append() sets stale_ again and throws.
  if (!text.empty()) append(text);
  // append() counted the whole text as one line, so lines_ is set to the number of notes written.
  lines_ = open_.size();
}

void PendingFiles::drop(std::uint64_t number) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The note leaves open_ before any write, so a failed write below keeps it only in the journal,
  // not in memory.
  if (open_.erase(number) == 0 || !fd_) return;
  try {
    // With 10 open notes, the journal is rewritten once it already holds 52 lines. When no note is
    // left, the rewrite truncates the journal to nothing.
    if (open_.empty() || stale_ || lines_ + 1 > 2 * open_.size() + 32)
      rewrite();
    else
      append(dropLine(number));
  } catch (const PlatformError&) {
    // Kept in the journal: its file goes at the next open only while its message is unchanged
    // and the file holds what was written, so nothing is lost; the next write tries again.
    stale_ = true;
  }
}

void PendingFiles::dropMessage(const std::string& folder, const std::string& idBase) {
  std::vector<std::uint64_t> numbers;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [number, file] : open_)
      if (file.folder == folder && identityBase(file.base) == idBase) numbers.push_back(number);
  }
  // Numbers are collected under the lock and dropped after it is released, since drop() locks the
  // same non-recursive mutex.
  for (std::uint64_t number : numbers) drop(number);
}

std::size_t PendingFiles::open() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return open_.size();
}

std::optional<PendingFile> PendingFiles::find(std::uint64_t number) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto it = open_.find(number);
  if (it == open_.end()) return std::nullopt;
  return it->second;
}

std::string PendingFiles::md5Of(int fd) {
  // Reopening through /proc/self/fd gives a read-only descriptor to the same file, so a descriptor
  // opened write-only can still be hashed.
  Fd readable(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
  return readable ? md5OfOpen(readable.get()) : "";
}

bool PendingFiles::asWritten(const PendingFile& file) {
  // With O_NOFOLLOW, a symbolic link at the path fails the open. O_NONBLOCK keeps the open from
  // blocking on a FIFO, which S_ISREG then rejects.
  Fd fd(::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Device, inode and size are compared first; any difference returns before the file is read for
  // its hash.
  if (info.st_dev != file.device || info.st_ino != file.inode || info.st_size != file.size)
    return false;
  return md5OfOpen(fd.get()) == file.md5;
}

std::vector<PendingFiles::Left> PendingFiles::left(const fs::path& root) {
  std::vector<Left> out;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return out;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // The name must be longer than the prefix, so a file named exactly the prefix is skipped.
    if (name.size() > kPrefix.size() && name.substr(0, kPrefix.size()) == kPrefix)
      names.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    Left journal;
    journal.journal = root / name;
    journal.lock =
        Fd(::open(journal.journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Held by a living process (this one's included): its notes are its own.
    if (!journal.lock || ::flock(journal.lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
    // A name replaced after readdir is passed over, because the lock would not be on the file the
    // name now shows.
    if (!named(journal.lock.get(), journal.journal)) continue;
    // Only a journal of ours is believed: a plain file of this user, of a size a journal has.
    struct stat info {};
    if (::fstat(journal.lock.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || info.st_size > kLargestJournal)
      continue;
    std::string text;
    char block[65536];
    for (;;) {
      const ssize_t n = ::read(journal.lock.get(), block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(block, static_cast<std::size_t>(n));
    }
    std::map<std::uint64_t, PendingFile> notes;
    std::size_t from = 0;
    // A last line without its end was cut short: passed over with the damaged ones.
    for (std::size_t eol = text.find('\n'); eol != std::string::npos;
         from = eol + 1, eol = text.find('\n', from)) {
      std::uint64_t number = 0;
      PendingFile file;
      // Lines are replayed in order: a note sets its number, a later drop erases it, and a later
      // note with the same number (from a rewrite) replaces the earlier one.
      switch (parse(text.substr(from, eol - from), number, file)) {
        case LineKind::Note:
          notes[number] = std::move(file);
          break;
        case LineKind::Drop:
          notes.erase(number);
          break;
        case LineKind::Bad:
          break;
      }
    }
    // The notes come out in ascending number order, as std::map keeps them.
    for (auto& [number, file] : notes) journal.files.push_back(std::move(file));
    // A journal with no notes left is still returned, so that the caller can pass it to remove().
    out.push_back(std::move(journal));
  }
  return out;
}

void PendingFiles::remove(Left& left) {
  // The name is unlinked only while it still names the locked file, so a journal put there since
  // is left alone; resetting the descriptor releases the flock.
  if (left.lock && named(left.lock.get(), left.journal)) ::unlink(left.journal.c_str());
  left.lock.reset();
}

}  // namespace qb::maildir
