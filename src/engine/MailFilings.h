#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/AddinContext.h"

// What filing one mail's attachments leaves behind: the files written, the last saved place and
// the running numbers of the entry's rules. A mail that is not saved in the end still holds
// every attachment, so it takes all of that back: no file stays without a link, and the next
// run starts from the same place instead of filing numbered copies.
namespace qb {

class MailFilings {
 public:
  // Remembers the settings the filing steps advance and starts an empty list of written files.
  MailFilings(AddinContext& ctx, const std::string& entry);

  ~MailFilings();
  MailFilings(const MailFilings&) = delete;
  MailFilings& operator=(const MailFilings&) = delete;

  // The mail is saved: stores the place its last attachment was saved to. Until then the place
  // is only kept, so that filing a mail's attachments costs one write of it, not one each.
  void Keep();

  // Removes every file written for the mail since, gives back the running numbers and forgets
  // a last saved place that was one of the removed files.
  void TakeBack();

 private:
  AddinContext& ctx_;
  std::optional<std::string> lastSaved_;
  std::map<std::string, std::optional<std::string>> runningNumbers_;  // by filing section
};

}  // namespace qb
