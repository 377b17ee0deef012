#pragma once

#include <map>
#include <string>

namespace qb::forms {

inline constexpr const char* kFlagVisible = "visible";

// The window-open flags: per dialog, "visible" while it is loaded and "" otherwise. Other parts
// of the add-in read them (monitoring stays off while the expert dialog is open), so they live in
// the settings ("General", keyed by the dialog's name); the settings library implements this
// interface, which keeps the forms runtime free of it.
class WindowFlags {
 public:
  virtual ~WindowFlags() = default;
  virtual std::string get(const std::string& formName) = 0;
  virtual void set(const std::string& formName, const std::string& value) = 0;
};

// Flags held in memory, for a host without settings and for tests.
class MemoryWindowFlags : public WindowFlags {
 public:
  std::string get(const std::string& formName) override {
    auto it = flags_.find(formName);
    return it == flags_.end() ? "" : it->second;
  }
  void set(const std::string& formName, const std::string& value) override {
    flags_[formName] = value;
  }

 private:
  std::map<std::string, std::string> flags_;
};

}  // namespace qb::forms
