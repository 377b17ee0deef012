/*
 * Adapts the Maildir++ session objects to the extended store-access interfaces. Each wrapper holds
 * a shared reference to a maildir object (a mail item, folder, item collection or session),
 * forwards its calls, and builds fresh wrappers on each access instead of caching them. Lookups
 * cast the generic object-model objects back to the maildir types and turn anything else into a
 * type-mismatch error; a meeting item is unwrapped to its underlying mail. An RDO session must be
 * bound by Logon or SetMAPIOBJECT before any call that reaches the session. The folder picker and
 * address book defer to callbacks on the owning MaildirSafeComponents, which the session and
 * utilities keep only by reference.
 */
#include "linux/maildir/SafeOutlookImpl.h"

#include <strings.h>

#include "host/platform/Error.h"
#include "linux/maildir/MaildirAttachments.h"
#include "linux/maildir/MaildirFolder.h"
#include "linux/maildir/MaildirMailItem.h"
#include "linux/maildir/MaildirMeetingItem.h"
#include "linux/maildir/MaildirNames.h"

namespace qb::maildir {

namespace {

using namespace qb::safe;

// Every collection here raises the same subscript error; being [[noreturn]] lets NoAcl::Item end
// without a return statement.
[[noreturn]] void outOfRange(long index) {
  throw PlatformError(ErrSubscriptOutOfRange, "Subscript out of range: " + std::to_string(index));
}

class AddressEntry : public RDOAddressEntry {
 public:
  AddressEntry(std::string name, std::string address)
      : name_(std::move(name)), address_(std::move(address)) {}
  std::string Name() override { return name_.empty() ? address_ : name_; }
  std::string Address() override { return address_; }
  // Any address containing '@' counts as SMTP; anything else has an empty type.
  std::string Type() override { return address_.find('@') != std::string::npos ? "SMTP" : ""; }
  int DisplayType() override { return 0; }
  std::vector<std::string> Members() override { return {}; }
  // Only the SMTP-address and address-type tags are answered; every other tag gives an empty
  // string.
  std::string Fields(std::uint32_t tag) override {
    if (tag == PR_SMTP_ADDRESS) return address_;
    if (tag == PR_SENDER_ADDRTYPE) return Type();
    return "";
  }

 private:
  std::string name_, address_;
};

class Attachment : public RDOAttachment {
 public:
  // index is the zero-based position in the mail's attachment list; info is the entry taken when
  // the collection was built.
  Attachment(Ref<MaildirMailItem> mail, std::size_t index, MimeAttachment info)
      : mail_(std::move(mail)), index_(index), info_(std::move(info)) {}
  int Type() override { return info_.type; }
  std::string FileName() override { return info_.fileName; }
  // The size is asked of the mail's view on each call rather than taken from info_.
  std::int64_t FileSize() override {
    return static_cast<std::int64_t>(mail_->view().attachmentSize(index_));
  }
  std::string Fields(std::uint32_t tag) override {
    return tag == PR_ATTACH_CONTENT_ID ? info_.contentId : "";
  }

 private:
  Ref<MaildirMailItem> mail_;
  std::size_t index_;
  MimeAttachment info_;
};

// The attachment list is read once, at construction, so Count and Item answer from the same list
// for the wrapper's lifetime.
class Attachments : public RDOAttachments {
 public:
  explicit Attachments(Ref<MaildirMailItem> mail)
      : mail_(std::move(mail)), list_(mail_->view().attachments()) {}
  long Count() override { return static_cast<long>(list_.size()); }
  // Indexes are one-based: with 3 attachments, 1..3 map to positions 0..2, and 0 or 4 throws
  // subscript out of range.
  Ref<RDOAttachment> Item(long index) override {
    if (index < 1 || index > Count()) outOfRange(index);
    auto at = static_cast<std::size_t>(index - 1);
    return std::make_shared<Attachment>(mail_, at, list_[at]);
  }

