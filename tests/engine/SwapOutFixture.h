#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FormatsFixture.h"
#include "engine/SwapOut.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"
#include "support/TestMail.h"

namespace qb::test {

// The HTML mail the swap-out tests receive, from Tomas Reller to Anna Berg with the files
// attached; pictures with a content id are shown by the body through "cid:".
inline TestMail receivedMail(const std::string& subject, std::vector<TestAttachment> files) {
  std::string html = "<html><body><p>Hello</p>";
  for (const auto& f : files) {
    if (!f.contentId.empty()) html += "<img src=\"cid:" + f.contentId + "\">";
  }
  return {.subject = subject,
          .messageId = std::to_string(std::hash<std::string>{}(subject)) + "@test",
          .html = html + "</body></html>",
          .attachments = std::move(files),
          .boundary = "mix"};
}

// One rule as a test writes it.
struct TestRule {
  std::string name;
  std::string pattern;
  int action = 0;
  std::map<std::string, std::string> more = {};
};

// The add-in with a store, a folder for filed attachments and helpers to write entries and
// rules, run the swap-out and look at the result.
class SwapOutFixture : public FormatsFixture {
 protected:
  void SetUp() override { begin(); }

  // A fresh installation; with a print server its printers are the add-in's.
  void begin(const std::string& language = "English", const std::string& printServer = "") {
    EnvironmentOptions options;
    options.languageId = language == "German" ? 1031 : 1033;
    options.printServer = printServer;
    start(options);
    files = dir / "Files";
    std::filesystem::create_directories(files);
    // The default rule, filing into the test's folder.
    setRules(defaultEntry(), {{"Default Rule", "*.*", 0}});
  }

  std::string defaultEntry() const { return settings::DefaultEntryName(ctx->state.language); }
  std::string receive(const std::string& entry) const {
    return settings::RecipientSection(entry, "ReceiveSettings");
  }
  void setReceive(const std::string& entry, const std::string& key, const std::string& value) {
    ctx->settings.set(receive(entry), key, value);
  }
  void enable(const std::string& entry, bool on) {
    ctx->settings.setBool(receive(entry), "ReceiveCheckBoxAttachmentsBiggerAs", on);
  }

  // Replaces the entry's rules; every rule files into `files` unless it says otherwise.
  void setRules(const std::string& entry, const std::vector<TestRule>& rules) {
    std::string names;
    for (const auto& rule : rules) {
      names += (names.empty() ? "" : ";") + rule.name;
      const std::string section = settings::RuleSection(entry, rule.name);
      ctx->settings.set(section, "ReceiveSwapOutTextBoxFileNamePattern", rule.pattern);
      ctx->settings.set(section, "ReceiveSwapOutComboBoxAction", std::to_string(rule.action));
      ctx->settings.set(section, "ReceiveSwapOutTextBoxSaveFolder", files.string() + "/");
      for (const auto& [key, value] : rule.more) ctx->settings.set(section, key, value);
    }
    ctx->settings.set(settings::RulesSection(entry), "Rules", names);
  }

  bool swapOut(const Ref<ol::MailItem>& mail, bool automatic = false) {
    return SwapOut(*ctx, mail, automatic, false).changed;
  }

  // The names of the files filed below `folder` (default: the rules' folder), sorted.
  std::vector<std::string> filed(const std::filesystem::path& folder = {}) const {
    std::vector<std::string> names;
    const auto root = folder.empty() ? files : folder;
    if (!std::filesystem::exists(root)) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::vector<std::string> attachmentNames(const Ref<ol::OutlookItem>& mail) {
    std::vector<std::string> names;
    auto attachments = mail->Attachments();
    for (long i = 1; i <= attachments->Count(); ++i) {
      names.push_back(attachments->Item(i)->FileName());
    }
    return names;
  }

  // The mail as a freshly started host reads it from the store on disk.
  Ref<ol::MailItem> reread(const std::string& subject) {
    maildir::Profile profile;
    profile.name = "Test";
    profile.userName = "Erika Mustermann";
    maildir::StoreConfig store;
    store.name = "Mail";
    store.path = env->storeRoot();
    profile.stores.push_back(store);
    fresh_ = maildir::Session::open(profile);
    std::vector<Ref<ol::Folder>> pending{fresh_->Folders()->Item(1)};
    while (!pending.empty()) {
      Ref<ol::Folder> folder = pending.back();
      pending.pop_back();
      auto items = folder->Items();
      for (long i = 1; i <= items->Count(); ++i) {
        auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
        if (mail && mail->Subject() == subject) return mail;
      }
      auto children = folder->Folders();
      for (long i = 1; i <= children->Count(); ++i) pending.push_back(children->Item(i));
    }
    return nullptr;
  }

  std::filesystem::path files;

 private:
  Ref<maildir::Session> fresh_;
};

}  // namespace qb::test
