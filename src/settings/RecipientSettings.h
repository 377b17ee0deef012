#pragma once

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace qb::settings {

// The default entry's name follows the language current at each access.
std::string DefaultEntryName(const std::string& language);

// The domain part of an address, "@" included; "" when the address has no "@".
std::string DomainOf(const std::string& address);

// "Recipients\<entry>\<sub>", or "Recipients\<entry>" when sub is empty.
std::string RecipientSection(const std::string& entry, const std::string& sub = "");

// The entries listed in "Recipients" "RecipientList"; only the default entry when the list is
// empty.
std::vector<std::string> RecipientEntries(const Settings& settings, const std::string& language);

// The receive set chosen for a sender: the first of address, domain and default entry whose
// "ReceiveCheckBoxAttachmentsBiggerAs" is on. When none is, the address names the set but no
// set is in effect and the mail's attachments are left alone.
struct ReceiveSet {
  std::string entry;
  bool inEffect = false;
  bool operator==(const ReceiveSet&) const = default;
};
ReceiveSet ChooseReceiveSet(const Settings& settings, const std::string& senderAddress,
                            const std::string& language);

// Whether a reply to these addresses goes to all: a single address is looked up by address,
// then by domain; a list (with ";") and a single address with neither set take the default
// entry's "ReplyCheckBoxReplyToAll".
bool GetRecipientSetting(const Settings& settings, const std::string& addresses,
                         const std::string& language);

}  // namespace qb::settings
