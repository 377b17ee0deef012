#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "linux/common/Fd.h"

// Files written out of a stored message whose change is not finished yet: an attachment filed
// before the mail is written back without it, a mail saved as a file before it leaves its folder.
// A process stopped between the two leaves the file and the message that still holds its
// content; run again, it would write the file a second time under a numbered name and the first
// one would stay, linked by nothing. So each such file is noted in a journal before it is put in
// place, and its note goes when the message's change is done or the message is let go unchanged
// (a copy the user wanted stays). The next open of the store resolves the notes of processes that
// are gone: a file whose message is unchanged and which is still the file written, with the
// content written, is removed, as that content is still in the message; any other stays. The
// content is compared, not the file's times: the add-in itself gives a saved mail the mail's date
// and notes on its origin after writing it.
//
// Each process keeps its notes in a journal of its own in the store's root
// ("quillbox-pending-<random>"), locked (flock) for as long as the process lives, so that another
// process opening the store meanwhile leaves them alone; the lock goes with the process however it
// ends. A note is one line appended (not synced: a note lost with a power failure leaves a second
// copy at worst, never a lost file); every line carries a checksum, and a line that fails it, or
// was cut short, is passed over, so that nothing is removed on a doubtful note. When the last
// open note is dropped the journal is emptied, and when dropped notes outnumber the open ones it
// is written afresh, so that a watcher running for days keeps it small.
namespace qb::maildir {

// One file written out of a message.
struct PendingFile {
  std::string entryId;  // the message's EntryID
  std::string folder;   // its folder, and its file's base, when the file was written
  std::string base;
  std::filesystem::path path;  // the file written, absolute
  // What was written, taken before the file was put in place: the file (device and inode), its
  // size and the MD5 of its content (32 upper-case hexadecimal digits).
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::string md5;
};

// The notes of this process in one store.
class PendingFiles {
 public:
  explicit PendingFiles(std::filesystem::path root);
  // The process ends normally: every note goes with its journal.
  ~PendingFiles();
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;

  // Notes the file; returns the note's number. Throws PlatformError when the journal cannot be
  // written (the caller then does not put the file in place).
  std::uint64_t note(const PendingFile& file);
  // The note is no longer needed. A journal that cannot be written keeps the note: the file it
  // names is then removed by the next open only if its message is still unchanged.
  void drop(std::uint64_t number);
  // The message (by folder and identity base) was written back, moved or removed: its files stay.
  void dropMessage(const std::string& folder, const std::string& identityBase);
  std::size_t open() const;
  // The note, while it is open.
  std::optional<PendingFile> find(std::uint64_t number) const;

  // Whether the file at the note's path is still the file written, holding what was written.
  static bool asWritten(const PendingFile& file);
  // The MD5 of what the descriptor's file holds from its start ("" when it cannot be read); the
  // descriptor may be open for writing only.
  static std::string md5Of(int fd);

  // A journal a process that is gone left, locked by the caller while it is resolved.
  struct Left {
    std::filesystem::path journal;
    linux_::Fd lock;
    std::vector<PendingFile> files;  // the notes that were not dropped
  };
  // The journals in `root` that no living process holds. The caller holds the store's lock.
  static std::vector<Left> left(const std::filesystem::path& root);
  // The journal is resolved: it goes.
  static void remove(Left& left);

  // One line of the journal, and its reading: false for a damaged or foreign line.
  static std::string noteLine(std::uint64_t number, const PendingFile& file);
  static std::string dropLine(std::uint64_t number);
  enum class LineKind { Note, Drop, Bad };
  static LineKind parse(const std::string& line, std::uint64_t& number, PendingFile& file);

 private:
  void append(const std::string& text);
  void rewrite();

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::filesystem::path journal_;  // empty until the first note
  linux_::Fd fd_;                  // open and locked while the journal exists
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, PendingFile> open_;
  std::size_t lines_ = 0;  // lines in the journal
  bool stale_ = false;     // a drop could not be written: the journal is written afresh next
};

}  // namespace qb::maildir
