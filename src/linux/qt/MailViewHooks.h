#pragma once

#include <functional>
#include <string>

#include "host/platform/OutlookItems.h"

namespace qb::qt {

// What the host does for a shown mail that the object model does not offer.
struct MailViewHooks {
  // The attachment's content id without angle brackets, "" for none: how an HTML body names
  // the pictures it carries ("cid:").
  std::function<std::string(ol::Attachment&)> contentId;
  // Opens a link the person clicked with the desktop's application for it.
  std::function<void(const std::string& url)> openLink;
  // Opens an attachment as the host does (its blocked types refused); throws with the reason.
  std::function<void(ol::Attachment&)> openAttachment;
};

}  // namespace qb::qt
