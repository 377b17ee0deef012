#pragma once

#include <string>

#include "host/platform/OutlookFolders.h"
#include "host/platform/OutlookItems.h"
#include "host/platform/OutlookUi.h"
#include "host/platform/Ref.h"

// The root of Outlook's object model: the application and its session.
namespace qb::ol {

// OlItemType for CreateItem
inline constexpr int olMailItem = 0;
inline constexpr int olAppointmentItem = 1;

// MsoAppLanguageID
inline constexpr int msoLanguageIDUI = 2;

// What the extended store-access session attaches to (the host session's MAPIOBJECT).
class MapiObject {
 public:
  virtual ~MapiObject() = default;
};

class LanguageSettings {
 public:
  virtual ~LanguageSettings() = default;
  // 1031 German, 1033 English; throws PlatformError when the id cannot be read.
  virtual int LanguageID(int idKind) = 0;
};

class NameSpace {
 public:
  virtual ~NameSpace() = default;
  // The default folder of the default store, created on demand (olFolderInbox, ...).
  virtual Ref<Folder> GetDefaultFolder(int folderType) = 0;
  // Give back what EntryID and StoreID gave; an empty StoreID searches every store. Throw
  // PlatformError when nothing has that identity (any more).
  virtual Ref<Folder> GetFolderFromID(const std::string& entryID,
                                      const std::string& storeID = "") = 0;
  virtual Ref<OutlookItem> GetItemFromID(const std::string& entryID,
                                         const std::string& storeID = "") = 0;
  // The top folder of each store.
  virtual Ref<ol::Folders> Folders() = 0;
  virtual std::string CurrentProfileName() = 0;
  virtual Ref<ol::MapiObject> MAPIOBJECT() = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual Ref<NameSpace> Session() = 0;
  virtual Ref<NameSpace> GetNamespace(const std::string& type) = 0;  // "MAPI"
  // "16.0.0.0"; the first two characters give the major version.
  virtual std::string Version() = 0;
  virtual Ref<Explorer> ActiveExplorer() = 0;    // nullptr when none is open
  virtual Ref<Inspector> ActiveInspector() = 0;  // nullptr when none is open
  virtual Ref<ol::Explorers> Explorers() = 0;
  virtual Ref<ol::Inspectors> Inspectors() = 0;
  // olMailItem: a new, unsaved mail (EntryID "").
  virtual Ref<OutlookItem> CreateItem(int itemType) = 0;
  virtual Ref<ol::LanguageSettings> LanguageSettings() = 0;
};

}  // namespace qb::ol
