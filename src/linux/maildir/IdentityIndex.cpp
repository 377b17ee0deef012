#include "linux/maildir/IdentityIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/platform/Error.h"
#include "linux/common/DurableFile.h"

namespace qb::maildir {

namespace fs = std::filesystem;

IdentityIndex::IdentityIndex(fs::path file) : file_(std::move(file)) {}

void IdentityIndex::load() {
  byLocation_.clear();
  byId_.clear();
  std::ifstream in(file_);
  std::string line;
  ended_ = true;
  while (std::getline(in, line)) {
    ended_ = !in.eof();  // the last line had its line break
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    // A torn last line from a crash has fewer fields; it announced nothing that happened.
    if (fields.size() < 3 || fields[0].empty()) continue;
    apply(fields[0], {fields[1], fields[2], fields.size() > 3 ? fields[3] : ""});
  }
}

const IdentityEntry* IdentityIndex::find(const std::string& entryId) const {
  auto it = byId_.find(entryId);
  return it == byId_.end() ? nullptr : &it->second;
}

std::optional<std::string> IdentityIndex::idOf(const std::string& folder,
                                               const std::string& base) const {
  auto it = byLocation_.find(ByLocation::Location{folder, base});
  if (it == byLocation_.end()) return std::nullopt;
  return (*it)->first;
}

void IdentityIndex::apply(const std::string& entryId, const IdentityEntry& entry) {
  auto [it, fresh] = byId_.try_emplace(entryId);
  if (!fresh) {
    auto at = byLocation_.find(&*it);
    if (at != byLocation_.end() && *at == &*it) byLocation_.erase(at);
  }
  it->second = entry;
  // The last id recorded for a place holds it.
  auto taken = byLocation_.find(&*it);
  if (taken != byLocation_.end()) byLocation_.erase(taken);
  byLocation_.insert(&*it);
}

void IdentityIndex::settle(const std::string& entryId) {
  auto it = byId_.find(entryId);
  if (it != byId_.end()) std::string().swap(it->second.replacedBase);
}

void IdentityIndex::record(const std::string& entryId, const IdentityEntry& entry, bool sync) {
  std::string line = ended_ ? "" : "\n";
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
  apply(entryId, entry);
}

void IdentityIndex::forget(const std::string& folder, const std::string& base) {
  auto at = byLocation_.find(ByLocation::Location{folder, base});
  if (at == byLocation_.end()) return;
  const std::string entryId = (*at)->first;
  byLocation_.erase(at);
  byId_.erase(entryId);
}

std::map<std::string, IdentityEntry> IdentityIndex::pending() const {
  std::map<std::string, IdentityEntry> out;
  for (const auto& [id, entry] : byId_)
    if (!entry.replacedBase.empty()) out[id] = entry;
  return out;
}

void IdentityIndex::compact() {
  std::string text;
  for (auto& [id, entry] : byId_) {
    entry.replacedBase.clear();
    text += id + "\t" + entry.folder + "\t" + entry.base + "\n";
  }
  linux_::replaceAtomically(file_, text);
  ended_ = true;
}

std::string hexEncode(const std::string& bytes) {
  const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string hexDecode(const std::string& hex) {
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
