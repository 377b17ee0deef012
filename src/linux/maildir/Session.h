#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/Outlook.h"
#include "linux/common/WrittenDigests.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

class MaildirExplorers;
class MaildirInspectors;

// The open profile: its stores, and the explorers and inspectors the host shows. It is the
// object model's NameSpace and the hub the items, folders and windows reach each other through.
class Session : public ol::NameSpace, public std::enable_shared_from_this<Session> {
 public:
  // Opens every store of the profile (creating a missing store root) and resolves what an
  // interrupted write left in them.
  static Ref<Session> open(Profile profile);
  ~Session() override;

  const Profile& profile() const { return profile_; }
  const std::vector<Ref<Store>>& stores() const { return stores_; }
  Ref<Store> defaultStore() const { return stores_.front(); }
  Ref<Store> storeById(const std::string& storeId) const;  // nullptr when unknown
  bool german() const { return profile_.languageId == 1031; }

  Ref<ol::Folder> folderObject(Ref<Store> store, const std::string& folder);
  Ref<ol::OutlookItem> itemObject(Ref<Store> store, const std::string& folder,
                                  const MessageFile& file);
  // A new, unsaved mail that Save puts into the default store's Drafts.
  Ref<ol::MailItem> newMail();
  // Reports mails that other programs delivered into watched folders (Items.ItemAdd). The host
  // calls it when a folder's new/ or cur/ changes, or on a timer.
  void checkForNewMail();
  // A folder for files the session needs for a while (forwarded attachments); removed with it.
  std::filesystem::path scratchDir();

  // The host's window collections. The application owns them (the windows hold items, which
  // hold the session), so the session only refers to them; throws when there is no host.
  void attachWindows(Ref<MaildirExplorers> explorers, Ref<MaildirInspectors> inspectors);
  Ref<MaildirExplorers> explorers() const;
  Ref<MaildirInspectors> inspectors() const;
  // Where the digests of saved attachments are handed, for the host's file digests (it owns
  // them and outlives the session); none by default.
  void keepWrittenDigests(linux_::WrittenDigests* digests) { writtenDigests_ = digests; }
  linux_::WrittenDigests* writtenDigests() const { return writtenDigests_; }

  Ref<ol::Folder> GetDefaultFolder(int folderType) override;
  Ref<ol::Folder> GetFolderFromID(const std::string& entryID, const std::string& storeID) override;
  Ref<ol::OutlookItem> GetItemFromID(const std::string& entryID,
                                     const std::string& storeID) override;
  Ref<ol::Folders> Folders() override;
  std::string CurrentProfileName() override { return profile_.name; }
  Ref<ol::MapiObject> MAPIOBJECT() override;

 private:
  explicit Session(Profile profile);
  std::vector<Ref<Store>> storesFor(const std::string& storeId) const;

  Profile profile_;
  std::vector<Ref<Store>> stores_;
  std::weak_ptr<MaildirExplorers> explorers_;
  std::weak_ptr<MaildirInspectors> inspectors_;
  linux_::WrittenDigests* writtenDigests_ = nullptr;
  std::filesystem::path scratch_;
};

// What the extended store-access session attaches to.
class SessionMapiObject : public ol::MapiObject {
 public:
  explicit SessionMapiObject(std::weak_ptr<Session> session) : session(std::move(session)) {}
  std::weak_ptr<Session> session;
};

// "Name <address>", "address" or "Name" as one recipient.
MimeAddress parseAddress(const std::string& text);
std::string formatAddress(const MimeAddress& address);

}  // namespace qb::maildir
