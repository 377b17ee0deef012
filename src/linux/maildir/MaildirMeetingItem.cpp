/*
 * Maps meeting message classes to item classes and moves meeting items through their mail.
 */
#include "linux/maildir/MaildirMeetingItem.h"

namespace qb::maildir {

// Classes are matched by prefix, so a longer class that starts with one of these still maps; any
// other class gives 0.
int MaildirMeetingItem::classOf(const std::string& messageClass) {
  auto starts = [&](const char* prefix) { return messageClass.rfind(prefix, 0) == 0; };
  if (starts("IPM.Schedule.Meeting.Request")) return ol::olMeetingRequest;
  if (starts("IPM.Schedule.Meeting.Canceled")) return ol::olMeetingCancellation;
  if (starts("IPM.Schedule.Meeting.Resp.Neg")) return ol::olMeetingResponseNegative;
  if (starts("IPM.Schedule.Meeting.Resp.Pos")) return ol::olMeetingResponsePositive;
  if (starts("IPM.Schedule.Meeting.Resp.Tent")) return ol::olMeetingResponseTentative;
  return 0;
}

Ref<ol::OutlookItem> MaildirMeetingItem::Move(Ref<ol::Folder> destination) {
  // The moved mail is wrapped again so that the caller keeps a meeting item.
  auto moved = std::dynamic_pointer_cast<MaildirMailItem>(mail_->Move(std::move(destination)));
  return std::make_shared<MaildirMeetingItem>(moved);
}

}  // namespace qb::maildir
