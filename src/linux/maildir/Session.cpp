/*
 * Implements the open profile's session. It builds one Store per configured store, with the first
 * as the default, and resolves entry IDs to folder and item objects by trying those stores in
 * turn. Every folder and item it creates holds a shared pointer back to the session, while the
 * host's window collections are held only weakly and must be attached before explorers() or
 * inspectors() is used. A scratch directory is made on first request and removed in the
 * destructor. Plain parsing and formatting of single addresses is kept here as well.
 */
#include "linux/maildir/Session.h"

#include <cstdlib>

#include "host/platform/Error.h"
#include "linux/maildir/MaildirContactItem.h"
#include "linux/maildir/MaildirFolder.h"
#include "linux/maildir/MaildirMailItem.h"
#include "linux/maildir/MaildirMeetingItem.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MaildirUi.h"

namespace qb::maildir {

namespace fs = std::filesystem;

// An empty store list is rejected, so stores_.front() in defaultStore is always valid; the private
// constructor is why plain new is used.
Ref<Session> Session::open(Profile profile) {
  if (profile.stores.empty())
    throw PlatformError(ErrInvalidProcedureCall, "The profile has no store.");
  return Ref<Session>(new Session(std::move(profile)));
}

Session::Session(Profile profile) : profile_(std::move(profile)) {
  for (const StoreConfig& config : profile_.stores)
    stores_.push_back(std::make_shared<Store>(config, profile_.languageId));
}

Session::~Session() {
  std::error_code ec;
  // Removal errors go into ec, so a destructor never throws over a scratch folder it cannot
  // delete.
  if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

fs::path Session::scratchDir() {
  if (scratch_.empty()) {
    std::string pattern = (fs::temp_directory_path() / "quillbox-session-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why the buffer itself is passed and
    // kept afterwards as the path.
    if (!mkdtemp(pattern.data()))
      throw PlatformError(ErrPathAccess, "Cannot create a temporary folder");
    scratch_ = pattern;
  }
  return scratch_;
}

void Session::attachWindows(Ref<MaildirExplorers> explorers, Ref<MaildirInspectors> inspectors) {
  explorers_ = explorers;
  inspectors_ = inspectors;
}

Ref<MaildirExplorers> Session::explorers() const {
  if (auto open = explorers_.lock()) return open;
  throw PlatformError(ErrObjectNotSet, "The host has no windows.");
}

Ref<MaildirInspectors> Session::inspectors() const {
  if (auto open = inspectors_.lock()) return open;
  throw PlatformError(ErrObjectNotSet, "The host has no windows.");
}

void Session::checkForNewMail() {
  for (const Ref<Store>& store : stores_) store->poll();
}

// Null when no store has that id.
Ref<Store> Session::storeById(const std::string& storeId) const {
  for (const Ref<Store>& store : stores_)
    if (store->storeId() == storeId) return store;
  return nullptr;
}

// An empty id means every store; an unknown id gives an empty list, so lookups through it end in
// not-found.
std::vector<Ref<Store>> Session::storesFor(const std::string& storeId) const {
  if (storeId.empty()) return stores_;
  if (Ref<Store> store = storeById(storeId)) return {store};
  return {};
}

Ref<ol::Folder> Session::folderObject(Ref<Store> store, const std::string& folder) {
  return std::make_shared<MaildirFolder>(shared_from_this(), std::move(store), folder);
}

Ref<ol::OutlookItem> Session::itemObject(Ref<Store> store, const std::string& folder,
                                         const MessageFile& file) {
  // Compared by name, so that looking at an item never creates the contacts folder.
  if (folder == childMaildirName(kTopName, store->defaultFolderName(ol::olFolderContacts)))
    return std::make_shared<MaildirContactItem>(shared_from_this(), std::move(store), folder, file);
  // A mail whose message class gives a nonzero meeting class is wrapped as a meeting item around
  // the opened mail.
  auto mail = MaildirMailItem::open(shared_from_this(), std::move(store), folder, file);
  // The item's kind comes from its content (its class, from the store's summary of it).
  if (MaildirMeetingItem::classOf(mail->MessageClass()) != 0)
    return std::make_shared<MaildirMeetingItem>(mail);
  return mail;
}

Ref<ol::MailItem> Session::newMail() {
  return MaildirMailItem::create(shared_from_this(), defaultStore(),
                                 defaultStore()->defaultFolder(ol::olFolderDrafts));
}

Ref<ol::Folder> Session::GetDefaultFolder(int folderType) {
  return folderObject(defaultStore(), defaultStore()->defaultFolder(folderType));
}

// The decoded Maildir++ name is tried before the raw id; a default folder matches even if its
// directory does not exist yet.
Ref<ol::Folder> Session::GetFolderFromID(const std::string& entryID, const std::string& storeID) {
  // Ids given out before ";" was escaped are the Maildir++ names themselves.
  for (const std::string& folder : {maildirNameOfEntryId(entryID), entryID})
    for (const Ref<Store>& store : storesFor(storeID))
      if (store->folderExists(folder) || store->isDefaultFolder(folder))
        return folderObject(store, folder);
  throw PlatformError(ErrMapiNotFound, "The operation failed. An object could not be found.");
}

Ref<ol::OutlookItem> Session::GetItemFromID(const std::string& entryID,
                                            const std::string& storeID) {
  // An empty entry ID is never looked up; stores are tried in order and the first one that locates
  // the id wins.
  if (!entryID.empty())
    for (const Ref<Store>& store : storesFor(storeID))
      if (auto where = store->locate(entryID))
        return itemObject(store, where->first, where->second);
  throw PlatformError(ErrMapiNotFound, "The operation failed. An object could not be found.");
}

Ref<ol::Folders> Session::Folders() {
  return std::make_shared<MaildirFolders>(shared_from_this());
}

Ref<ol::MapiObject> Session::MAPIOBJECT() {
  // A weak pointer, so an attached RDO session never keeps this session alive and fails to bind
  // once it is gone.
  return std::make_shared<SessionMapiObject>(weak_from_this());
}

MimeAddress parseAddress(const std::string& text) {
  std::string t = text;
  t.erase(0, t.find_first_not_of(" \t"));
  // Blank input is emptied by the first erase; find_last_not_of then gives npos, and npos + 1
  // wraps to 0, so this erase is harmless.
  t.erase(t.find_last_not_of(" \t") + 1);
  std::size_t lt = t.rfind('<'), gt = t.rfind('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) {
    std::string name = t.substr(0, lt);
    name.erase(name.find_last_not_of(" \t\"") + 1);
    name.erase(0, name.find_first_not_of(" \t\""));
    return {name, t.substr(lt + 1, gt - lt - 1)};
  }
  if (t.find('@') != std::string::npos) return {"", t};
  return {t, ""};
}

// Either part alone is returned bare; both together give "\"Name\" <address>", which parseAddress
// splits back apart.
std::string formatAddress(const MimeAddress& a) {
  if (a.name.empty()) return a.address;
  if (a.address.empty()) return a.name;
  return "\"" + a.name + "\" <" + a.address + ">";
}

}  // namespace qb::maildir
