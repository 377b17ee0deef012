#pragma once

#include <optional>
#include <string>

#include "linux/maildir/HashSlots.h"
#include "linux/maildir/MessageList.h"

namespace qb::maildir {

// Where the messages of one folder were last seen, by identity base: compact, as one listing
// of a large folder remembers every message in it. A file named as the identity says
// ("<identity>:2,<flags>" in cur/, or "<identity>" in new/) is kept as a hash slot alone
// (16 bytes), its flags as bits, and its name made again from the identity asked for; any other
// name (a UID, unsorted or unusual flags) is kept whole beside it.
//
// A place is a hint: whoever uses one looks at the file (two identities of the same 64-bit
// hash would at worst send that look to a name that is not there, and the folder is listed).
class Places {
 public:
  explicit Places(std::string folderDir = {}) : dir_(folderDir), names_(std::move(folderDir)) {}

  // Remembers the file under its identity, in place of the one remembered before.
  void set(const MessageFile& file);
  // The path last seen for the identity.
  std::optional<std::string> get(const std::string& idBase) const;
  void erase(const std::string& idBase);
  std::size_t size() const { return slots_.size(); }

 private:
  std::optional<HashSlots::Value> find(const std::string& idBase, std::uint64_t hash) const;
  void drop(HashSlots::Value at);
  // Once most names kept whole are dropped ones, they are kept anew.
  void compact();

  std::string dir_;
  MessageList names_;      // the names not made from their identity; forgotten ones dropped
  HashSlots slots_;        // hash of the identity base -> flags bits, or a place in names_
  std::size_t whole_ = 0;  // the names in names_ that a slot points to
};

}  // namespace qb::maildir
