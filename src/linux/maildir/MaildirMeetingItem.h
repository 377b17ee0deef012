#pragma once

#include "host/platform/OutlookItems.h"
#include "linux/maildir/MaildirMailItem.h"

namespace qb::maildir {

// A calendar invitation, cancellation or response (text/calendar inside the mail) as Outlook
// shows it: a meeting item of class 53 to 57 over the same stored message.
class MaildirMeetingItem : public ol::MeetingItem {
 public:
  explicit MaildirMeetingItem(Ref<MaildirMailItem> mail) : mail_(std::move(mail)) {}

  // The meeting class of a message class, 0 when it is not a meeting message.
  static int classOf(const std::string& messageClass);

  Ref<MaildirMailItem> mail() const { return mail_; }

  int Class() override { return classOf(mail_->MessageClass()); }
  Ref<ol::Folder> Parent() override { return mail_->Parent(); }
  std::string EntryID() override { return mail_->EntryID(); }
  std::string MessageClass() override { return mail_->MessageClass(); }
  std::string Subject() override { return mail_->Subject(); }
  void SetSubject(const std::string& s) override { mail_->SetSubject(s); }
  std::string Body() override { return mail_->Body(); }
  void SetBody(const std::string& b) override { mail_->SetBody(b); }
  Ref<ol::Attachments> Attachments() override { return mail_->Attachments(); }
  Ref<ol::UserProperties> UserProperties() override { return mail_->UserProperties(); }
  std::time_t CreationTime() override { return mail_->CreationTime(); }
  int Sensitivity() override { return mail_->Sensitivity(); }
  bool Saved() override { return mail_->Saved(); }
  void Save() override { mail_->Save(); }
  void SaveAs(const std::string& path, int type) override { mail_->SaveAs(path, type); }
  void Delete() override { mail_->Delete(); }
  Ref<ol::OutlookItem> Move(Ref<ol::Folder> destination) override;
  Ref<ol::Inspector> GetInspector() override { return mail_->GetInspector(); }
  void Display() override { mail_->Display(); }
  void Close(int saveMode) override { mail_->Close(saveMode); }
  ol::ItemEvents& Events() override { return mail_->Events(); }

  Ref<ol::Recipients> Recipients() override { return mail_->Recipients(); }
  std::string SenderName() override { return mail_->SenderName(); }
  std::time_t ReceivedTime() override { return mail_->ReceivedTime(); }
  // There is no calendar behind a Maildir store.
  Ref<ol::AppointmentItem> GetAssociatedAppointment(bool) override { return nullptr; }
  void Send() override { mail_->Send(); }

 private:
  Ref<MaildirMailItem> mail_;
};

}  // namespace qb::maildir
