#include "engine/ExistingFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/FileNames.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// Whether anything sits at the path, a dangling link included.
bool taken(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The numbered names of a name: base + "(n)" + suffix.
struct Numbering {
  std::string base;
  std::string suffix;
  std::string name(long number) const { return base + "(" + std::to_string(number) + ")" + suffix; }
};

Numbering numberingOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  Numbering numbering;
  numbering.base = dot == std::string::npos ? name : name.substr(0, dot);
  // "Report(2)" and "Report (2)" are counted on from "Report" and "Report ".
  const std::size_t open = numbering.base.find('(');
  if (open != std::string::npos) {
    std::string inner = numbering.base.substr(open + 1);
    if (!inner.empty()) inner.pop_back();
    if (allDigits(inner)) numbering.base.erase(open);
  }
  // A name without a dot gets no extension; an extension GetExtension does not take for one
  // is kept as it was, so the numbered file keeps its type.
  if (dot != std::string::npos) {
    const std::string extension = GetExtension(name);
    numbering.suffix = "." + (extension.empty() ? name.substr(dot + 1) : extension);
  }
  return numbering;
}

// How many numbered names are looked up one by one before a folder's names are read: a name
// taken a few times costs no more than it ever did, one taken hundreds of times costs one
// reading of its folder.
constexpr long kLookupsBeforeReading = 8;

// The folder's modification time: every name added, removed or renamed in it moves it on (the
// kernel gives a change right after a look at the time a later stamp, however close).
std::optional<fs::file_time_type> stampOf(const std::string& folder) {
  std::error_code error;
  const fs::file_time_type stamp = fs::last_write_time(folder.empty() ? "." : folder, error);
  if (error) return std::nullopt;
  return stamp;
}

std::size_t hashOf(const std::string& name) {
  return std::hash<std::string>{}(name);
}

}  // namespace

// The names in one folder as the run last saw them, and for each numbering the number below
// which every numbered name is known to be taken.
struct FreeNameIndex::Folder {
  fs::file_time_type stamp;  // the folder's stamp when the names were last known complete
  // Hashes of the names: a folder a run files thousands of attachments into is not held a
  // second time in memory. Two names of one hash only make the numbering pass over a free
  // number.
  std::unordered_set<std::size_t> names;
  std::map<std::pair<std::string, std::string>, long> next;  // (base, suffix) -> number

  // Reads the folder's names; false when it cannot be read.
  bool read(const std::string& folder) {
    const auto before = stampOf(folder);
    if (!before) return false;
    names.clear();
    next.clear();
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
      names.insert(hashOf(it->path().filename().native()));
    }
    if (error) return false;
    // Read after the stamp: a change while reading moves the stamp on, so it is read again.
    stamp = *before;
    return true;
  }
};

FreeNameIndex::FreeNameIndex() = default;
FreeNameIndex::~FreeNameIndex() = default;

std::string FreeNameIndex::FirstFree(const std::string& folder, const std::string& base,
                                     const std::string& suffix) {
  const Numbering numbering{base, suffix};
  const auto stamp = stampOf(folder);
  auto known = folders_.find(folder);
  if (known != folders_.end() && (!stamp || known->second->stamp != *stamp)) {
    folders_.erase(known);
    known = folders_.end();
  }
  long number = 1;
  if (known == folders_.end()) {
    // A name taken a few times is looked up as before; only then is the folder read.
    for (; number <= kLookupsBeforeReading; ++number) {
      std::string name = numbering.name(number);
      if (!taken(folder + name)) return name;
    }
    auto entry = std::make_unique<Folder>();
    if (!entry->read(folder)) {
      for (;; ++number) {
        std::string name = numbering.name(number);
        if (!taken(folder + name)) return name;
      }
    }
    known = folders_.emplace(folder, std::move(entry)).first;
  }
  Folder& entry = *known->second;
  long& next = entry.next[{base, suffix}];
  for (number = std::max(next, 1L);; ++number) {
    std::string name = numbering.name(number);
    if (entry.names.contains(hashOf(name))) continue;
    // What the index takes for free is looked up: another program may have taken it, or the
    // file system may not tell names apart as the index does (letter case).
    if (taken(folder + name)) {
      entry.names.insert(hashOf(name));
      continue;
    }
    next = number;
    return name;
  }
}

void FreeNameIndex::Created(const std::string& path) {
  auto known = folders_.find(FolderOf(path));
  if (known == folders_.end()) return;
  const auto stamp = stampOf(known->first);
  if (!stamp) {
    folders_.erase(known);
    return;
  }
  known->second->names.insert(hashOf(FileNameOf(path)));
  known->second->stamp = *stamp;
}

FreeNameIndexScope::FreeNameIndexScope(AddinContext& ctx) : ctx_(ctx) {
  if (ctx_.freeNames) return;  // a run inside a run keeps the outer one's index
  ctx_.freeNames = std::make_unique<FreeNameIndex>();
  owner_ = true;
}

FreeNameIndexScope::~FreeNameIndexScope() {
  if (owner_) ctx_.freeNames.reset();
}

int ExistingFilePolicyOf(const std::string& stored) {
  const auto first = stored.find_first_not_of(' ');
  if (first == std::string::npos) return kPolicyAsk;
  const auto last = stored.find_last_not_of(' ');
  long long value = 0;
  const char* end = stored.data() + last + 1;
  auto [stop, ec] = std::from_chars(stored.data() + first, end, value);
  if (ec != std::errc() || stop != end) return kPolicyAsk;
  if (value >= kPolicyNumber && value <= kPolicyReplace) return static_cast<int>(value);
  return kPolicyAsk;
}

void GetFreeFileName(AddinContext& ctx, std::string& path) {
  if (!taken(path)) return;
  const std::string folder = FolderOf(path);
  const Numbering numbering = numberingOf(FileNameOf(path));
  if (auto* index = static_cast<FreeNameIndex*>(ctx.freeNames.get())) {
    path = folder + index->FirstFree(folder, numbering.base, numbering.suffix);
    return;
  }
  for (long i = 1;; ++i) {
    path = folder + numbering.name(i);
    if (!taken(path)) return;
  }
}

void NoteCreatedFile(AddinContext& ctx, const std::string& path) {
  if (auto* index = static_cast<FreeNameIndex*>(ctx.freeNames.get())) index->Created(path);
}

}  // namespace qb
