#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qb {

// A host event. Handlers run in the order they connected. A handler may connect or disconnect
// handlers (itself included) while the event is being raised: a handler disconnected during the
// raise is not called any more, one connected during it is called from the next raise on.
// Cancellable events pass a bool& that a handler sets to true.
template <class... Args>
class Signal {
 public:
  using Slot = std::function<void(Args...)>;
  using Id = std::uint64_t;

  Id connect(Slot slot) {
    slots_.push_back({++lastId_, std::move(slot)});
    return lastId_;
  }

  void disconnect(Id id) {
    slots_.erase(
        std::remove_if(slots_.begin(), slots_.end(), [id](const Entry& e) { return e.id == id; }),
        slots_.end());
  }

  void disconnectAll() { slots_.clear(); }
  bool empty() const { return slots_.empty(); }
  std::size_t size() const { return slots_.size(); }

  void emit(Args... args) const {
    std::vector<Id> ids;
    ids.reserve(slots_.size());
    for (const Entry& e : slots_) ids.push_back(e.id);
    for (Id id : ids) {
      auto it =
          std::find_if(slots_.begin(), slots_.end(), [id](const Entry& e) { return e.id == id; });
      if (it == slots_.end()) continue;
      Slot slot = it->slot;  // the handler may disconnect itself while running
      slot(args...);
    }
  }

 private:
  struct Entry {
    Id id;
    Slot slot;
  };
  std::vector<Entry> slots_;
  Id lastId_ = 0;
};

// Disconnects a handler when it goes out of scope. The object that owns the signal must outlive
// the connection; wrappers keep the host object they listen to, so theirs does.
class Connection {
 public:
  Connection() = default;
  template <class... Args>
  Connection(Signal<Args...>& signal, typename Signal<Args...>::Id id)
      : disconnect_([&signal, id] { signal.disconnect(id); }) {}
  Connection(Connection&& other) noexcept : disconnect_(std::move(other.disconnect_)) {
    other.disconnect_ = nullptr;
  }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      reset();
      disconnect_ = std::move(other.disconnect_);
      other.disconnect_ = nullptr;
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { reset(); }

  void reset() {
    if (!disconnect_) return;
    auto disconnect = std::move(disconnect_);
    disconnect_ = nullptr;
    disconnect();
  }
  bool connected() const { return static_cast<bool>(disconnect_); }

 private:
  std::function<void()> disconnect_;
};

// Connects and returns the connection that undoes it.
template <class... Args, class F>
Connection Connect(Signal<Args...>& signal, F&& handler) {
  return Connection(signal, signal.connect(std::forward<F>(handler)));
}

}  // namespace qb
