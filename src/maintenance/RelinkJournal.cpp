/*
 * Keeps the relink journal as a text file: a fixed header line, then one tab-separated line per
 * fact or step. start writes the header through a temporary file, and the mark methods update the
 * in-memory sets and then append a flushed line. load rebuilds the same state from the file.
 * Values are percent-escaped so a field holds no tab or line break.
 */
#include "maintenance/RelinkJournal.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace qb {

namespace {

const char* kMagic = "quillbox-relink 1";

// Record texts hold line breaks; a journal line holds none.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\t':
        out += "%09";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits on every tab and keeps empty fields; a line without a tab gives one field.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

}  // namespace

RelinkJournal::RelinkJournal(std::string path) : path_(std::move(path)) {}

bool RelinkJournal::exists() const {
  std::error_code error;
  return std::filesystem::exists(path_, error);
}

bool RelinkJournal::load() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return false;
  std::string line;
  // A file that exists but lacks the header line throws rather than reading as no journal, so a
  // relink does not start over an unreadable one.
  if (!std::getline(in, line) || line != kMagic) {
    throw std::runtime_error("The relink journal " + path_ + " is not readable.");
  }
  while (std::getline(in, line)) {
    // A line cut short by a crash has no line end; what it began is done again.
    if (in.eof()) break;
    const std::vector<std::string> f = fields(line);
    const std::string& kind = f[0];
    // Later lines overwrite earlier ones of the same kind; "begin" and "done" lines collect per
    // entry ID.
    const std::string value = f.size() > 1 ? unescape(f[1]) : "";
    if (kind == "old") oldFolder_ = value;
    if (kind == "new") newFolder_ = value;
    if (kind == "recipient") recipient_ = value;
    if (kind == "move") moveFiles_ = value == "1";
    if (kind == "moved") moved_ = true;
    if (kind == "begin" && f.size() > 2) begun_[value] = unescape(f[2]);
    if (kind == "done") done_.insert(value);
  }
  return true;
}

void RelinkJournal::start(const std::string& oldFolder, const std::string& newFolder,
                          const std::string& recipient, bool moveFiles) {
  oldFolder_ = oldFolder;
  newFolder_ = newFolder;
  recipient_ = recipient;
  moveFiles_ = moveFiles;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  // The head is written beside the journal and renamed into place: a crash or a full disk
  // leaves no journal or a whole one, never one that no run can read or finish.
  const std::string fresh = path_ + ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << kMagic << '\n'
        << "old\t" << escape(oldFolder) << '\n'
        << "new\t" << escape(newFolder) << '\n'
        << "recipient\t" << escape(recipient) << '\n'
        << "move\t" << (moveFiles ? "1" : "0") << '\n';
    out.close();
    std::error_code error;
    // The rename happens only if every write succeeded; otherwise the temporary file is removed
    // and the call throws.
    if (out) std::filesystem::rename(fresh, path_, error);
    if (!out || error) {
      std::filesystem::remove(fresh, error);
      throw std::runtime_error("Cannot write the relink journal " + path_ + ".");
    }
  }
}

void RelinkJournal::markMoved() {
  moved_ = true;
  append("moved");
}

void RelinkJournal::markBegun(const std::string& entryId, const std::string& newRecordsText) {
  begun_[entryId] = newRecordsText;
  append("begin\t" + escape(entryId) + "\t" + escape(newRecordsText));
}

void RelinkJournal::markDone(const std::string& entryId) {
  done_.insert(entryId);
  append("done\t" + escape(entryId));
}

std::string RelinkJournal::begun(const std::string& entryId) const {
  auto it = begun_.find(entryId);
  return it == begun_.end() ? "" : it->second;
}

void RelinkJournal::finish() {
  std::error_code error;
  std::filesystem::remove(path_, error);
}

void RelinkJournal::append(const std::string& line) {
  // The file is opened in append mode and flushed on each call, so each step is on disk before the
  // next begins. A failed write throws.
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  out << line << '\n';
  out.flush();
  if (!out) throw std::runtime_error("Cannot write the relink journal " + path_ + ".");
}

}  // namespace qb
