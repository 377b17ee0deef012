/*
 * Presents an open Session as the Outlook-style Application object. The constructor creates the
 * explorer and inspector collections and hands them to the session, and the accessors then fetch
 * them back through the session. Version, language and new items come from the session's profile
 * and its new-mail factory.
 */
#include "linux/maildir/MaildirApplication.h"

#include "host/platform/Error.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::maildir {

namespace {

// Answers the profile's language id whatever kind of language setting is asked for.
class ProfileLanguage : public ol::LanguageSettings {
 public:
  explicit ProfileLanguage(int id) : id_(id) {}
  int LanguageID(int idKind) override { return id_; }

 private:
  int id_;
};

}  // namespace

MaildirApplication::MaildirApplication(Ref<maildir::Session> session)
    : session_(std::move(session)),
      explorers_(std::make_shared<MaildirExplorers>()),
      inspectors_(std::make_shared<MaildirInspectors>(session_->german())) {
  session_->attachWindows(explorers_, inspectors_);
}

Ref<MaildirApplication> MaildirApplication::start() {
  return std::make_shared<MaildirApplication>(Session::open(loadProfile(profileFile())));
}

Ref<ol::NameSpace> MaildirApplication::GetNamespace(const std::string& type) {
  if (type != "MAPI")
    throw PlatformError(ErrInvalidProcedureCall, "Invalid procedure call: namespace " + type);
  return session_;
}

std::string MaildirApplication::Version() {
  std::string v = session_->profile().version;
  // Outlook reports four parts ("16.0.0.0"); a profile may give fewer.
  int dots = 0;
  for (char c : v) dots += c == '.';
  for (; dots < 3; ++dots) v += ".0";
  return v;
}

Ref<ol::Explorer> MaildirApplication::ActiveExplorer() {
  return session_->explorers()->active();
}
Ref<ol::Inspector> MaildirApplication::ActiveInspector() {
  return session_->inspectors()->active();
}
Ref<ol::Explorers> MaildirApplication::Explorers() {
  return session_->explorers();
}
void MaildirApplication::useClipboard(Clipboard& clipboard) {
  inspectors_->useClipboard(&clipboard);
}

Ref<ol::Inspectors> MaildirApplication::Inspectors() {
  return session_->inspectors();
}

Ref<ol::OutlookItem> MaildirApplication::CreateItem(int itemType) {
  if (itemType != ol::olMailItem)
    throw PlatformError(ErrInvalidProcedureCall, "Only mail items can be created in a mail store.");
  return session_->newMail();
}

Ref<ol::LanguageSettings> MaildirApplication::LanguageSettings() {
  return std::make_shared<ProfileLanguage>(session_->profile().languageId);
}

}  // namespace qb::maildir
