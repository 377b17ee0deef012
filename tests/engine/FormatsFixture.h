#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/AddinEnvironment.h"

namespace qb::test {

// Records what the add-in reports instead of showing it; a report ends the procedure.
class RecordingReporter : public ErrorReporter {
 public:
  bool ErrHandler(const std::string& source, const std::string& description, long, long) override {
    reports.push_back(source + ": " + description);
    return true;
  }
  void ShowAboutInfo(const std::string&) override {}
  std::vector<std::string> reports;
};

// The add-in environment for the filing and comment procedures, opened by start() so that a
// test can open a fresh one per table row; times read in UTC.
class FormatsFixture : public ::testing::Test {
 protected:
  FormatsFixture() {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  // otherMachineKeys: sections of machine.reg that other programs left.
  AddinContext& start(const std::string& language = "English",
                      const std::string& otherMachineKeys = "") {
    EnvironmentOptions options;
    options.languageId = language == "German" ? 1031 : 1033;
    options.otherMachineKeys = otherMachineKeys;
    return start(options);
  }

  AddinContext& start(const EnvironmentOptions& options) {
    ctx = nullptr;
    // The old installation goes first: it puts HOME and the XDG folders back as it found them,
    // which must not undo the new one's.
    env.reset();
    env = std::make_unique<AddinEnvironment>(options);
    env->attach();
    ctx = &env->ctx();
    ctx->errorReporter = reporter;
    dir = env->dir.path();
    return *ctx;
  }

  // Delivers an RFC 5322 message into a folder of the store, named as Maildir++ names it
  // ("" the Inbox, ".Sent Items", ".INBOX.Sub"), and gives it back as the host's mail item.
  // The file's mtime is the mail's received time (default 9 March 2009, 12:00 UTC).
  Ref<ol::MailItem> deliver(const std::string& bytes, const std::string& maildirName = "",
                            std::time_t received = 1236600000) {
    const std::filesystem::path root = env->storeRoot();
    const std::filesystem::path base = maildirName.empty() ? root : root / maildirName;
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(base / sub);
    const std::filesystem::path file =
        base / "cur" / ("msg" + std::to_string(++delivered_) + ".host:2,S");
    writeFile(file, bytes);
    std::filesystem::last_write_time(
        file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(received)));
    auto& session = env->session();
    Ref<ol::Folder> target = maildirName.empty() ? session.GetDefaultFolder(ol::olFolderInbox)
                                                 : session.GetFolderFromID(maildirName, "");
    Ref<ol::Items> items = target->Items();
    for (long i = items->Count(); i >= 1; --i) {
      auto mail = std::dynamic_pointer_cast<ol::MailItem>(items->Item(i));
      if (mail && mail->Subject() == subjectOf(bytes)) return mail;
    }
    throw std::runtime_error("delivered message not found");
  }

  std::unique_ptr<AddinEnvironment> env;
  AddinContext* ctx = nullptr;
  std::filesystem::path dir;
  std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();

 private:
  static std::string subjectOf(const std::string& bytes) {
    const auto at = bytes.find("Subject: ");
    if (at == std::string::npos) return "";
    const auto end = bytes.find_first_of("\r\n", at);
    return bytes.substr(at + 9, end - at - 9);
  }
  int delivered_ = 0;
};

}  // namespace qb::test
