#pragma once

#include <string>

#include "host/platform/OutlookItems.h"
#include "host/platform/Ref.h"
#include "host/platform/Signal.h"

// Folders and item collections of Outlook's object model. Indices are 1-based.
namespace qb::ol {

class Folders;
class Items;

// OlDefaultFolders values the add-in asks for.
inline constexpr int olFolderDeletedItems = 3;
inline constexpr int olFolderOutbox = 4;
inline constexpr int olFolderSentMail = 5;
inline constexpr int olFolderInbox = 6;
inline constexpr int olFolderContacts = 10;
inline constexpr int olFolderDrafts = 16;
inline constexpr int olFolderJunk = 23;

struct ItemsEvents {
  Signal<Ref<OutlookItem>> ItemAdd;
};

// A view on the items of one folder. Sort orders the view; Restrict gives a new view that keeps
// the sort. A view is live: an item moved away or deleted drops out of it, so a walk from the
// last index to the first visits every remaining item once.
class Items {
 public:
  virtual ~Items() = default;
  virtual long Count() = 0;
  virtual Ref<OutlookItem> Item(long index) = 0;
  // Property "[ReceivedTime]" or "ReceivedTime" (also "CreationTime", "Subject").
  virtual void Sort(const std::string& property, bool descending = false) = 0;
  // Filters "[Attachment] > 0" and "[Anlage] > 0" (mails with at least one attachment);
  // "[Subject] = 'text'"; "[Email1Address] = 'addr'" for contacts.
  virtual Ref<ol::Items> Restrict(const std::string& filter) = 0;
  // First item matching the filter (same syntax as Restrict), nullptr when none.
  virtual Ref<OutlookItem> Find(const std::string& filter) = 0;
  virtual Ref<OutlookItem> FindNext() = 0;
  // Creates a new, unsaved item that will be saved into this folder.
  virtual Ref<OutlookItem> Add(int itemType = 0) = 0;
  virtual void Remove(long index) = 0;
  virtual ItemsEvents& Events() = 0;
};

class Folder {
 public:
  virtual ~Folder() = default;
  virtual std::string EntryID() = 0;
  virtual std::string StoreID() = 0;
  virtual std::string Name() = 0;
  // "\\" + store name + "\" + folder names joined by "\".
  virtual std::string FolderPath() = 0;
  virtual Ref<ol::Folders> Folders() = 0;
  virtual Ref<ol::Items> Items() = 0;
  // How many of its items are not read yet; reads no item.
  virtual long UnReadItemCount() = 0;
  // "IPM.Note" for mail folders, "IPM.Contact" for contacts, "IPM.Appointment" for calendars.
  virtual std::string DefaultMessageClass() = 0;
  virtual Ref<Folder> Parent() = 0;  // nullptr for a store's top folder
  virtual void Delete() = 0;
};

class Folders {
 public:
  virtual ~Folders() = default;
  virtual long Count() = 0;
  virtual Ref<Folder> Item(long index) = 0;
  // By name (without regard to case); nullptr when missing.
  virtual Ref<Folder> Item(const std::string& name) = 0;
  // Creates a sub-folder; throws PlatformError when it exists.
  virtual Ref<Folder> Add(const std::string& name, int type = 0) = 0;
  virtual void Remove(long index) = 0;
};

}  // namespace qb::ol
