/*
 * Keeps a mail's user properties in its MIME headers. names() reads the ordered list header, and
 * storeNames writes it back, removing the header when the list is empty. value and setValue read
 * and write one header per property. Names compare without regard to case. Each property handed
 * out gets a new collection object over the same mail, so it reads the headers as they stand when
 * it is used.
 */
#include "linux/maildir/MaildirUserProperties.h"

#include <strings.h>

#include <cctype>

#include "host/platform/Error.h"

namespace qb::maildir {

namespace {

const char* kListHeader = "X-Quillbox-Properties";
const char* kValuePrefix = "X-Quillbox-Property-";

std::string encodeName(const std::string& name) {
  const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    // Letters, digits and '-' pass as they are; any other byte becomes '_' and two hex digits. So
    // "a b" is written "a_20b" and "_" is written "_5F", which decodeName reads back.
    if (std::isalnum(c) || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '_';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A name read back from a message; a malformed escape is kept as it stands.
std::string decodeName(const std::string& code) {
  std::string out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // An escape needs two hex digits after the '_'. A '_' near the end, or one followed by other
    // characters, is kept as it is.
    bool escape = code[i] == '_' && i + 2 < code.size() &&
                  std::isxdigit(static_cast<unsigned char>(code[i + 1])) &&
                  std::isxdigit(static_cast<unsigned char>(code[i + 2]));
    if (escape) {
      out += static_cast<char>(std::stoi(code.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += code[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> MaildirUserProperties::names() {
  std::vector<std::string> out;
  std::string list = mail_->view().header(kListHeader);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string code = list.substr(start, comma - start);
    // Leading spaces are dropped, so "a, b" gives a and b; empty entries, as in "a,,b", are
    // skipped.
    code.erase(0, code.find_first_not_of(' '));
    if (!code.empty()) out.push_back(decodeName(code));
    start = comma + 1;
  }
  return out;
}

void MaildirUserProperties::storeNames(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& name : list) text += (text.empty() ? "" : ",") + encodeName(name);
  if (text.empty())
    mail_->mime().removeHeader(kListHeader);
  else
    mail_->mime().setHeader(kListHeader, text);
}

std::string MaildirUserProperties::value(const std::string& name) {
  return mail_->view().header(kValuePrefix + encodeName(name));
}

void MaildirUserProperties::setValue(const std::string& name, const std::string& value) {
  mail_->mime().setHeader(kValuePrefix + encodeName(name), value);
  // Reports the change under the plain property name, not its header form.
  mail_->markChanged(name);
}

void MaildirUserProperties::remove(const std::string& name) {
  std::vector<std::string> list = names();
  // Drops every list entry equal to the name, regardless of case.
  std::erase_if(list,
                [&](const std::string& n) { return strcasecmp(n.c_str(), name.c_str()) == 0; });
  storeNames(list);
  mail_->mime().removeHeader(kValuePrefix + encodeName(name));
  mail_->markChanged(name);
}

long MaildirUserProperties::Count() {
  return static_cast<long>(names().size());
}

Ref<ol::UserProperty> MaildirUserProperties::Item(long index) {
  auto list = names();
  if (index < 1 || index > static_cast<long>(list.size()))
    throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
  return std::make_shared<MaildirUserProperty>(std::make_shared<MaildirUserProperties>(mail_),
                                               list[static_cast<std::size_t>(index - 1)]);
}

Ref<ol::UserProperty> MaildirUserProperties::Find(const std::string& name) {
  for (const std::string& n : names())
    if (strcasecmp(n.c_str(), name.c_str()) == 0)
      return std::make_shared<MaildirUserProperty>(std::make_shared<MaildirUserProperties>(mail_),
                                                   n);
  return nullptr;
}

Ref<ol::UserProperty> MaildirUserProperties::Add(const std::string& name, int type) {
  // A name already present, in any case, returns the existing property.
  if (auto existing = Find(name)) return existing;
  if (name.empty())
    throw PlatformError(ErrInvalidProcedureCall, "Invalid procedure call: empty property name");
  auto list = names();
  list.push_back(name);
  storeNames(list);
  // Writes an empty value header so the new property exists at once. Find then returns it under
  // the name as given.
  setValue(name, "");
  return Find(name);
}

void MaildirUserProperties::Remove(long index) {
  // A bad index throws inside Item, before anything is removed.
  Item(index)->Delete();
}

}  // namespace qb::maildir
