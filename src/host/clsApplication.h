#pragma once

#include <map>
#include <memory>
#include <string>

#include "host/AddinContext.h"
#include "host/platform/Signal.h"

namespace qb {

class ComAddIn;
class clsExplorers;
class clsInit;
class clsCommandBar;

// One wrapper per explorer window.
class clsExplorer {
 public:
  explicit clsExplorer(ComAddIn& addin);
  ~clsExplorer();

  void Init(Ref<ol::Explorer> explorer, int key, clsExplorers* owner);
  void Activate();
  void SelectionChange();
  void Close();

  const Ref<ol::Explorer>& explorer() const { return explorer_; }
  int key() const { return key_; }
  void clearOwner() { owner_ = nullptr; }
  // The inspector watcher, made by the wrapper that runs the first-window initialisation.
  clsInit* inspectorWatcher() const { return init_.get(); }
  void setInspectorWatcher(std::unique_ptr<clsInit> init);

 private:
  ComAddIn& addin_;
  Ref<ol::Explorer> explorer_;
  int key_ = 0;
  clsExplorers* owner_ = nullptr;
  bool firstActivation_ = true;
  std::string lastEntryId_;  // the mail last seen in the selection
  std::unique_ptr<clsInit> init_;
  std::unique_ptr<clsCommandBar> commandBar_;  // the classic bar of hosts below version 14
  Connection activate_, selectionChange_, close_;
};

// The explorer wrappers, keyed by the decimal text of a running number.
class clsExplorers {
 public:
  explicit clsExplorers(ComAddIn& addin) : addin_(addin) {}
  ~clsExplorers();

  void Init(Ref<ol::Explorers> explorers);
  void Add(Ref<ol::Explorer> explorer);
  // Removes the entry of that key when it is that very wrapper. The wrapper lives on until the
  // event that asked for its removal has finished.
  std::shared_ptr<clsExplorer> Remove(int key, clsExplorer* wrapper);
  std::size_t Count() const { return wrappers_.size(); }

 private:
  ComAddIn& addin_;
  Ref<ol::Explorers> explorers_;
  std::map<std::string, std::shared_ptr<clsExplorer>> wrappers_;
  int nextKey_ = 0;
  Connection newExplorer_;
};

// Owns the explorer wrappers.
class clsApplication {
 public:
  explicit clsApplication(ComAddIn& addin);
  clsExplorers& explorers() { return *explorers_; }

 private:
  std::unique_ptr<clsExplorers> explorers_;
};

// Watches the host's item windows: wraps each new one, marks a new reply or forward built
// from the explorer, and winds the work down when the last one closes with no explorer open.
class clsInit {
 public:
  explicit clsInit(ComAddIn& addin);

 private:
  void NewInspector(const Ref<ol::Inspector>& inspector);
  void InspectorClose();

  ComAddIn& addin_;
  Ref<ol::Inspectors> inspectors_;
  Ref<ol::Inspector> inspector_;
  Connection newInspector_, inspectorClose_;
};

}  // namespace qb
