/*
 * Splits and builds Maildir file names as a base plus ":2," and sorted flag letters, and makes new
 * unique bases from the time, process id, a counter and the host name.
 */
#include "linux/maildir/MaildirFileName.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace qb::maildir {

MaildirFileName MaildirFileName::parse(const std::string& fileName) {
  MaildirFileName name;
  std::size_t colon = fileName.find(':');
  name.base = fileName.substr(0, colon);
  // Only a ":2," info part yields flags: "1.M2P3.h:2,SR" gives base "1.M2P3.h" and flags "RS".
  if (colon != std::string::npos && fileName.compare(colon, 3, ":2,") == 0) {
    name.flags = fileName.substr(colon + 3);
    std::sort(name.flags.begin(), name.flags.end());
  }
  return name;
}

std::string MaildirFileName::curName() const {
  return base + ":2," + flags;
}

std::string withoutUid(const std::string& base) {
  std::size_t u = base.find(",U=");
  if (u == std::string::npos) return base;
  // "a,U=42,S=9" becomes "a,S=9".
  std::size_t end = u + 3;
  while (end < base.size() && base[end] >= '0' && base[end] <= '9') ++end;
  return base.substr(0, u) + base.substr(end);
}

namespace {

std::string hostPart() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == 0) return "localhost";
  std::string out;
  for (char* p = host; *p; ++p) {
    // A '/' would split the path and a ':' would start the info part, so both are written as
    // escapes.
    if (*p == '/')
      out += "\\057";
    else if (*p == ':')
      out += "\\072";
    else
      out += *p;
  }
  return out;
}

}  // namespace

std::string newUniqueBase() {
  // The atomic counter keeps apart two bases made in the same microsecond.
  static std::atomic<unsigned long> counter{0};
  timeval now{};
  gettimeofday(&now, nullptr);
  return std::to_string(now.tv_sec) + ".M" + std::to_string(now.tv_usec) + "P" +
         std::to_string(getpid()) + "Q" + std::to_string(++counter) + "." + hostPart();
}

std::string withFlag(const std::string& flags, char flag, bool on) {
  std::string out;
  for (char c : flags)
    if (c != flag) out += c;
  if (on) out += flag;
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qb::maildir
