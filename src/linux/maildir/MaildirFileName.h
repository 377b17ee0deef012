#pragma once

#include <string>

// The parts of a Maildir message file name: "<unique>[,U=<uid>]:2,<flags>".
namespace qb::maildir {

struct MaildirFileName {
  std::string base;   // everything before the ':' info separator
  std::string flags;  // the letters after ":2,", sorted; "" when none or no info part

  static MaildirFileName parse(const std::string& fileName);
  // "<base>:2,<flags>" (the form every file in cur/ has).
  std::string curName() const;
};

// The base without mbsync's ",U=<uid>", which belongs to one folder's UID map and must not travel
// with a message into a new file or another folder.
std::string withoutUid(const std::string& base);
// The base as the identity of a message: withoutUid(base).
inline std::string identityBase(const std::string& base) {
  return withoutUid(base);
}
// A new unique Maildir base name: "<seconds>.M<micros>P<pid>Q<counter>.<host>".
std::string newUniqueBase();
// Flags with one letter added or removed, kept sorted as the Maildir convention wants.
std::string withFlag(const std::string& flags, char flag, bool on);

}  // namespace qb::maildir