 private:
  Ref<MaildirMailItem> mail_;
  std::vector<MimeAttachment> list_;
};

class Mail : public RDOMail {
 public:
  explicit Mail(Ref<MaildirMailItem> mail) : mail_(std::move(mail)) {}
  std::string EntryID() override { return mail_->EntryID(); }
  std::string MessageClass() override { return mail_->MessageClass(); }
  int BodyFormat() override { return mail_->BodyFormat(); }
  // The elaborated "class Attachments" is needed because this member function's name hides the
  // type.
  Ref<RDOAttachments> Attachments() override { return std::make_shared<class Attachments>(mail_); }
  Ref<RDOAddressEntry> Sender() override {
    MimeAddress from = mail_->view().from();
    return std::make_shared<AddressEntry>(from.name, from.address);
  }
  // Every tag other than PR_ACCESS is answered by the sender's address entry, so PR_SMTP_ADDRESS
  // gives the From address.
  std::string Fields(std::uint32_t tag) override {
    if (tag == PR_ACCESS) {
      // A message that would not be written back byte for byte is never rewritten.
      long access = MAPI_ACCESS_READ | MAPI_ACCESS_DELETE;
      if (mail_->view().reproducible()) access |= MAPI_ACCESS_MODIFY;
      // The access flags are returned as their decimal number in a string.
      return std::to_string(access);
    }
    return Sender()->Fields(tag);
  }
  void Delete() override { mail_->destroy(); }

 private:
  Ref<MaildirMailItem> mail_;
};

// A null item, or one from another provider, fails both casts and throws a type mismatch.
Ref<MaildirMailItem> asMaildirMail(const Ref<ol::OutlookItem>& item) {
  auto mail = std::dynamic_pointer_cast<MaildirMailItem>(item);
  if (auto meeting = std::dynamic_pointer_cast<MaildirMeetingItem>(item)) mail = meeting->mail();
  if (!mail) throw PlatformError(ErrTypeMismatch, "Type mismatch: not a mail of this store");
  return mail;
}

// Indexes pass straight to the object-model collection, so its own range checks and base apply.
class Items : public RDOItems {
 public:
  explicit Items(Ref<ol::Items> items) : items_(std::move(items)) {}
  long Count() override { return items_->Count(); }
  Ref<RDOMail> Item(long index) override {
    return std::make_shared<Mail>(asMaildirMail(items_->Item(index)));
  }
  // Remove destroys the message itself, not just its place in this collection.
  void Remove(long index) override { asMaildirMail(items_->Item(index))->destroy(); }

 private:
  Ref<ol::Items> items_;
};

// Folders here have no permission entries: the count is zero and every index is out of range.
class NoAcl : public RDOACL {
 public:
  long Count() override { return 0; }
  Ref<RDOACE> Item(long index) override { outOfRange(index); }
};

class Folder : public RDOFolder {
 public:
  explicit Folder(Ref<MaildirFolder> folder) : folder_(std::move(folder)) {}
  std::string EntryID() override { return folder_->EntryID(); }
  std::string StoreID() override { return folder_->StoreID(); }
  std::string Name() override { return folder_->Name(); }
  std::string FolderPath() override { return folder_->FolderPath(); }
  std::string DefaultMessageClass() override { return folder_->DefaultMessageClass(); }
  Ref<RDOFolders> Folders() override;
  Ref<RDOItems> Items() override { return std::make_shared<class Items>(folder_->Items()); }
  Ref<RDOACL> ACL() override { return std::make_shared<NoAcl>(); }
  void Delete() override { folder_->store()->deleteFolder(folder_->folder(), true); }

 private:
  Ref<MaildirFolder> folder_;
};

// Only MaildirFolder objects can be wrapped; a null folder or one of another kind throws a type
// mismatch.
Ref<RDOFolder> wrap(const Ref<ol::Folder>& folder) {
  auto maildir = std::dynamic_pointer_cast<MaildirFolder>(folder);
  if (!maildir) throw PlatformError(ErrTypeMismatch, "Type mismatch: not a folder of this store");
  return std::make_shared<Folder>(maildir);
}

class Folders : public RDOFolders {
 public:
  explicit Folders(Ref<ol::Folders> folders) : folders_(std::move(folders)) {}
  long Count() override { return folders_->Count(); }
  Ref<RDOFolder> Item(long index) override { return wrap(folders_->Item(index)); }

 private:
  Ref<ol::Folders> folders_;
};

// Defined after the Folders class, because it needs that type to be complete.
Ref<RDOFolders> Folder::Folders() {
  return std::make_shared<class Folders>(folder_->Folders());
}

class StoreEntry : public RDOStore {
 public:
  StoreEntry(Ref<Session> session, Ref<Store> store, bool isDefault)
      : session_(std::move(session)), store_(std::move(store)), default_(isDefault) {}
  // StoreList sets this flag for the first store only, the one Session::defaultStore returns.
  bool Default() override { return default_; }
  // A Maildir++ store is a personal store whose data path is its root folder.
  int StoreKind() override { return skPstUnicode; }
  std::string PstPath() override { return store_->root().string(); }
  std::string OstPath() override { return ""; }
  bool IsCached() override { return false; }
  std::string Name() override { return store_->name(); }
  std::string EntryID() override { return store_->storeId(); }
  // The store's top folder is found by the name kTopName, through the session that owns the store.
  Ref<RDOFolder> GetRootFolder() override { return wrap(session_->folderObject(store_, kTopName)); }

