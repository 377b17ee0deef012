#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qb::maildir {

// Hashes, each with a number that says where its entry lies (an offset, a position): an index
// over names kept elsewhere (in a file, in an arena) that holds 16 bytes a slot and no names.
// The caller tells a different entry of the same hash apart (`match`). Open addressing with
// linear probing, at most three quarters used.
class HashSlots {
 public:
  using Value = std::uint64_t;
  static constexpr Value kMaxValue = ~Value(0) - 2;

  template <class Match>
  std::optional<Value> find(std::uint64_t hash, Match match) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.value == kEmpty) return std::nullopt;
      if (slot.value != kErased && slot.hash == hash && match(slot.value)) return slot.value;
    }
  }
  template <class Match>
  bool erase(std::uint64_t hash, Match match) {
    if (slots_.empty()) return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.value == kEmpty) return false;
      if (slot.value != kErased && slot.hash == hash && match(slot.value)) {
        slot.value = kErased;
        --live_;
        return true;
      }
    }
  }
  // `value` at most kMaxValue.
  void insert(std::uint64_t hash, Value value) {
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.value != kEmpty && slot.value != kErased) continue;
      if (slot.value == kEmpty) ++used_;
      slot = {hash, value};
      ++live_;
      return;
    }
  }
  std::size_t size() const { return live_; }
  void clear() {
    std::vector<Slot>().swap(slots_);
    live_ = used_ = 0;
  }
  template <class Visit>
  void forEach(Visit visit) const {
    for (const Slot& slot : slots_)
      if (slot.value != kEmpty && slot.value != kErased) visit(slot.value);
  }
  // Gives every entry the value `change` makes of it (at most kMaxValue), keeping its hash.
  template <class Change>
  void update(Change change) {
    for (Slot& slot : slots_)
      if (slot.value != kEmpty && slot.value != kErased) slot.value = change(slot.value);
  }

 private:
  static constexpr Value kEmpty = ~Value(0);
  static constexpr Value kErased = kEmpty - 1;
  struct Slot {
    std::uint64_t hash = 0;
    Value value = kEmpty;
  };
  // To the smallest size that leaves a third free, or twice the size when that is what it has:
  // a table grown by inserts doubles, one full of erased slots is made anew at its size.
  void grow() {
    std::size_t capacity = 16;
    while (capacity * 2 < (live_ + 1) * 3) capacity *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    live_ = used_ = 0;
    for (const Slot& slot : old)
      if (slot.value != kEmpty && slot.value != kErased) insert(slot.hash, slot.value);
  }
  std::vector<Slot> slots_;
  std::size_t live_ = 0, used_ = 0;  // used_ counts erased slots too
};

}  // namespace qb::maildir
