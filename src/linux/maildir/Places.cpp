#include "linux/maildir/Places.h"

#include <functional>

#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

namespace {

// A slot's value: a place in the names kept whole, or the flags of "<identity>:2,<flags>" in
// cur/ (bit n: letter 'A' + n, bit 26 + n: letter 'a' + n), or "<identity>" in new/.
constexpr HashSlots::Value kWhole = HashSlots::Value(1) << 62;
constexpr HashSlots::Value kNew = HashSlots::Value(1) << 61;

std::uint64_t hashOf(const std::string& idBase) {
  return std::hash<std::string>{}(idBase);
}

int bitOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + c - 'a';
  return -1;
}

std::string flagsOf(HashSlots::Value bits) {
  std::string flags;
  for (int n = 0; n < 52; ++n)
    if (bits & (HashSlots::Value(1) << n))
      flags += static_cast<char>(n < 26 ? 'A' + n : 'a' + n - 26);
  return flags;
}

// The value that names the file from its identity alone, when there is one.
std::optional<HashSlots::Value> madeFromIdentity(const std::string& dir, const MessageFile& file,
                                                 const std::string& id) {
  const std::string& path = file.path.native();
  if (path.size() <= dir.size() + 5 || path.compare(0, dir.size(), dir) != 0) return std::nullopt;
  const std::string name = path.substr(dir.size() + 5);  // after "/cur/" or "/new/"
  const std::string sub = path.substr(dir.size(), 5);
  if (sub == "/new/" && name == id) return kNew;
  if (sub != "/cur/" || name.compare(0, id.size(), id) != 0 ||
      name.compare(id.size(), 3, ":2,") != 0)
    return std::nullopt;
  HashSlots::Value bits = 0;
  for (char c : name.substr(id.size() + 3)) {
    int n = bitOf(c);
    if (n < 0 || (bits & (HashSlots::Value(1) << n))) return std::nullopt;
    bits |= HashSlots::Value(1) << n;
  }
  // Made again in sorted order: only a name whose flags are sorted is made back exactly.
  if (id + ":2," + flagsOf(bits) != name) return std::nullopt;
  return bits;
}

}  // namespace

std::optional<HashSlots::Value> Places::find(const std::string& idBase, std::uint64_t hash) const {
  return slots_.find(hash, [&](HashSlots::Value v) {
    if (!(v & kWhole)) return true;  // the hash tells: see above
    return identityBase(std::string(names_.base(static_cast<std::size_t>(v & ~kWhole)))) == idBase;
  });
}

void Places::set(const MessageFile& file) {
  const std::string id = identityBase(file.base);
  const std::uint64_t hash = hashOf(id);
  if (std::optional<HashSlots::Value> was = find(id, hash)) {
    slots_.erase(hash, [&](HashSlots::Value v) { return v == *was; });
    if (*was & kWhole) drop(*was);
  }
  if (std::optional<HashSlots::Value> made = madeFromIdentity(dir_, file, id)) {
    slots_.insert(hash, *made);
  } else {
    slots_.insert(hash, kWhole | names_.size());
    names_.add(file);
    ++whole_;
  }
  compact();
}

std::optional<std::string> Places::get(const std::string& idBase) const {
  std::optional<HashSlots::Value> at = find(idBase, hashOf(idBase));
  if (!at) return std::nullopt;
  if (*at & kWhole) return names_.at(static_cast<std::size_t>(*at & ~kWhole)).path.string();
  if (*at & kNew) return dir_ + "/new/" + idBase;
  return dir_ + "/cur/" + idBase + ":2," + flagsOf(*at);
}

void Places::erase(const std::string& idBase) {
  const std::uint64_t hash = hashOf(idBase);
  std::optional<HashSlots::Value> at = find(idBase, hash);
  if (!at) return;
  slots_.erase(hash, [&](HashSlots::Value v) { return v == *at; });
  if (*at & kWhole) drop(*at);
  compact();
}

void Places::drop(HashSlots::Value at) {
  names_.drop(static_cast<std::size_t>(at & ~kWhole));
  --whole_;
}

void Places::compact() {
  if (names_.size() <= 16 || whole_ * 2 >= names_.size()) return;
  MessageList kept(dir_);
  slots_.update([&](HashSlots::Value v) {
    if (!(v & kWhole)) return v;
    const std::size_t i = static_cast<std::size_t>(v & ~kWhole);
    const HashSlots::Value now = kWhole | kept.size();
    kept.append(names_, i);
    return now;
  });
  names_ = std::move(kept);
}

}  // namespace qb::maildir
