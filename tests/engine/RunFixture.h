#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ProcessingRun.h"
#include "engine/frmSwapOut.h"
#include "forms/UserActions.h"
#include "linux/maildir/MaildirUi.h"
#include "support/AddinEnvironment.h"
#include "support/TestMail.h"

namespace qb::test {

// A mail with a body and, unless attachment is "", one PDF attachment of that name.
inline TestMail testMail(const std::string& subject, const std::string& attachment = "a.pdf",
                         const std::string& from = "Anna Berger <anna@example.org>") {
  TestMail mail{.from = from,
                .to = "Erika Mustermann <erika@example.com>",
                .subject = subject,
                .date = "Mon, 09 Mar 2009 12:00:00 +0000",
                .messageId = std::to_string(std::hash<std::string>{}(subject)) + "@example.org",
                .text = "Hello,\r\nsee you."};
  if (attachment.empty()) return mail;
  mail.text = "Hello,\r\nthe file.";
  mail.attachments = {{.name = attachment,
                       .bytes = "%PDF-1.4\n%\xc7\xec\x8f\xa2\ntest\n",
                       .type = "application/pdf"}};
  return mail;
}

// The add-in in a temporary installation with a real Maildir, an explorer on the Inbox, and a
// per-mail step that records the subjects it was given.
class RunFixture : public ::testing::Test {
 protected:
  RunFixture() {
    env.attach();
    explorer = env.openExplorer();
    explorer->Activate();
  }

  // Writes the message into a folder ("" the Inbox, ".INBOX.Sub", ".Sent Items"); the file's
  // time is the received time, so later deliveries are newer.
  void deliver(const std::string& bytes, const std::string& maildirName = "") {
    const std::filesystem::path base =
        maildirName.empty() ? env.storeRoot() : env.storeRoot() / maildirName;
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(base / sub);
    const auto file = base / "cur" / ("msg" + std::to_string(++delivered_) + ".host:2,S");
    writeFile(file, bytes);
    std::filesystem::last_write_time(
        file, std::chrono::file_clock::from_sys(
                  std::chrono::system_clock::from_time_t(1236600000 + delivered_ * 60)));
  }

  Ref<ol::Folder> folder(const std::string& maildirName) {
    return maildirName.empty() ? env.session().GetDefaultFolder(ol::olFolderInbox)
                               : env.session().GetFolderFromID(maildirName, "");
  }

  // Selects the items of the Inbox whose subjects are given, as a user would.
  void select(const std::vector<std::string>& subjects) {
    std::vector<Ref<ol::OutlookItem>> items;
    Ref<ol::Items> all = folder("")->Items();
    for (const std::string& subject : subjects) {
      for (long i = 1; i <= all->Count(); ++i) {
        if (all->Item(i)->Subject() == subject) items.push_back(all->Item(i));
      }
    }
    std::dynamic_pointer_cast<maildir::MaildirExplorer>(explorer)->select(items);
  }

  ItemStep recorder() {
    return [this](AddinContext& ctx, const Ref<ol::OutlookItem>& item, long& count) {
      seen.push_back(item->Subject());
      if (onItem) onItem(ctx, item);
      ++count;
    };
  }

  // The item of a folder with that subject.
  Ref<ol::OutlookItem> item(const std::string& subject, const std::string& maildirName = "") {
    Ref<ol::Items> all = folder(maildirName)->Items();
    for (long i = 1; i <= all->Count(); ++i) {
      if (all->Item(i)->Subject() == subject) return all->Item(i);
    }
    return nullptr;
  }
  // Answers the next message box, which must show this text, with its OK button.
  void expectMessage(const std::string& text) { env.ui.answerMsgBox(forms::vbOK, text); }
  // The last message box shown.
  forms::Shown lastBox() const {
    const auto& shown = env.ui.transcript();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
      if (it->kind == forms::Shown::Kind::MessageBox) return *it;
    }
    return {};
  }

  AddinContext& ctx() { return env.ctx(); }
  std::vector<std::string> messages() const { return env.ui.messages(); }

  AddinEnvironment env;
  Ref<ol::Explorer> explorer;
  std::vector<std::string> seen;
  std::function<void(AddinContext&, const Ref<ol::OutlookItem>&)> onItem;

 private:
  int delivered_ = 0;
};

}  // namespace qb::test
