#pragma once

#include <ctime>
#include <string>

#include "host/platform/Ref.h"
#include "host/platform/Signal.h"

// The items of Outlook's object model as the add-in uses them: mails, appointments, meeting
// items, their attachments, recipients and user properties. Indices are 1-based, as in Outlook.
// Every operation may throw PlatformError.
namespace qb::ol {

class Folder;
class Inspector;
class OutlookItem;
class MailItem;

// OlObjectClass values the add-in tests.
inline constexpr int olAppointment = 26;
inline constexpr int olContact = 40;
inline constexpr int olMail = 43;
inline constexpr int olMeetingRequest = 53;
inline constexpr int olMeetingCancellation = 54;
inline constexpr int olMeetingResponseNegative = 55;
inline constexpr int olMeetingResponsePositive = 56;
inline constexpr int olMeetingResponseTentative = 57;

// OlAttachmentType
inline constexpr int olByValue = 1;
inline constexpr int olEmbeddeditem = 5;

// OlBodyFormat
inline constexpr int olFormatUnspecified = 0;
inline constexpr int olFormatPlain = 1;
inline constexpr int olFormatHTML = 2;
inline constexpr int olFormatRichText = 3;

// OlSaveAsType
inline constexpr int olTXT = 0;
inline constexpr int olRTF = 1;
inline constexpr int olMSG = 3;
inline constexpr int olHTML = 5;
inline constexpr int olMSGUnicode = 9;
inline constexpr int olMHTML = 10;

// OlMailRecipientType
inline constexpr int olOriginator = 0;
inline constexpr int olTo = 1;
inline constexpr int olCC = 2;
inline constexpr int olBCC = 3;

// OlUserPropertyType
inline constexpr int olText = 1;

// OlSensitivity
inline constexpr int olNormal = 0;
inline constexpr int olPersonal = 1;
inline constexpr int olPrivate = 2;
inline constexpr int olConfidential = 3;

// OlInspectorClose
inline constexpr int olSave = 0;
inline constexpr int olDiscard = 1;
inline constexpr int olPromptForSave = 2;

class Attachment {
 public:
  virtual ~Attachment() = default;
  virtual std::string FileName() = 0;
  virtual std::string DisplayName() = 0;
  virtual long Index() = 0;
  virtual int Type() = 0;  // olByValue or olEmbeddeditem
  virtual long Size() = 0;
  virtual Ref<OutlookItem> Parent() = 0;
  // Writes the decoded content to the file (replacing it); streamed.
  virtual void SaveAsFile(const std::string& path) = 0;
  // Removes the attachment from its item; the caller saves the item afterwards.
  virtual void Delete() = 0;
};

class Attachments {
 public:
  virtual ~Attachments() = default;
  virtual long Count() = 0;
  virtual Ref<Attachment> Item(long index) = 0;
  // Attaches the file so that it becomes attachment number `position` (0 or beyond the end:
  // appended). Raises the item's AttachmentAdd event.
  virtual Ref<Attachment> Add(const std::string& source, long position = 0,
                              const std::string& displayName = "") = 0;
  virtual void Remove(long index) = 0;
};

class Recipient {
 public:
  virtual ~Recipient() = default;
  virtual std::string Name() = 0;
  virtual std::string Address() = 0;
  virtual int Type() = 0;  // olTo, olCC, olBCC
  virtual void SetType(int type) = 0;
  virtual bool Resolve() = 0;
  virtual void Delete() = 0;
};

class Recipients {
 public:
  virtual ~Recipients() = default;
  virtual long Count() = 0;
  virtual Ref<Recipient> Item(long index) = 0;
  // "Name <address>", a bare address or a name; added as olTo.
  virtual Ref<Recipient> Add(const std::string& nameOrAddress) = 0;
  virtual void Remove(long index) = 0;
  virtual bool ResolveAll() = 0;
};

class UserProperty {
 public:
  virtual ~UserProperty() = default;
  virtual std::string Name() = 0;
  virtual std::string Value() = 0;
  virtual void SetValue(const std::string& value) = 0;
  virtual void Delete() = 0;
};

class UserProperties {
 public:
  virtual ~UserProperties() = default;
  virtual long Count() = 0;
  virtual Ref<UserProperty> Item(long index) = 0;
  // nullptr when the item has no property of that name (compared without regard to case).
  virtual Ref<UserProperty> Find(const std::string& name) = 0;
  // Adds a text property (or returns the existing one of that name).
  virtual Ref<UserProperty> Add(const std::string& name, int type = olText) = 0;
  virtual void Remove(long index) = 0;
};

// The events every item raises. Cancellable events pass a bool& that a handler sets to true.
struct ItemEvents {
  Signal<> Open;
  Signal<bool&> Send;
  Signal<Ref<OutlookItem>, bool&> Reply;     // the new response
  Signal<Ref<OutlookItem>, bool&> ReplyAll;  // the new response
  Signal<Ref<OutlookItem>, bool&> Forward;   // the new forward
  Signal<bool&> Write;
  Signal<Ref<Attachment>> AttachmentAdd;
  Signal<const std::string&> PropertyChange;  // the property's name ("To", "Subject", ...)
  Signal<bool&> Close;
};

// What every kind of item offers.
class OutlookItem {
 public:
  virtual ~OutlookItem() = default;
  virtual int Class() = 0;
  virtual Ref<Folder> Parent() = 0;   // nullptr for an item that lies in no folder yet
  virtual std::string EntryID() = 0;  // "" until first saved
  virtual std::string MessageClass() = 0;
  virtual std::string Subject() = 0;
  virtual void SetSubject(const std::string& subject) = 0;
  virtual std::string Body() = 0;
  virtual void SetBody(const std::string& body) = 0;
  virtual Ref<ol::Attachments> Attachments() = 0;
  virtual Ref<ol::UserProperties> UserProperties() = 0;
  virtual std::time_t CreationTime() = 0;
  virtual int Sensitivity() = 0;
  virtual bool Saved() = 0;  // no unsaved changes
  virtual void Save() = 0;
  virtual void SaveAs(const std::string& path, int type = olMSG) = 0;
  // Moves the item into Deleted Items (from Deleted Items: removes it for good).
  virtual void Delete() = 0;
  // Returns the moved item; this object no longer stands for a stored message afterwards.
  virtual Ref<OutlookItem> Move(Ref<Folder> destination) = 0;
  // The item's window; opens none (an inspector comes from Display).
  virtual Ref<ol::Inspector> GetInspector() = 0;
  virtual void Display() = 0;
  virtual void Close(int saveMode) = 0;
  virtual ItemEvents& Events() = 0;
};

// What a contact item (class 40) offers besides what every item offers; the host's contact
// objects are OutlookItems that also implement this.
class ContactItem {
 public:
  virtual ~ContactItem() = default;
  virtual std::string FullName() = 0;
  virtual std::string Email1Address() = 0;
};

class MailItem : public OutlookItem {
 public:
  virtual std::string HTMLBody() = 0;
  // Regenerates the plain-text alternative from the HTML, as Outlook does.
  virtual void SetHTMLBody(const std::string& html) = 0;
  virtual int BodyFormat() = 0;
  // Changing a rich-text body to HTML converts its formatting; every change of format
  // regenerates the plain-text alternative.
  virtual void SetBodyFormat(int format) = 0;
  // The rich-text body as its bytes; "" when the body is no rich text of its own.
  virtual std::string RTFBody() = 0;
  virtual Ref<ol::Recipients> Recipients() = 0;
  virtual std::string To() = 0;  // display names joined by "; "
  virtual void SetTo(const std::string& to) = 0;
  virtual std::string CC() = 0;
  virtual std::string SenderName() = 0;
  virtual std::string SenderEmailAddress() = 0;
  virtual std::string SenderEmailType() = 0;  // "SMTP"
  virtual std::time_t ReceivedTime() = 0;
  virtual bool UnRead() = 0;
  virtual void SetUnRead(bool unread) = 0;
  // Stores the mail in the Outbox; nothing leaves the machine. Raises Send first.
  virtual void Send() = 0;
  // New responses; each raises the matching event on this mail.
  virtual Ref<MailItem> Reply() = 0;
  virtual Ref<MailItem> ReplyAll() = 0;
  virtual Ref<MailItem> Forward() = 0;
};

class AppointmentItem : public OutlookItem {
 public:
  virtual std::string Location() = 0;
  virtual void SetLocation(const std::string& location) = 0;
  virtual std::time_t Start() = 0;
  virtual std::time_t End() = 0;
  virtual int MeetingStatus() = 0;  // 0 = not a meeting
  virtual Ref<ol::Recipients> Recipients() = 0;
  virtual void Send() = 0;
};

// Meeting requests, cancellations and responses (classes 53 to 57).
class MeetingItem : public OutlookItem {
 public:
  virtual Ref<ol::Recipients> Recipients() = 0;
  virtual std::string SenderName() = 0;
  virtual std::time_t ReceivedTime() = 0;
  virtual Ref<AppointmentItem> GetAssociatedAppointment(bool addToCalendar) = 0;
  virtual void Send() = 0;
};

}  // namespace qb::ol
