/*
 * Builds the "Recipients\<entry>" section paths and decides which entry's settings apply to a
 * sender or to a reply. Each lookup tries the exact address first, then its "@domain" entry, and
 * ends at the default entry, whose name depends on the language. Reads go through Settings, so
 * absent keys take the inventory default. The exception is the default entry's receive switch,
 * which is read with its own fallback of "True".
 */
#include "settings/RecipientSettings.h"

#include "settings/ListText.h"

namespace qb::settings {
namespace {

// The switch that decides whether a receive set is in effect.
constexpr const char* kSwitch = "ReceiveCheckBoxAttachmentsBiggerAs";

bool IsGerman(const std::string& language) {
  return language == "German";
}

}  // namespace

std::string DefaultEntryName(const std::string& language) {
  return IsGerman(language) ? "Alle (Grundeinstellungen)" : "All (default settings)";
}

std::string DomainOf(const std::string& address) {
  const auto at = address.find('@');
  return at == std::string::npos ? std::string() : address.substr(at);
}

std::string RecipientSection(const std::string& entry, const std::string& sub) {
  std::string section = "Recipients\\" + entry;
  if (!sub.empty()) section += "\\" + sub;
  return section;
}

std::vector<std::string> RecipientEntries(const Settings& settings, const std::string& language) {
  std::vector<std::string> entries = SplitList(settings.get("Recipients", "RecipientList"));
  if (entries.empty()) entries.push_back(DefaultEntryName(language));
  return entries;
}

ReceiveSet ChooseReceiveSet(const Settings& settings, const std::string& senderAddress,
                            const std::string& language) {
  // An empty address or domain never gets looked up, so "Recipients\" alone is never read.
  auto switchedOn = [&](const std::string& entry) {
    return !entry.empty() && settings.getBool(RecipientSection(entry, "ReceiveSettings"), kSwitch);
  };
  if (switchedOn(senderAddress)) return {senderAddress, true};
  const std::string domain = DomainOf(senderAddress);
  if (switchedOn(domain)) return {domain, true};
  // Under the default entry the switch is on unless the user turned it off.
  const std::string fallback = DefaultEntryName(language);
  if (GetBoolSetting(settings.store(), settings.locale(), kAppQuillbox,
                     RecipientSection(fallback, "ReceiveSettings"), kSwitch, "True")) {
    return {fallback, true};
  }
  return {senderAddress, false};
}

bool GetRecipientSetting(const Settings& settings, const std::string& addresses,
                         const std::string& language) {
  constexpr const char* kKey = "ReplyCheckBoxReplyToAll";
  // With a ";" in the text, both the address and the domain lookups are skipped.
  if (addresses.find(';') == std::string::npos) {
    for (const std::string& entry : {addresses, DomainOf(addresses)}) {
      if (!entry.empty() && settings.getBool(RecipientSection(entry, "ReplySettings"), kKey)) {
        return true;
      }
    }
  }
  return settings.getBool(RecipientSection(DefaultEntryName(language), "ReplySettings"), kKey);
}

}  // namespace qb::settings
