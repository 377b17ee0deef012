#pragma once

#include <map>
#include <set>
#include <string>

// The journal of a relink: what it was asked to do and how far it came, one line per step,
// appended and flushed as each step is taken. A relink stopped part-way (a crash, a kill, a
// full disk) leaves its journal behind; running the same relink again reads it and finishes
// the work: the files already moved stay moved, the mails already rewritten are passed over,
// and the one that was being rewritten gets the records the journal kept for it.
namespace qb {

class RelinkJournal {
 public:
  // The journal file (in the application-data folder).
  explicit RelinkJournal(std::string path);

  // Reads an unfinished relink; false when there is none.
  bool load();
  bool exists() const;

  // Starts a new journal for this relink (replacing none: call only when there is none).
  void start(const std::string& oldFolder, const std::string& newFolder,
             const std::string& recipient, bool moveFiles);
  void markMoved();
  // Written before a mail is rewritten: the record text it is to have afterwards.
  void markBegun(const std::string& entryId, const std::string& newRecordsText);
  void markDone(const std::string& entryId);
  // The relink ended: the journal goes.
  void finish();

  const std::string& path() const { return path_; }
  const std::string& oldFolder() const { return oldFolder_; }
  const std::string& newFolder() const { return newFolder_; }
  const std::string& recipient() const { return recipient_; }
  bool moveFiles() const { return moveFiles_; }
  bool moved() const { return moved_; }
  bool done(const std::string& entryId) const { return done_.count(entryId) != 0; }
  // The record text journalled for a mail whose rewrite began; "" when none began.
  std::string begun(const std::string& entryId) const;

 private:
  void append(const std::string& line);

  std::string path_;
  std::string oldFolder_, newFolder_, recipient_;
  bool moveFiles_ = false;
  bool moved_ = false;
  std::set<std::string> done_;
  std::map<std::string, std::string> begun_;
};

}  // namespace qb
