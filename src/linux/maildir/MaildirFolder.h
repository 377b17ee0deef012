#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/platform/OutlookFolders.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/Store.h"

namespace qb::maildir {

class Session;

// One Maildir++ folder of a store (or the store's top folder, which holds no mail).
class MaildirFolder : public ol::Folder {
 public:
  MaildirFolder(Ref<Session> session, Ref<Store> store, std::string folder)
      : session_(std::move(session)), store_(std::move(store)), folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  Ref<Store> store() const { return store_; }

  std::string EntryID() override { return folderEntryId(folder_); }
  std::string StoreID() override { return store_->storeId(); }
  std::string Name() override { return store_->displayName(folder_); }
  std::string FolderPath() override;
  Ref<ol::Folders> Folders() override;
  Ref<ol::Items> Items() override;
  long UnReadItemCount() override;
  std::string DefaultMessageClass() override;
  Ref<ol::Folder> Parent() override;
  void Delete() override;

 private:
  Ref<Session> session_;
  Ref<Store> store_;
  std::string folder_;
};

// The sub-folders of a folder, or (with no parent) the top folders of every store.
class MaildirFolders : public ol::Folders {
 public:
  MaildirFolders(Ref<Session> session, Ref<Store> store, std::string parent)
      : session_(std::move(session)), store_(std::move(store)), parent_(std::move(parent)) {}
  explicit MaildirFolders(Ref<Session> session) : session_(std::move(session)) {}

  long Count() override;
  Ref<ol::Folder> Item(long index) override;
  Ref<ol::Folder> Item(const std::string& name) override;
  Ref<ol::Folder> Add(const std::string& name, int type) override;
  void Remove(long index) override;

 private:
  std::vector<Ref<ol::Folder>> list();
  Ref<Session> session_;
  Ref<Store> store_;  // nullptr: the stores' top folders
  std::string parent_;
};

// "\\" + store name + "\" + the folder names from the top down.
std::string folderPathOf(const Store& store, const std::string& folder);

}  // namespace qb::maildir
