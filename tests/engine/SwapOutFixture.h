#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/FormatsFixture.h"
#include "engine/SwapOut.h"
#include "settings/RecipientSettings.h"
#include "settings/SwapOutRules.h"

namespace qb::test {

// One attachment of a test mail. An empty disposition with a content id makes an inline
// picture of the HTML body.
struct TestFile {
  TestFile(std::string name, std::string content, std::string type = "application/octet-stream",
           std::string contentId = "")
      : name(std::move(name)),
        content(std::move(content)),
        type(std::move(type)),
        contentId(std::move(contentId)) {}
  std::string name;
  std::string content;
  std::string type;
  std::string contentId;
};

inline std::string Base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
    if (out.size() % 78 == 76) out += "\r\n";
  }
  if (i + 1 == bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
  }
  return out;
}

// An HTML mail from `from` with the files attached; pictures with a content id are shown by the
// body through "cid:".
inline std::string MailWith(const std::string& subject, const std::vector<TestFile>& files,
                            const std::string& from = "Tomas Reller <tomas@reller.example>",
                            const std::string& extraHeaders = "") {
  std::string html = "<html><body><p>Hello</p>";
  for (const auto& f : files) {
    if (!f.contentId.empty()) html += "<img src=\"cid:" + f.contentId + "\">";
  }
  html += "</body></html>";
  std::string m = "From: " + from + "\r\nTo: Anna Berg <anna@berg.example>\r\nSubject: " + subject +
                  "\r\nMessage-ID: <" + std::to_string(std::hash<std::string>{}(subject)) +
                  "@test>\r\n" + extraHeaders +
                  "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n"
                  "--mix\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
                  html + "\r\n";
  for (const auto& f : files) {
    m += "--mix\r\nContent-Type: " + f.type + "; name=\"" + f.name + "\"\r\n";
    if (f.contentId.empty()) {
      m += "Content-Disposition: attachment; filename=\"" + f.name + "\"\r\n";
    } else {
      m += "Content-Disposition: inline; filename=\"" + f.name + "\"\r\nContent-ID: <" +
           f.contentId + ">\r\n";
    }
    m += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(f.content) + "\r\n";
  }
  return m + "--mix--\r\n";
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
