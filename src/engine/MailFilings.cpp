/*
 * Records and undoes what filing one mail's attachments changes. The constructor snapshots the
 * General last-saved place and each rule section's running number. It also clears the shared list
 * of written files in ctx.state and sets the mail's last-saved slot to an empty string. Keep
 * writes that slot to the settings once. TakeBack deletes the listed files and restores the
 * snapshots. The destructor disengages the slot.
 */
#include "engine/MailFilings.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/PathTemplate.h"
#include "settings/SwapOutRules.h"

namespace qb {

namespace {

constexpr const char* kLastSaved = "LastSavedAttachment";
constexpr const char* kRunningNumber = "TextBoxStart";

// Writes only when the value differs from the stored one, so an unchanged setting costs no write.
// An empty optional removes the key, so a snapshot of a missing setting is restored as missing.
void put(AddinContext& ctx, const std::string& section, const std::string& key,
         const std::optional<std::string>& value) {
  if (ctx.settings.find(section, key) == value) return;
  if (value) {
    ctx.settings.set(section, key, *value);
  } else {
    ctx.settings.remove(section, key);
  }
}

}  // namespace

MailFilings::MailFilings(AddinContext& ctx, const std::string& entry) : ctx_(ctx) {
  ctx.state.filedFiles.clear();
  lastSaved_ = ctx.settings.find("General", kLastSaved);
  for (const std::string& rule :
       settings::EntryRuleNames(ctx.settings, entry, ctx.state.language)) {
    const std::string section = FilingSchemeSection(entry, rule);
    runningNumbers_[section] = ctx.settings.find(section, kRunningNumber);
  }
  ctx.state.lastSavedOfMail = "";
}

MailFilings::~MailFilings() {
  ctx_.state.lastSavedOfMail.reset();
}

void MailFilings::Keep() {
  const std::optional<std::string> last = std::move(ctx_.state.lastSavedOfMail);
  // A moved-from optional stays engaged, so it is reset explicitly; otherwise a later Keep or
  // TakeBack would still find a value.
  ctx_.state.lastSavedOfMail.reset();
  if (!last || last->empty()) return;
  try {
    put(ctx_, "General", kLastSaved, *last);
  } catch (const std::exception&) {
    // Only a hint for the next save dialog and the open button: the mail is saved already, and
    // nothing of it may be taken back for a hint that could not be stored.
  }
}

void MailFilings::TakeBack() {
  std::vector<std::string> removed;
  for (const std::string& path : ctx_.state.filedFiles) {
    std::error_code error;
    // Only files that actually existed and were deleted count, so the last-saved check below
    // ignores paths that were already gone.
    if (std::filesystem::remove(path, error)) removed.push_back(path);
  }
  ctx_.state.filedFiles.clear();
  ctx_.state.lastSavedOfMail.reset();
  for (const auto& [section, number] : runningNumbers_) put(ctx_, section, kRunningNumber, number);
  const std::string last = ctx_.settings.get("General", kLastSaved);
  if (std::find(removed.begin(), removed.end(), last) != removed.end())
    put(ctx_, "General", kLastSaved, lastSaved_);
}

}  // namespace qb
