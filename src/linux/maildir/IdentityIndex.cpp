/*
 * Keeps the id-to-place index as an append-only tab-separated journal on disk and as two in-memory
 * hash tables of line positions. load replays the journal and notes each line's offset in the
 * journal, which stays open. A torn final line is instead copied into a private unlinked file, and
 * record appends to the journal and keeps its own copy in that private file. Lookups hash the key,
 * read candidate lines back from the file a position points into, and compare the full text. apply
 * lets the last line per id and per place win, and compact rewrites the journal from the current
 * positions.
 */
#include "linux/maildir/IdentityIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>
#include <string_view>
#include <vector>

#include "host/platform/Error.h"
#include "linux/common/DurableFile.h"
#include "linux/common/ErrnoNumber.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

// Set for positions in the lines file and clear for positions in the journal as loaded; read masks
// it off to get the byte offset.
constexpr IdentityIndex::LineAt kInLines = IdentityIndex::LineAt(1) << 62;

std::uint64_t idHash(const std::string& entryId) {
  return std::hash<std::string_view>{}(entryId);
}

// Folder and base are joined by a tab, the same separator the journal lines use.
std::uint64_t placeHash(const std::string& folder, const std::string& base) {
  return std::hash<std::string>{}(folder + '\t' + base);
}

// A file of this process alone, for lines it looks up again: beside the journal, else in the
// temporary folder; gone with the process.
int openLinesFile(const fs::path& beside) {
  // O_TMPFILE gives a nameless file directly. Where the file system refuses it, a named file is
  // created and unlinked at once, so neither way leaves a file behind. The journal's folder is
  // tried before the temporary folder.
  for (const fs::path& dir : {beside, fs::temp_directory_path()}) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = (dir / "quillbox-ids-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::unlink(name.c_str());
      return fd;
    }
  }
  // Reached only when both folders failed; errno is that of the last attempt.
  throw linux_::errnoError(errno, "Cannot create a temporary file in " + beside.string());
}

}  // namespace

IdentityIndex::IdentityIndex(fs::path file) : file_(std::move(file)) {}

IdentityIndex::~IdentityIndex() {
  if (journal_ >= 0) ::close(journal_);
  if (lines_ >= 0) ::close(lines_);
}

namespace {

// Splits on tabs: "a\t\tb" gives a, "", b, while a trailing tab adds no empty field and an empty
// line gives none, so callers check the count.
std::vector<std::string> fieldsOf(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string_view::npos; from = tab + 1)
    fields.emplace_back(line.substr(from, tab - from));
  if (from < line.size()) fields.emplace_back(line.substr(from));
  return fields;
}

}  // namespace

void IdentityIndex::load() {
  byId_.clear();
  byLocation_.clear();
  pending_.clear();
  // The journal counts as ended until a last line without its newline is met.
  ended_ = true;
  if (journal_ >= 0) ::close(journal_);
  // Lines kept by an earlier load are dropped along with the maps that pointed at them.
  if (lines_ >= 0 && ::ftruncate(lines_, 0) == 0) linesEnd_ = 0;
  // The descriptor stays open after loading: positions taken below are offsets into this very
  // file, even after a compaction replaces the path.
  journal_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (journal_ < 0) return;
  std::string buffer;
  std::uint64_t bufferAt = 0;  // the journal offset of buffer[0]
  char chunk[1 << 16];
  for (;;) {
    // Each read continues where the retained buffer ends. A zero read, or an error other than
    // EINTR, counts as the end.
    ssize_t got = ::pread(journal_, chunk, sizeof chunk, bufferAt + buffer.size());
    if (got < 0 && errno == EINTR) continue;
    const bool end = got <= 0;
    if (!end) buffer.append(chunk, static_cast<std::size_t>(got));
    std::size_t from = 0;
    // At the end the loop also runs with no newline left, to take a final unterminated line.
    for (std::size_t nl; (nl = buffer.find('\n', from)) != std::string::npos || end;
         from = nl + 1) {
      if (nl == std::string::npos) {
        nl = buffer.size();  // a last line without its newline
        if (nl > from) ended_ = false;
      }
      if (nl > from) {
        std::vector<std::string> fields =
            fieldsOf(std::string_view(buffer).substr(from, nl - from));
        // A torn last line from a crash has fewer fields; it announced nothing that happened.
        // One that has them all is read back from a copy: the next line appended would
        // continue it in the journal.
        if (fields.size() >= 3 && !fields[0].empty()) {
          // For example, a journal ending in "AB\tINBOX\tx" with no newline has that line copied
          // to the lines file as "AB\tINBOX\tx\n" and found there; a complete line is found at
          // bufferAt + from in the journal.
          const bool torn = nl == buffer.size();
          apply(fields[0], {fields[1], fields[2], fields.size() > 3 ? fields[3] : ""},
                torn ? keep(buffer.substr(from, nl - from) + "\n") : bufferAt + from);
        }
      }
      if (nl >= buffer.size()) {
        from = buffer.size();
        break;
      }
    }
    if (end) break;
    // Whole lines leave the buffer; an incomplete tail stays and is completed by the next read at
    // bufferAt + buffer.size().
    buffer.erase(0, from);
    bufferAt += from;
  }
}