 private:
  Ref<Session> session_;
  Ref<Store> store_;
  bool default_;
};

class StoreList : public RDOStores {
 public:
  explicit StoreList(Ref<Session> session) : session_(std::move(session)) {}
  long Count() override { return static_cast<long>(session_->stores().size()); }
  // Index 1 is the first store of the session and is therefore marked as the default.
  Ref<RDOStore> Item(long index) override {
    if (index < 1 || index > Count()) outOfRange(index);
    return std::make_shared<StoreEntry>(
        session_, session_->stores()[static_cast<std::size_t>(index - 1)], index == 1);
  }

 private:
  Ref<Session> session_;
};

class RdoSession : public RDOSession {
 public:
  RdoSession(Ref<Session> profileSession, MaildirSafeComponents& owner)
      : profileSession_(std::move(profileSession)), owner_(owner) {}

  // Only the profile name is checked; the other arguments are ignored. An empty name or the
  // current profile's name binds the session given at construction, and any other name throws a
  // logon failure.
  void Logon(const std::string& profileName, const std::string&, bool, bool, long) override {
    if (!profileName.empty() && profileName != profileSession_->CurrentProfileName())
      throw PlatformError(ErrMapiLogonFailed,
                          "The profile \"" + profileName + "\" does not exist.");
    session_ = profileSession_;
  }
  // Binds to the session behind a SessionMapiObject's weak pointer. If the object is of another
  // kind or its session is gone, session_ is cleared before the throw, so a failed call also logs
  // the session off.
  void SetMAPIOBJECT(Ref<ol::MapiObject> mapiObject) override {
    auto object = std::dynamic_pointer_cast<SessionMapiObject>(mapiObject);
    session_ = object ? object->session.lock() : nullptr;
    if (!session_) throw PlatformError(ErrTypeMismatch, "Type mismatch: MAPIOBJECT");
  }
  // True after a successful Logon or SetMAPIOBJECT.
  bool LoggedOn() override { return session_ != nullptr; }
  std::string ProfileName() override { return session()->CurrentProfileName(); }
  Ref<RDOMail> GetMessageFromID(const std::string& entryID, const std::string& storeID) override {
    return std::make_shared<Mail>(asMaildirMail(session()->GetItemFromID(entryID, storeID)));
  }
  Ref<RDOFolder> GetFolderFromID(const std::string& entryID, const std::string& storeID) override {
    return wrap(session()->GetFolderFromID(entryID, storeID));
  }
  Ref<RDOFolder> GetFolderFromPath(const std::string& folderPath) override;
  Ref<RDOStores> Stores() override { return std::make_shared<StoreList>(session()); }
  // There is no Exchange store, so the result is always null.
  Ref<RDOStore> FindExchangePublicFoldersStore() override { return nullptr; }
  Ref<RDOFolder> PickFolder(Ref<RDOFolder> startFolder) override {
    // With no picker set, null is returned, the same answer as a user who cancels.
    return owner_.folderPicker ? owner_.folderPicker(startFolder) : nullptr;
  }

 private:
  // Every call that needs the session goes through here, so using the session before it is bound
  // throws not-logged-on.
  Ref<Session> session() {
    if (!session_) throw PlatformError(ErrMapiNotLoggedOn, "Not logged on.");
    return session_;
  }
  Ref<Session> profileSession_;
  Ref<Session> session_;
  MaildirSafeComponents& owner_;
};

Ref<RDOFolder> RdoSession::GetFolderFromPath(const std::string& path) {
  // "\\Store\Folder\Sub"
  std::string rest = path.rfind("\\\\", 0) == 0 ? path.substr(2) : path;
  std::vector<std::string> names;
  std::size_t start = 0;
  // The "<=" lets the loop also run after the last separator, so "Mail\Inbox" gives Mail and
  // Inbox, a trailing backslash adds an empty name, and an empty path gives one empty name.
  while (start <= rest.size()) {
    std::size_t sep = rest.find('\\', start);
    if (sep == std::string::npos) sep = rest.size();
    names.push_back(rest.substr(start, sep - start));
    start = sep + 1;
  }
  // The first name is looked up among the session's top folders, which are the stores, and each
  // later name among the previous folder's children; "\\Mail\Inbox\Sub" walks Mail, then Inbox,
  // then Sub.
  Ref<ol::Folders> level = session()->Folders();
  Ref<ol::Folder> folder;
  for (const std::string& name : names) {
    folder = level->Item(name);
    // A null result at any level stops the walk with not-found for the whole path.
    if (!folder) throw PlatformError(ErrMapiNotFound, "The folder \"" + path + "\" was not found.");
    level = folder->Folders();
  }
  if (!folder) throw PlatformError(ErrMapiNotFound, "The folder \"" + path + "\" was not found.");
  return wrap(folder);
}

class SecureMailImpl : public SecureMail {
 public:
  // A mail with no EntryID yet is saved first, so that there is a message file to wrap; a null
  // mail clears the item.
  void SetItem(Ref<ol::MailItem> mail) override {
    if (mail && mail->EntryID().empty()) mail->Save();
    mail_ = mail ? asMaildirMail(mail) : nullptr;
  }
  std::string Fields(std::uint32_t tag) override { return mail()->Fields(tag); }
  Ref<RDOAddressEntry> Sender() override { return mail()->Sender(); }
  // Unlike Fields and Sender, this answers 0 instead of throwing when no item is set.
  int BodyFormat() override { return mail_ ? mail_->BodyFormat() : 0; }

