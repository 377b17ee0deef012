#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace qb::maildir {

struct MessageFile;

// A folder's message files as compact records, for the listings that hold every message of a
// folder at once: the names (relative to the folder: "cur/<name>") in one arena, each with its
// mtime; no path, base or flags string per message. A MessageFile is made when one is asked for.
// About 16 bytes and the file name's length per message.
class MessageList {
 public:
  explicit MessageList(std::string folderDir = {}) : dir_(std::move(folderDir)) {}

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  void add(const MessageFile& file);
  MessageFile at(std::size_t i) const;
  // The file name before the ':' (the base), and the mtime, without making a MessageFile.
  std::string_view base(std::size_t i) const;
  std::time_t mtime(std::size_t i) const { return records_[i].mtime; }
  void set(std::size_t i, const MessageFile& file);
  void erase(std::size_t i);
  // Lets the record's name go, keeping the places of the others; base() of it is then "".
  void drop(std::size_t i);
  // Puts record order[k] at place k (order holds each place once).
  void reorder(const std::vector<std::uint32_t>& order);
  void reverse();
  void clear();
  // The records of `from` (a list of the same folder) at these places, appended.
  void append(const MessageList& from, std::size_t i);

 private:
  struct Record {
    std::int64_t mtime = 0;
    std::uint32_t name = 0;    // offset in names_
    std::uint16_t length = 0;  // of the name
  };
  std::string_view nameOf(const Record& r) const { return {names_.data() + r.name, r.length}; }
  Record keep(std::string_view name, std::time_t mtime);
  // Once more than half of the arena is names no record uses (replaced or erased), it is
  // written anew.
  void compact();

  std::string dir_;
  std::string names_;
  std::vector<Record> records_;
  std::size_t unused_ = 0;  // bytes of names_ no record uses
};

}  // namespace qb::maildir
