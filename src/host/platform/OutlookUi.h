#pragma once

#include <string>

#include "host/platform/OutlookFolders.h"
#include "host/platform/OutlookItems.h"
#include "host/platform/Ref.h"
#include "host/platform/Signal.h"

// The host's windows: explorers (folder views), inspectors (item windows), their command bars
// and the ribbon controls that call the add-in back. Indices are 1-based.
namespace qb::ol {

class CommandBar;
class CommandBarControl;

// MsoControlType
inline constexpr int msoControlButton = 1;
inline constexpr int msoControlPopup = 10;
// MsoButtonStyle
inline constexpr int msoButtonIcon = 1;
inline constexpr int msoButtonCaption = 2;
inline constexpr int msoButtonIconAndCaption = 3;
// MsoBarPosition
inline constexpr int msoBarLeft = 0;
inline constexpr int msoBarTop = 1;
inline constexpr int msoBarRight = 2;
inline constexpr int msoBarBottom = 3;
inline constexpr int msoBarFloating = 4;
// OlEditorType
inline constexpr int olEditorText = 1;
inline constexpr int olEditorHTML = 2;
inline constexpr int olEditorRTF = 3;
inline constexpr int olEditorWord = 4;

struct CommandBarControlEvents {
  Signal<Ref<CommandBarControl>, bool&> Click;  // control, cancel its default action
};

class CommandBarControl {
 public:
  virtual ~CommandBarControl() = default;
  virtual long Id() = 0;
  virtual int Type() = 0;
  virtual std::string Caption() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Tag() = 0;
  virtual void SetTag(const std::string& tag) = 0;
  virtual std::string TooltipText() = 0;
  virtual void SetTooltipText(const std::string& text) = 0;
  virtual int Style() = 0;
  virtual void SetStyle(int style) = 0;
  virtual long FaceId() = 0;
  virtual void SetFaceId(long faceId) = 0;
  // Pictures are image files (the button image and its transparency mask).
  virtual std::string Picture() = 0;
  virtual void SetPicture(const std::string& imageFile) = 0;
  virtual std::string Mask() = 0;
  virtual void SetMask(const std::string& imageFile) = 0;
  virtual void CopyFace() = 0;
  virtual void PasteFace() = 0;
  virtual bool BeginGroup() = 0;
  virtual void SetBeginGroup(bool begin) = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Enabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // For popups: the controls inside; nullptr for buttons.
  virtual Ref<class CommandBarControls> Controls() = 0;
  virtual void Execute() = 0;
  virtual void Delete() = 0;
  virtual CommandBarControlEvents& Events() = 0;
};

class CommandBarControls {
 public:
  virtual ~CommandBarControls() = default;
  virtual long Count() = 0;
  virtual Ref<CommandBarControl> Item(long index) = 0;
  // id 0 (or 1) is a custom control; before 0 appends.
  virtual Ref<CommandBarControl> Add(int type = msoControlButton, long id = 0, long before = 0,
                                     bool temporary = true) = 0;
};

class CommandBar {
 public:
  virtual ~CommandBar() = default;
  virtual std::string Name() = 0;
  virtual Ref<CommandBarControls> Controls() = 0;
  // By id and/or tag (0 / "" match anything), searching nested popups too; nullptr when none.
  virtual Ref<CommandBarControl> FindControl(int type, long id, const std::string& tag = "",
                                             bool recursive = true) = 0;
  virtual long Left() = 0;
  virtual void SetLeft(long left) = 0;
  virtual long Top() = 0;
  virtual void SetTop(long top) = 0;
  virtual int Position() = 0;
  virtual void SetPosition(int position) = 0;
  virtual long RowIndex() = 0;
  virtual void SetRowIndex(long rowIndex) = 0;
  virtual bool Visible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void Delete() = 0;
};

struct CommandBarsEvents {
  Signal<> OnUpdate;
};

class CommandBars {
 public:
  virtual ~CommandBars() = default;
  virtual long Count() = 0;
  virtual Ref<CommandBar> Item(long index) = 0;
  // By name ("Standard", "Menu Bar", ...); nullptr when missing.
  virtual Ref<CommandBar> Item(const std::string& name) = 0;
  virtual Ref<CommandBar> Add(const std::string& name, int position = msoBarTop,
                              bool temporary = true) = 0;
  virtual Ref<CommandBarControl> FindControl(int type, long id, const std::string& tag = "",
                                             bool visible = false) = 0;
  virtual CommandBarsEvents& Events() = 0;
};

// The control a ribbon callback is called for.
class RibbonControl {
 public:
  virtual ~RibbonControl() = default;
  virtual std::string Id() = 0;
  virtual std::string Tag() = 0;
};

class Selection {
 public:
  virtual ~Selection() = default;
  virtual long Count() = 0;
  virtual Ref<OutlookItem> Item(long index) = 0;
};

struct ExplorerEvents {
  Signal<> Activate;
  Signal<> SelectionChange;
  Signal<> Close;
};

class Explorer {
 public:
  virtual ~Explorer() = default;
  virtual Ref<Folder> CurrentFolder() = 0;
  // Changing the folder empties the selection.
  virtual void SetCurrentFolder(Ref<Folder> folder) = 0;
  virtual Ref<ol::Selection> Selection() = 0;
  virtual std::string Caption() = 0;
  virtual Ref<ol::CommandBars> CommandBars() = 0;
  virtual void Activate() = 0;
  virtual void Close() = 0;
  virtual ExplorerEvents& Events() = 0;
};

struct ExplorersEvents {
  Signal<Ref<Explorer>> NewExplorer;
};

class Explorers {
 public:
  virtual ~Explorers() = default;
  virtual long Count() = 0;
  virtual Ref<Explorer> Item(long index) = 0;
  // Opens a new explorer on the folder; raises NewExplorer.
  virtual Ref<Explorer> Add(Ref<Folder> folder) = 0;
  virtual ExplorersEvents& Events() = 0;
};

struct InspectorEvents {
  Signal<> Activate;
  Signal<> Close;
};

class Inspector {
 public:
  virtual ~Inspector() = default;
  virtual Ref<OutlookItem> CurrentItem() = 0;
  virtual int EditorType() = 0;
  virtual bool IsWordMail() = 0;
  // No Word editor exists here; nullptr.
  virtual Ref<void> WordEditor() = 0;
  virtual std::string Caption() = 0;
  virtual Ref<ol::CommandBars> CommandBars() = 0;
  virtual int WindowState() = 0;
  virtual void SetWindowState(int state) = 0;
  virtual void Activate() = 0;
  // olSave, olDiscard or olPromptForSave; the item's Close event may cancel.
  virtual void Close(int saveMode) = 0;
  virtual InspectorEvents& Events() = 0;
};

struct InspectorsEvents {
  Signal<Ref<Inspector>> NewInspector;
};

class Inspectors {
 public:
  virtual ~Inspectors() = default;
  virtual long Count() = 0;
  virtual Ref<Inspector> Item(long index) = 0;
  // Opens an item window; raises NewInspector.
  virtual Ref<Inspector> Add(Ref<OutlookItem> item) = 0;
  virtual InspectorsEvents& Events() = 0;
};

}  // namespace qb::ol
