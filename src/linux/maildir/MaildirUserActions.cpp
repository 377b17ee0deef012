/*
 * Carries out the Reply, Reply All, Forward and Send buttons through the item model's own methods:
 * it shows a response that was built, and closes a window whose item was sent.
 */
#include "linux/maildir/MaildirUserActions.h"

namespace qb::maildir {

Ref<ol::MailItem> respond(const Ref<ol::MailItem>& mail, Response kind) {
  Ref<ol::MailItem> response;
  switch (kind) {
    case Response::Reply:
      response = mail->Reply();
      break;
    case Response::ReplyAll:
      response = mail->ReplyAll();
      break;
    case Response::Forward:
      response = mail->Forward();
      break;
  }
  // Only a mail that was actually built is displayed; nullptr is passed back as it is.
  if (response) response->Display();
  return response;
}

bool sendFromWindow(const Ref<ol::Inspector>& inspector) {
  auto item = inspector->CurrentItem();
  // Starts as cancelled, so an item that is none of the three kinds, or whose Send raised no
  // event, counts as not sent.
  bool cancelled = true;
  // Send raises the item's Send event first; a cancelled send leaves the item where it was.
  auto connection =
      Connect(item->Events().Send, [&cancelled](bool& cancel) { cancelled = cancel; });
  if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item)) {
    mail->Send();
  } else if (auto appointment = std::dynamic_pointer_cast<ol::AppointmentItem>(item)) {
    appointment->Send();
  } else if (auto meeting = std::dynamic_pointer_cast<ol::MeetingItem>(item)) {
    meeting->Send();
  }
  connection.reset();
  if (cancelled) return false;
  inspector->Close(ol::olDiscard);
  return true;
}

}  // namespace qb::maildir
