#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

// Where each message whose file name no longer tells its identity lives now. A message that was
// never rewritten or moved is found by its EntryID alone (the EntryID is its original base name,
// hex-encoded); once it was saved under a new name or moved, this index says where it went.
//
// The index is an append-only journal beside the store ("quillbox-ids", one line per change:
// entry id, folder, base, and for a rewrite in progress the base it replaces). Every line is
// written and synced before the file-system step it announces, so after a crash the journal
// knows both names and the next open can resolve a duplicate or fall back to the old file.
namespace qb::maildir {

struct IdentityEntry {
  std::string folder;        // Maildir++ name
  std::string base;          // current base name
  std::string replacedBase;  // while a rewrite is pending: the base of the original
};

class IdentityIndex {
 public:
  explicit IdentityIndex(std::filesystem::path file);
  IdentityIndex(const IdentityIndex&) = delete;  // byLocation_ points into byId_
  IdentityIndex& operator=(const IdentityIndex&) = delete;

  // Loads the journal (last line per id wins). Missing file: empty index.
  void load();
  const IdentityEntry* find(const std::string& entryId) const;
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
  std::map<std::string, IdentityEntry> pending() const;
  std::size_t size() const { return byId_.size(); }
  // Writes the current state as a fresh journal (atomically) without pending markers.
  void compact();

 private:
  using Entry = std::map<std::string, IdentityEntry>::value_type;
  // Orders entries by where they are, (folder, base); finds them by a (folder, base) pair too.
  struct ByLocation {
    using is_transparent = void;
    using Location = std::pair<const std::string&, const std::string&>;
    static Location of(const Entry* e) { return {e->second.folder, e->second.base}; }
    bool operator()(const Entry* a, const Entry* b) const { return of(a) < of(b); }
    bool operator()(const Entry* a, const Location& b) const { return of(a) < b; }
    bool operator()(const Location& a, const Entry* b) const { return a < of(b); }
  };

  void apply(const std::string& entryId, const IdentityEntry& entry);

  std::filesystem::path file_;
  // Whether the journal ends with a whole line. A line torn by a power loss or a full disk is
  // ended before the next one is appended, which would otherwise join it and be misread.
  bool ended_ = true;
  std::map<std::string, IdentityEntry> byId_;
  // The same entries by location: one index entry per message of the store, so it points into
  // byId_ rather than holding copies of the names.
  std::set<const Entry*, ByLocation> byLocation_;
};

// EntryIDs are the hex form of a message's identity base.
std::string hexEncode(const std::string& bytes);
std::string hexDecode(const std::string& hex);  // "" when not valid hex

}  // namespace qb::maildir
