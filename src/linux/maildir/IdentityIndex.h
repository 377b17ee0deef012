#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/maildir/HashSlots.h"

// Where each message whose file name no longer tells its identity lives now. A message that was
// never rewritten or moved is found by its EntryID alone (the EntryID is its original base name,
// hex-encoded); once it was saved under a new name or moved, this index says where it went.
//
// The index is an append-only journal beside the store ("quillbox-ids", one line per change:
// entry id, folder, base, and for a rewrite in progress the base it replaces). Every line is
// written and synced before the file-system step it announces, so after a crash the journal
// knows both names and the next open can resolve a duplicate or fall back to the old file.
//
// Memory holds no names: a store may have an entry for every one of its messages. It keeps, per
// entry, a hash of its id and one of its place with where its line lies (in the journal as it
// was loaded, or in a file of this process for the lines recorded since), and reads the line
// to answer; only the rewrites not yet settled are kept whole.
namespace qb::maildir {

struct IdentityEntry {
  std::string folder;        // Maildir++ name
  std::string base;          // current base name
  std::string replacedBase;  // while a rewrite is pending: the base of the original
};

class IdentityIndex {
 public:
  explicit IdentityIndex(std::filesystem::path file);
  ~IdentityIndex();
  IdentityIndex(const IdentityIndex&) = delete;
  IdentityIndex& operator=(const IdentityIndex&) = delete;

  // Loads the journal (last line per id wins). Missing file: empty index.
  void load();
  std::optional<IdentityEntry> find(const std::string& entryId) const;
  // The id recorded for a file, or nullopt when the index names none.
  std::optional<std::string> idOf(const std::string& folder, const std::string& base) const;
  // Appends the line, syncs it (unless the caller makes it last with a sync of its file system
  // before the step it announces) and updates the maps.
  void record(const std::string& entryId, const IdentityEntry& entry, bool sync = true);
  // The rewrite the entry announced is complete (its original is gone): its replaced base is no
  // longer needed here. The journal keeps its marker until the next compaction, where recovery
  // finds nothing left to do for it.
  void settle(const std::string& entryId);
  // The message at (folder, base) was deleted: its entry goes from memory. (The journal still
  // names it; at the next start it names a file that is no longer there, as after a deletion by
  // another program.)
  void forget(const std::string& folder, const std::string& base);
  // Every entry that still has a pending rewrite.
  std::map<std::string, IdentityEntry> pending() const { return pending_; }
  std::size_t size() const { return byId_.size(); }
  // Writes the current state as a fresh journal (atomically) without pending markers.
  void compact();

  // Where an entry's line lies: in the journal as loaded, or in the lines file of this process.
  using LineAt = std::uint64_t;

 private:
  struct Line {
    std::string id;
    IdentityEntry entry;
  };

  Line read(LineAt at) const;
  LineAt keep(const std::string& line);
  void apply(const std::string& entryId, const IdentityEntry& entry, LineAt at);
  // A line found, with what it says: read once, while its hash is matched.
  struct Found {
    LineAt at;
    Line line;
  };
  std::optional<Found> lineOf(const std::string& entryId) const;
  std::optional<Found> lineAt(const std::string& folder, const std::string& base) const;

  std::filesystem::path file_;
  // Whether the journal ends with a whole line. A line torn by a power loss or a full disk is
  // ended before the next one is appended, which would otherwise join it and be misread.
  bool ended_ = true;
  // The journal as it was loaded, open: compaction (ours or another process's) replaces the
  // file, and the lines found there stay where they were in this one.
  int journal_ = -1;
  // The lines recorded since, in a file of this process only (unlinked, removed with it).
  int lines_ = -1;
  std::uint64_t linesEnd_ = 0;
  // Hashes of ids and of places, each with where its line lies: an entry is found by its hash
  // and then read from its line (another entry of the same hash is passed over).
  HashSlots byId_;
  HashSlots byLocation_;
  // The entries whose rewrite is not settled: their replaced base, which the lines keep after
  // it is settled, counts only here.
  std::map<std::string, IdentityEntry> pending_;
};

// EntryIDs are the hex form of a message's identity base.
std::string hexEncode(const std::string& bytes);
std::string hexDecode(const std::string& hex);  // "" when not valid hex

}  // namespace qb::maildir
