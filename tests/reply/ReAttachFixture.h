#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/AttachmentComment.h"
#include "engine/AttachmentRecords.h"
#include "engine/FormatsFixture.h"
#include "support/TestMail.h"

namespace qb::test {

// Mails whose attachments were swapped out: stored files on disk, a mail in the real Maildir
// carrying the comment and the info file that record them.
class ReAttachFixture : public FormatsFixture {
 protected:
  // Writes a stored file under the user folder, where the filing puts them; the full path.
  std::string storeFile(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = dir / "Documents" / "Korvex" / "Quillbox" / relative;
    writeFile(path, bytes);
    return path.string();
  }

  // One info-file line (CR LF ended); the name defaults to the stored file's.
  static std::string recordLine(const std::string& action, const std::string& path,
                                std::string name = "", const std::string& digest = "") {
    if (name.empty()) name = path.substr(path.find_last_of('/') + 1);
    return "2009-03-09 12:00:00;" + action + ";" + path + ";" + name + ";7;7 Byte;" + digest +
           ";;\r\n";
  }

  // A plain-text mail with the given attachments (name, content), delivered to the Inbox.
  static TestMail mailText(const std::string& subject,
                           const std::vector<std::pair<std::string, std::string>>& files = {}) {
    TestMail mail{.to = "", .subject = subject, .messageId = subject + "@test", .text = "Hello."};
    for (const auto& [name, content] : files)
      mail.attachments.push_back({.name = name, .bytes = content, .nameInType = false});
    return mail;
  }

  // Delivers the mail and gives it the comment and the info file for the records.
  Ref<ol::MailItem> processedMail(
      const std::string& subject, const std::string& records,
      const std::vector<std::pair<std::string, std::string>>& files = {}) {
    Ref<ol::MailItem> mail = deliver(mailText(subject, files));
    InsertComment(*ctx, mail, records, ol::olFormatPlain);
    return reread(mail);
  }

  AttachmentRecords recordsOf(const Ref<ol::MailItem>& mail) {
    Ref<ol::Attachments> attachments;
    AttachmentRecords records;
    GetAttachments(*ctx, mail, attachments, records, false);
    return records;
  }

  // The mail as the store has it now.
  Ref<ol::MailItem> reread(const Ref<ol::MailItem>& mail) {
    return std::dynamic_pointer_cast<ol::MailItem>(
        env->session().GetItemFromID(mail->EntryID(), ""));
  }

  // File name -> (type, content) of every attachment.
  std::map<std::string, std::pair<int, std::string>> attachmentsOf(const Ref<ol::MailItem>& mail) {
    std::map<std::string, std::pair<int, std::string>> out;
    Ref<ol::Attachments> attachments = mail->Attachments();
    const std::filesystem::path copy = dir / "attachment-copy";
    for (long i = 1; i <= attachments->Count(); ++i) {
      Ref<ol::Attachment> attachment = attachments->Item(i);
      attachment->SaveAsFile(copy.string());
      out[attachment->FileName()] = {attachment->Type(), readFile(copy)};
    }
    std::filesystem::remove(copy);
    return out;
  }

  bool hasComment(const Ref<ol::MailItem>& mail) {
    return mail->Body().find("<-- Quillbox -->") != std::string::npos;
  }

  static bool exists(const std::string& path) { return std::filesystem::exists(path); }
};

}  // namespace qb::test
