#pragma once

#include <string>
#include <vector>

#include "host/platform/OutlookItems.h"
#include "linux/maildir/MaildirMailItem.h"

namespace qb::maildir {

// User properties kept as headers of the message: "X-Quillbox-Property-<name>: <value>" each,
// and "X-Quillbox-Properties: <name>,<name>" for their order (a header name allows only some
// characters, so others are written as "_" and two hex digits).
class MaildirUserProperties : public ol::UserProperties {
 public:
  explicit MaildirUserProperties(Ref<MaildirMailItem> mail) : mail_(std::move(mail)) {}

  long Count() override;
  Ref<ol::UserProperty> Item(long index) override;
  Ref<ol::UserProperty> Find(const std::string& name) override;
  Ref<ol::UserProperty> Add(const std::string& name, int type) override;
  void Remove(long index) override;

  std::vector<std::string> names();
  std::string value(const std::string& name);
  void setValue(const std::string& name, const std::string& value);
  void remove(const std::string& name);

 private:
  void storeNames(const std::vector<std::string>& names);
  Ref<MaildirMailItem> mail_;
};

class MaildirUserProperty : public ol::UserProperty {
 public:
  MaildirUserProperty(Ref<MaildirUserProperties> owner, std::string name)
      : owner_(std::move(owner)), name_(std::move(name)) {}
  std::string Name() override { return name_; }
  std::string Value() override { return owner_->value(name_); }
  void SetValue(const std::string& value) override { owner_->setValue(name_, value); }
  void Delete() override { owner_->remove(name_); }

 private:
  Ref<MaildirUserProperties> owner_;
  std::string name_;
};

}  // namespace qb::maildir