IdentityIndex::Line IdentityIndex::read(LineAt at) const {
  const int fd = (at & kInLines) ? lines_ : journal_;
  const std::uint64_t offset = at & ~kInLines;
  std::string text;
  char chunk[512];
  // Small chunks are read until the first newline, so only this line is taken; at end of file the
  // text read so far is the line.
  for (;;) {
    ssize_t got = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(offset + text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (std::size_t nl = text.find('\n'); nl != std::string::npos) {
      text.resize(nl);
      break;
    }
  }
  std::vector<std::string> fields = fieldsOf(text);
  // Missing fields become empty strings, so a line without a fourth field gives an empty
  // replacedBase.
  fields.resize(std::max<std::size_t>(fields.size(), 4));
  return {fields[0], {fields[1], fields[2], fields[3]}};
}

IdentityIndex::LineAt IdentityIndex::keep(const std::string& line) {
  // Opened on first use.
  if (lines_ < 0) lines_ = openLinesFile(file_.parent_path());
  const std::string what = "Cannot write a temporary file for " + file_.string();
  std::size_t done = 0;
  // pwrite may write less than asked; the loop resumes after the part already written.
  while (done < line.size()) {
    ssize_t put = ::pwrite(lines_, line.data() + done, line.size() - done,
                           static_cast<off_t>(linesEnd_ + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw linux_::errnoError(errno, what);
    done += static_cast<std::size_t>(put);
  }
  const LineAt at = linesEnd_ | kInLines;
  linesEnd_ += line.size();
  return at;
}

std::optional<IdentityIndex::Found> IdentityIndex::lineOf(const std::string& entryId) const {
  std::optional<Found> found;
  // Candidates share the id's hash; each one is read back and only an exact id is accepted, so a
  // colliding entry is passed over.
  byId_.find(idHash(entryId), [&](LineAt at) {
    Line line = read(at);
    if (line.id != entryId) return false;
    found = Found{at, std::move(line)};
    return true;
  });
  return found;
}

std::optional<IdentityIndex::Found> IdentityIndex::lineAt(const std::string& folder,
                                                          const std::string& base) const {
  std::optional<Found> found;
  // As in lineOf, but both folder and base must match.
  byLocation_.find(placeHash(folder, base), [&](LineAt at) {
    Line line = read(at);
    if (line.entry.folder != folder || line.entry.base != base) return false;
    found = Found{at, std::move(line)};
    return true;
  });
  return found;
}

std::optional<IdentityEntry> IdentityIndex::find(const std::string& entryId) const {
  // A pending entry is answered from memory, because only there does it carry replacedBase.
  if (auto it = pending_.find(entryId); it != pending_.end()) return it->second;
  std::optional<Found> found = lineOf(entryId);
  if (!found) return std::nullopt;
  IdentityEntry entry = std::move(found->line.entry);
  entry.replacedBase.clear();  // settled: the line still names it until the next compaction
  return entry;
}

std::optional<std::string> IdentityIndex::idOf(const std::string& folder,
                                               const std::string& base) const {
  std::optional<Found> found = lineAt(folder, base);
  if (!found) return std::nullopt;
  return std::move(found->line.id);
}

void IdentityIndex::apply(const std::string& entryId, const IdentityEntry& entry, LineAt at) {
  // The id's earlier line leaves both tables. Its place is removed only where that same line still
  // holds it, since another id may have taken it since.
  if (std::optional<Found> was = lineOf(entryId)) {
    // Its earlier place, while it still holds it.
    byLocation_.erase(placeHash(was->line.entry.folder, was->line.entry.base),
                      [&](LineAt other) { return other == was->at; });
    byId_.erase(idHash(entryId), [&](LineAt other) { return other == was->at; });
  }
  // The last id recorded for a place holds it.
  if (std::optional<Found> taken = lineAt(entry.folder, entry.base))
    byLocation_.erase(placeHash(entry.folder, entry.base),
                      [&](LineAt other) { return other == taken->at; });
  byId_.insert(idHash(entryId), at);
  byLocation_.insert(placeHash(entry.folder, entry.base), at);
  // An entry without replacedBase settles any pending rewrite of the id; one with it replaces the
  // pending copy.
  if (entry.replacedBase.empty())
    pending_.erase(entryId);
  else
    pending_[entryId] = entry;
}

void IdentityIndex::settle(const std::string& entryId) {
  pending_.erase(entryId);
}

void IdentityIndex::record(const std::string& entryId, const IdentityEntry& entry, bool sync) {
  // A journal without a final newline gets one first, so the new line starts on its own: with
  // ended_ false, id AB in INBOX as x is written as "\nAB\tINBOX\tx\n".
  const bool ended = ended_;
  std::string line = ended ? "" : "\n";
  line += entryId + "\t" + entry.folder + "\t" + entry.base;
  if (!entry.replacedBase.empty()) line += "\t" + entry.replacedBase;
  line += "\n";
  try {
    if (sync)
      linux_::appendDurably(file_, line);
    else
      linux_::appendUnsynced(file_, line);
  } catch (...) {
    ended_ = false;  // part of the line may be there
    throw;
  }
  ended_ = true;
  // Reached only after the append succeeded. The maps point at a copy in the lines file, without
  // the leading newline, because appends go to the path while journal_ is the file as loaded.
  apply(entryId, entry, keep(ended ? line : line.substr(1)));
}

void IdentityIndex::forget(const std::string& folder, const std::string& base) {
  std::optional<Found> found = lineAt(folder, base);
  if (!found) return;
  const std::string entryId = found->line.id;
  byLocation_.erase(placeHash(folder, base), [&](LineAt other) { return other == found->at; });
  // The id table is cleared by the position found under the id itself.
  if (std::optional<Found> current = lineOf(entryId))
    byId_.erase(idHash(entryId), [&](LineAt other) { return other == current->at; });
  pending_.erase(entryId);
}

void IdentityIndex::compact() {
  // An entry whose place another id took since is written first, so that the one holding the
  // place is the last line for it, as it is here.
  std::string passed, holding;
  // Each id's current line is written once, without replacedBase, so every pending marker is
  // dropped; pending_ is cleared below to match.
  byId_.forEach([&](LineAt at) {
    const Line line = read(at);
    const std::optional<Found> holder = lineAt(line.entry.folder, line.entry.base);
    const bool holds = holder && holder->at == at;
    (holds ? holding : passed) +=
        line.id + "\t" + line.entry.folder + "\t" + line.entry.base + "\n";
  });
  // Positions in memory stay as they are: they point into the open journal as loaded and into the
  // lines file, and neither changes when the path is replaced.
  linux_::replaceAtomically(file_, passed + holding);
  pending_.clear();
  ended_ = true;
}

std::string hexEncode(const std::string& bytes) {
  const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Uppercase digits, high nibble first: the byte 0x4A becomes "4A".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hexDecode(const std::string& hex) {
  // An odd length or any non-hex character gives "". Both cases of digit are accepted, so "4a" and
  // "4A" both give the byte 0x4A.
  if (hex.size() % 2) return "";
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = std::isxdigit(static_cast<unsigned char>(hex[i]))
                 ? std::stoi(hex.substr(i, 1), nullptr, 16)
                 : -1;
    int lo = std::isxdigit(static_cast<unsigned char>(hex[i + 1]))
                 ? std::stoi(hex.substr(i + 1, 1), nullptr, 16)
                 : -1;
    if (hi < 0 || lo < 0) return "";
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

}  // namespace qb::maildir
