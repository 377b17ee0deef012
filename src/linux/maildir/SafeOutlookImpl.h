#pragma once

#include <functional>

#include "host/platform/SafeOutlook.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

// The extended store access over the same Maildir++ stores. There is no Exchange here: folders
// have no permission entries (full rights), a store's data path is its Maildir++ root.
class MaildirSafeComponents : public safe::SafeComponents {
 public:
  explicit MaildirSafeComponents(Ref<Session> session) : session_(std::move(session)) {}

  // What the pickers show; unset, they answer as a user who cancels.
  std::function<Ref<safe::RDOFolder>(Ref<safe::RDOFolder>)> folderPicker;
  std::function<Ref<safe::SafeRecipients>(const std::string& title)> addressBook;

  Ref<safe::RDOSession> CreateRDOSession() override;
  Ref<safe::SecureMail> CreateSecureMail() override;
  Ref<safe::SecureInspector> CreateSecureInspector() override;
  Ref<safe::SecureMAPIUtils> CreateSecureMAPIUtils() override;
  Ref<safe::SecureCurrentUser> CreateSecureCurrentUser() override;
  Ref<safe::OutlookSecurityManager> CreateSecurityManager() override;

 private:
  Ref<Session> session_;
};

}  // namespace qb::maildir
