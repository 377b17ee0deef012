#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"
#include "host/platform/Signal.h"

namespace qb {

// The classic command bar (or menu) of one explorer on hosts below version 14: the bar, its ten
// buttons and their clicks. One per explorer wrapper; built once, at the wrapper's start or its
// first activation.
class clsCommandBar {
 public:
  explicit clsCommandBar(AddinContext& ctx) : ctx_(ctx) {}
  ~clsCommandBar();
  clsCommandBar(const clsCommandBar&) = delete;
  clsCommandBar& operator=(const clsCommandBar&) = delete;

  // The buttons go on the bar "Quillbox" ("Options" "OptionsCheckBoxMenuBar") or into a
  // "Korvex" menu of the menu bar; tagged with the wrapper's key. Does nothing once built.
  void CreateCommandBar(const Ref<ol::Explorer>& explorer, int key);
  // Remembers where the user left the bar, then lets go of it; the bar itself is temporary and
  // goes with the host's window.
  void RemoveCommandBar();
  void DeleteBar();
  bool built() const { return built_; }

 private:
  struct Button;
  void click(const std::string& command);
  Ref<ol::OutlookItem> firstSelected() const;

  AddinContext& ctx_;
  Ref<ol::Explorer> explorer_;
  Ref<ol::CommandBar> m_cbBar;           // the bar, when the buttons are on a bar
  Ref<ol::CommandBarControl> m_cbbMenu;  // the popup, when they are in the menu
  Ref<ol::CommandBarControl> m_cbbProgram, m_cbbSaveAttachments, m_cbbOpenAttachment,
      m_cbbOpenAttachmentsFolder, m_cbbPrintAttachments, m_cbbViewPictures, m_cbbDeleteAttachments,
      m_cbbSaveMails, m_cbbSetup, m_cbbHelp;
  std::vector<Connection> clicks_;
  bool built_ = false;
};

// The classic bar of an item window (hosts below version 12): nine buttons tagged with the
// window's key, and their clicks, which work on that window.
class clsInspCommandBar {
 public:
  clsInspCommandBar(AddinContext& ctx, Ref<ol::Inspector> inspector)
      : ctx_(ctx), inspector_(std::move(inspector)) {}
  ~clsInspCommandBar();
  clsInspCommandBar(const clsInspCommandBar&) = delete;
  clsInspCommandBar& operator=(const clsInspCommandBar&) = delete;

  const Ref<ol::CommandBar>& bar() const { return m_objInspCmdBar; }

 private:
  friend std::unique_ptr<clsInspCommandBar> CreateInspectorCommandBar(AddinContext&,
                                                                      const Ref<ol::Inspector>&,
                                                                      int, bool);
  void click(const std::string& command);

  AddinContext& ctx_;
  Ref<ol::Inspector> inspector_;
  Ref<ol::CommandBar> m_objInspCmdBar;
  std::vector<Ref<ol::CommandBarControl>> buttons_;
  std::vector<Connection> clicks_;
};

// Builds the item window's bar, replacing any bar "Quillbox" the window has; the Word-editor
// variant copies the faces of the explorer bar's buttons.
std::unique_ptr<clsInspCommandBar> CreateInspectorCommandBar(AddinContext& ctx,
                                                             const Ref<ol::Inspector>& inspector,
                                                             int key, bool wordEditor);
// Remembers where the user put the item window's bar (its OnUpdate).
void SaveInspectorBarPosition(AddinContext& ctx, const Ref<ol::Inspector>& inspector);

// The bar of that name, or nothing.
Ref<ol::CommandBar> GetCommandBar(const Ref<ol::CommandBars>& bars, const std::string& name);
// The control found on the bar (nested popups included) by its tag, or nothing.
Ref<ol::CommandBarControl> GetCommandBarButton(const Ref<ol::CommandBar>& bar,
                                               const std::string& tag);
// The button's picture from "pic" + name + ".bmp" and its mask from "msk" + name + ".bmp" in the
// program folder's "Icons"; the built-in face when either cannot be loaded.
void SetPicture(AddinContext& ctx, const Ref<ol::CommandBarControl>& button,
                const std::string& name, long faceId);

}  // namespace qb
