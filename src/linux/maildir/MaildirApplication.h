#pragma once

#include "host/platform/Clipboard.h"
#include "host/platform/Outlook.h"
#include "linux/maildir/Session.h"

namespace qb::maildir {

// The host application over one open profile. The host program opens explorers and inspectors
// through its collections, which raise NewExplorer and NewInspector.
class MaildirApplication : public ol::Application {
 public:
  explicit MaildirApplication(Ref<maildir::Session> session);

  // Opens the profile of $XDG_CONFIG_HOME/quillbox/host.ini, creating it and its store on the
  // first start.
  static Ref<MaildirApplication> start();

  Ref<maildir::Session> session() const { return session_; }
  // The desktop's clipboard, which the item windows' Paste takes its text from.
  void useClipboard(Clipboard& clipboard);

  Ref<ol::NameSpace> Session() override { return session_; }
  Ref<ol::NameSpace> GetNamespace(const std::string& type) override;
  std::string Version() override;
  Ref<ol::Explorer> ActiveExplorer() override;
  Ref<ol::Inspector> ActiveInspector() override;
  Ref<ol::Explorers> Explorers() override;
  Ref<ol::Inspectors> Inspectors() override;
  Ref<ol::OutlookItem> CreateItem(int itemType) override;
  Ref<ol::LanguageSettings> LanguageSettings() override;

 private:
  Ref<maildir::Session> session_;
  Ref<MaildirExplorers> explorers_;
  Ref<MaildirInspectors> inspectors_;
};

}  // namespace qb::maildir
