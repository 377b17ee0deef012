#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"
#include "host/platform/Signal.h"

namespace qb {

class ComAddIn;
class clsInspWraps;
class clsInspCommandBar;

// One wrapper per tracked item window: the window and the mail, appointment or meeting item it
// shows, whose events it routes.
class clsInspWrap {
 public:
  clsInspWrap(ComAddIn& addin, clsInspWraps& owner);
  ~clsInspWrap();

  void setMailItem(Ref<ol::MailItem> mail);
  void setAppointmentItem(Ref<ol::AppointmentItem> appointment);
  void setMeetingItem(Ref<ol::MeetingItem> meeting);
  void setInspector(Ref<ol::Inspector> inspector);
  void setKey(std::uint16_t key) { key_ = key; }
  std::uint16_t Key() const { return key_; }
  const Ref<ol::Inspector>& inspector() const { return inspector_; }
  // The classic bar of hosts below version 12, for mails that are not templates.
  void InitButton();

 private:
  void Open();
  void Send(bool& cancel);
  void AttachmentAdd(const Ref<ol::Attachment>& attachment);
  void Respond(const Ref<ol::OutlookItem>& response, const std::string& action);
  void Forward(const Ref<ol::OutlookItem>& forward);
  void Write();
  void PropertyChange(const std::string& name);
  void InspectorClose();
  void connectItem(ol::ItemEvents& events);
  AddinContext& ctx();

  ComAddIn& addin_;
  clsInspWraps& owner_;
  Ref<ol::Inspector> inspector_;
  Ref<ol::OutlookItem> item_;  // whichever kind it is
  Ref<ol::MailItem> mail_;
  Ref<ol::AppointmentItem> appointment_;
  Ref<ol::MeetingItem> meeting_;
  std::uint16_t key_ = 0;
  std::unique_ptr<clsInspCommandBar> m_objInspCmdBar;  // the classic bar of hosts below 12
  Connection open_, send_, attachmentAdd_, reply_, replyAll_, forward_, write_, propertyChange_,
      close_, updateBar_;
};

// The item-window wrappers, keyed by the decimal text of a 16-bit counter that wraps around.
class clsInspWraps {
 public:
  explicit clsInspWraps(ComAddIn& addin) : addin_(addin) {}
  void AddInspector(const Ref<ol::Inspector>& inspector);
  // Removes the entry of that key when it is that very wrapper; it lives on until the event
  // that asked for its removal has finished.
  std::shared_ptr<clsInspWrap> RemoveInspector(std::uint16_t key, clsInspWrap* wrapper);
  std::size_t Count() const { return wrappers_.size(); }
  std::uint16_t nextKey() const { return nextKey_; }
  void setNextKey(std::uint16_t key) { nextKey_ = key; }

 private:
  ComAddIn& addin_;
  std::map<std::string, std::shared_ptr<clsInspWrap>> wrappers_;
  std::uint16_t nextKey_ = 0;
};

// The item classes the wrapper treats as meeting items: requests, cancellations and responses.
bool IsMeetingItemClass(int itemClass);

}  // namespace qb