 private:
  // A new Mail wrapper is built on each call, over the same maildir item.
  Ref<Mail> mail() {
    if (!mail_) throw PlatformError(ErrObjectNotSet, "Object variable not set: Item");
    return std::make_shared<Mail>(mail_);
  }
  Ref<MaildirMailItem> mail_;
};

class SecureInspectorImpl : public SecureInspector {
 public:
  void SetItem(Ref<ol::Inspector> inspector) override { inspector_ = std::move(inspector); }
  // A SecureMail is returned even with no inspector, or when the current item is not a mail; its
  // item is then unset and Fields or Sender throw object-not-set. A mail item of another provider
  // throws a type mismatch here.
  Ref<SecureMail> CurrentItem() override {
    auto mail = std::make_shared<SecureMailImpl>();
    if (inspector_)
      mail->SetItem(std::dynamic_pointer_cast<ol::MailItem>(inspector_->CurrentItem()));
    return mail;
  }

 private:
  Ref<ol::Inspector> inspector_;
};

class MapiUtils : public SecureMAPIUtils {
 public:
  explicit MapiUtils(MaildirSafeComponents& owner) : owner_(owner) {}
  // Only the title reaches the callback; with none set, null stands for a cancelled dialog.
  Ref<SafeRecipients> AddressBook(Ref<SafeRecipients>, const std::string& title, bool, bool, int,
                                  const std::string&, const std::string&,
                                  const std::string&) override {
    return owner_.addressBook ? owner_.addressBook(title) : nullptr;
  }
  void CleanUp() override {}

 private:
  MaildirSafeComponents& owner_;
};

class CurrentUser : public SecureCurrentUser {
 public:
  explicit CurrentUser(std::string name) : name_(std::move(name)) {}
  // An empty user name in the profile is reported as "Unknown".
  std::string Name() override { return name_.empty() ? "Unknown" : name_; }

 private:
  std::string name_;
};

// The flag is only stored and reported back; nothing in this file acts on it.
class SecurityManager : public OutlookSecurityManager {
 public:
  bool DisableOOMWarnings() override { return disabled_; }
  void SetDisableOOMWarnings(bool disable) override { disabled_ = disable; }

 private:
  bool disabled_ = false;
};

}  // namespace

// The session gets a reference to this object so that PickFolder can reach folderPicker.
Ref<safe::RDOSession> MaildirSafeComponents::CreateRDOSession() {
  return std::make_shared<RdoSession>(session_, *this);
}
Ref<safe::SecureMail> MaildirSafeComponents::CreateSecureMail() {
  return std::make_shared<SecureMailImpl>();
}
Ref<safe::SecureInspector> MaildirSafeComponents::CreateSecureInspector() {
  return std::make_shared<SecureInspectorImpl>();
}
Ref<safe::SecureMAPIUtils> MaildirSafeComponents::CreateSecureMAPIUtils() {
  return std::make_shared<MapiUtils>(*this);
}
Ref<safe::SecureCurrentUser> MaildirSafeComponents::CreateSecureCurrentUser() {
  // The user name is copied from the profile once, when the object is created.
  return std::make_shared<CurrentUser>(session_->profile().userName);
}
Ref<safe::OutlookSecurityManager> MaildirSafeComponents::CreateSecurityManager() {
  return std::make_shared<SecurityManager>();
}

}  // namespace qb::maildir
