#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/Outlook.h"
#include "host/platform/Ref.h"

// The extended store-access library (objects "SafeOutlook.*") and the switch for the host's
// security prompts. They read what the object model withholds: address types, attachment sizes
// and content ids, body formats, stores with their data files, folder rights.
namespace qb::safe {

// MAPI property tags read through Fields.
inline constexpr std::uint32_t PR_SENDER_ADDRTYPE = 0x0C1E001E;
inline constexpr std::uint32_t PR_SMTP_ADDRESS = 0x39FE001E;
inline constexpr std::uint32_t PR_ATTACH_CONTENT_ID = 0x3712001E;
// A message's rights, a number as text made of the MAPI_ACCESS_* bits: without
// MAPI_ACCESS_MODIFY a change of the message cannot be saved.
inline constexpr std::uint32_t PR_ACCESS = 0x0FF40003;
inline constexpr long MAPI_ACCESS_MODIFY = 0x1;
inline constexpr long MAPI_ACCESS_READ = 0x2;
inline constexpr long MAPI_ACCESS_DELETE = 0x4;

// StoreKind
inline constexpr int skPstAnsi = 1;
inline constexpr int skPstUnicode = 2;
inline constexpr int skPrimaryExchangeMailbox = 3;
inline constexpr int skDelegateExchangeMailbox = 4;
inline constexpr int skPublicFolders = 5;
inline constexpr int skOther = 6;

class RDOAttachment {
 public:
  virtual ~RDOAttachment() = default;
  virtual int Type() = 0;
  virtual std::string FileName() = 0;
  virtual std::int64_t FileSize() = 0;
  // The property's value as text, "" when the attachment has none.
  virtual std::string Fields(std::uint32_t propTag) = 0;
};

class RDOAttachments {
 public:
  virtual ~RDOAttachments() = default;
  virtual long Count() = 0;
  virtual Ref<RDOAttachment> Item(long index) = 0;  // 1-based
};

class RDOAddressEntry {
 public:
  virtual ~RDOAddressEntry() = default;
  virtual std::string Name() = 0;
  virtual std::string Address() = 0;
  virtual std::string Type() = 0;  // "SMTP"
  virtual int DisplayType() = 0;   // 1 = distribution list
  // Names of a distribution list's members; empty for a single address.
  virtual std::vector<std::string> Members() = 0;
  virtual std::string Fields(std::uint32_t propTag) = 0;
};

class RDOMail {
 public:
  virtual ~RDOMail() = default;
  virtual std::string EntryID() = 0;
  virtual std::string MessageClass() = 0;
  virtual int BodyFormat() = 0;
  virtual Ref<RDOAttachments> Attachments() = 0;
  virtual Ref<RDOAddressEntry> Sender() = 0;
  virtual std::string Fields(std::uint32_t propTag) = 0;
  // Removes the message for good (not into Deleted Items).
  virtual void Delete() = 0;
};

class RDOItems {
 public:
  virtual ~RDOItems() = default;
  virtual long Count() = 0;
  virtual Ref<RDOMail> Item(long index) = 0;
  // Removes the message for good.
  virtual void Remove(long index) = 0;
};

class RDOACE {
 public:
  virtual ~RDOACE() = default;
  virtual std::string Name() = 0;
  virtual Ref<RDOAddressEntry> AddressEntry() = 0;
  virtual bool CanReadItems() = 0;
  virtual bool CanEditOwn() = 0;
  virtual bool CanEditAll() = 0;
  virtual bool CanDeleteOwn() = 0;
  virtual bool CanDeleteAll() = 0;
  virtual bool CanCreateItems() = 0;
};

class RDOACL {
 public:
  virtual ~RDOACL() = default;
  virtual long Count() = 0;
  virtual Ref<RDOACE> Item(long index) = 0;
};

class RDOFolders;

class RDOFolder {
 public:
  virtual ~RDOFolder() = default;
  virtual std::string EntryID() = 0;
  virtual std::string StoreID() = 0;
  virtual std::string Name() = 0;
  virtual std::string FolderPath() = 0;
  virtual std::string DefaultMessageClass() = 0;
  virtual Ref<RDOFolders> Folders() = 0;
  virtual Ref<RDOItems> Items() = 0;
  // Permission entries; empty where the store has none (no Exchange store).
  virtual Ref<RDOACL> ACL() = 0;
  // Deletes the folder with its items and sub-folders for good.
  virtual void Delete() = 0;
};

class RDOFolders {
 public:
  virtual ~RDOFolders() = default;
  virtual long Count() = 0;
  virtual Ref<RDOFolder> Item(long index) = 0;
};

class RDOStore {
 public:
  virtual ~RDOStore() = default;
  virtual bool Default() = 0;
  virtual int StoreKind() = 0;
  // The store's data path (for a Maildir++ store its root folder).
  virtual std::string PstPath() = 0;
  virtual std::string OstPath() = 0;
  virtual bool IsCached() = 0;
  virtual std::string Name() = 0;
  virtual std::string EntryID() = 0;
  virtual Ref<RDOFolder> GetRootFolder() = 0;
};

class RDOStores {
 public:
  virtual ~RDOStores() = default;
  virtual long Count() = 0;
  virtual Ref<RDOStore> Item(long index) = 0;
};

// "SafeOutlook.SecureRDOSession"
class RDOSession {
 public:
  virtual ~RDOSession() = default;
  virtual void Logon(const std::string& profileName, const std::string& password, bool showDialog,
                     bool newSession, long parentWindow) = 0;
  // Attaches to the host session (NameSpace::MAPIOBJECT).
  virtual void SetMAPIOBJECT(Ref<ol::MapiObject> mapiObject) = 0;
  virtual bool LoggedOn() = 0;
  virtual std::string ProfileName() = 0;
  // Throw PlatformError when nothing has that identity.
  virtual Ref<RDOMail> GetMessageFromID(const std::string& entryID,
                                        const std::string& storeID = "") = 0;
  virtual Ref<RDOFolder> GetFolderFromID(const std::string& entryID,
                                         const std::string& storeID = "") = 0;
  // An Outlook folder path ("\\Store\Inbox\Sub"); throws PlatformError when missing.
  virtual Ref<RDOFolder> GetFolderFromPath(const std::string& folderPath) = 0;
  virtual Ref<RDOStores> Stores() = 0;
  // nullptr: there is no Exchange public-folders store.
  virtual Ref<RDOStore> FindExchangePublicFoldersStore() = 0;
  // The folder picker; nullptr when the user cancels.
  virtual Ref<RDOFolder> PickFolder(Ref<RDOFolder> startFolder = nullptr) = 0;
};

// "SafeOutlook.SecureMail": reads a host mail's protected properties.
class SecureMail {
 public:
  virtual ~SecureMail() = default;
  // The mail is saved first when it has no EntryID yet. nullptr clears it.
  virtual void SetItem(Ref<ol::MailItem> mail) = 0;
  virtual std::string Fields(std::uint32_t propTag) = 0;
  virtual Ref<RDOAddressEntry> Sender() = 0;
  virtual int BodyFormat() = 0;
};

// "SafeOutlook.SecureInspector": the item shown in a host inspector.
class SecureInspector {
 public:
  virtual ~SecureInspector() = default;
  virtual void SetItem(Ref<ol::Inspector> inspector) = 0;
  virtual Ref<SecureMail> CurrentItem() = 0;
};

class SafeRecipient {
 public:
  virtual ~SafeRecipient() = default;
  virtual std::string Name() = 0;
  virtual std::string Address() = 0;
};

class SafeRecipients {
 public:
  virtual ~SafeRecipients() = default;
  virtual long Count() = 0;
  virtual Ref<SafeRecipient> Item(long index) = 0;
};

// "SafeOutlook.SecureMAPIUtils"
class SecureMAPIUtils {
 public:
  virtual ~SecureMAPIUtils() = default;
  // The address-book dialog; nullptr when the user cancels.
  virtual Ref<SafeRecipients> AddressBook(Ref<SafeRecipients> recipients, const std::string& title,
                                          bool oneAddress, bool forceResolution, int recipLists,
                                          const std::string& toLabel, const std::string& ccLabel,
                                          const std::string& bccLabel) = 0;
  virtual void CleanUp() = 0;
};

// "SafeOutlook.SecureCurrentUser"
class SecureCurrentUser {
 public:
  virtual ~SecureCurrentUser() = default;
  virtual std::string Name() = 0;  // "Unknown" when the profile names nobody
};

// "AddInExpress.OutlookSecurityManager"
class OutlookSecurityManager {
 public:
  virtual ~OutlookSecurityManager() = default;
  virtual bool DisableOOMWarnings() = 0;
  virtual void SetDisableOOMWarnings(bool disable) = 0;
};

// Creates the components, as CreateObject does with their names. A component that cannot be
// created throws PlatformError.
class SafeComponents {
 public:
  virtual ~SafeComponents() = default;
  virtual Ref<RDOSession> CreateRDOSession() = 0;
  virtual Ref<SecureMail> CreateSecureMail() = 0;
  virtual Ref<SecureInspector> CreateSecureInspector() = 0;
  virtual Ref<SecureMAPIUtils> CreateSecureMAPIUtils() = 0;
  virtual Ref<SecureCurrentUser> CreateSecureCurrentUser() = 0;
  virtual Ref<OutlookSecurityManager> CreateSecurityManager() = 0;
};

}  // namespace qb::safe
