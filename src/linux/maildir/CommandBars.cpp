/*
 * Models Office command bars and their controls entirely in memory, as trees of shared objects. A
 * BarList owns its Bars, each Bar owns a ControlList, and a popup Control owns a nested
 * ControlList; children point back to their owning list only through weak pointers, so the owner's
 * vector alone keeps them alive and Delete just drops an entry from it. Lookups walk these trees
 * depth first, with a zero type, a zero id and an empty tag acting as wildcards. The two exported
 * builders start from the same standard bars and differ only in the item window's Edit popup.
 */
#include "linux/maildir/CommandBars.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "host/platform/Error.h"

namespace qb::maildir {

namespace {

class ControlList;

class Control : public ol::CommandBarControl, public std::enable_shared_from_this<Control> {
 public:
  Control(std::weak_ptr<ControlList> owner, int type, long id);

  long Id() override { return id_; }
  int Type() override { return type_; }
  std::string Caption() override { return caption_; }
  void SetCaption(const std::string& v) override { caption_ = v; }
  std::string Tag() override { return tag_; }
  void SetTag(const std::string& v) override { tag_ = v; }
  std::string TooltipText() override { return tooltip_; }
  void SetTooltipText(const std::string& v) override { tooltip_ = v; }
  int Style() override { return style_; }
  void SetStyle(int v) override { style_ = v; }
  long FaceId() override { return faceId_; }
  void SetFaceId(long v) override { faceId_ = v; }
  std::string Picture() override { return picture_; }
  void SetPicture(const std::string& v) override { picture_ = v; }
  std::string Mask() override { return mask_; }
  void SetMask(const std::string& v) override { mask_ = v; }
  void CopyFace() override;
  void PasteFace() override;
  bool BeginGroup() override { return beginGroup_; }
  void SetBeginGroup(bool v) override { beginGroup_ = v; }
  bool Visible() override { return visible_; }
  void SetVisible(bool v) override { visible_ = v; }
  bool Enabled() override { return enabled_; }
  void SetEnabled(bool v) override { enabled_ = v; }
  Ref<ol::CommandBarControls> Controls() override;
  void Execute() override;
  void Delete() override;
  ol::CommandBarControlEvents& Events() override { return events_; }

  Ref<ol::CommandBarControl> find(int type, long id, const std::string& tag, bool recursive);

 private:
  // Weak, so a list and its controls do not keep each other alive; Delete does nothing once the
  // list is gone.
  std::weak_ptr<ControlList> owner_;
  int type_;
  long id_;
  std::string caption_, tag_, tooltip_, picture_, mask_;
  // A new control starts as a visible, enabled caption button with face 0.
  int style_ = ol::msoButtonCaption;
  long faceId_ = 0;
  bool beginGroup_ = false, visible_ = true, enabled_ = true;
  // Set only for popups, so Controls() answers null for every other control type.
  Ref<ControlList> children_;
  ol::CommandBarControlEvents events_;
};

class ControlList : public ol::CommandBarControls,
                    public std::enable_shared_from_this<ControlList> {
 public:
  long Count() override { return static_cast<long>(list.size()); }
  // One-based, as in Office: Item(1) is list[0], and 0 or anything past Count throws.
  Ref<ol::CommandBarControl> Item(long index) override {
    if (index < 1 || index > Count())
      throw PlatformError(ErrSubscriptOutOfRange,
                          "Subscript out of range: " + std::to_string(index));
    return list[static_cast<std::size_t>(index - 1)];
  }
  Ref<ol::CommandBarControl> Add(int type, long id, long before, bool temporary) override {
    // Created through make_shared, which shared_from_this in Execute, Delete and find relies on.
    auto control = std::make_shared<Control>(weak_from_this(), type, id);
    // before puts the control ahead of that one-based position, so 1 makes it first; 0 or any
    // out-of-range value appends.
    if (before >= 1 && before <= Count())
      list.insert(list.begin() + (before - 1), control);
    else
      list.push_back(control);
    return control;
  }
  Ref<ol::CommandBarControl> find(int type, long id, const std::string& tag, bool recursive) {
    // Children are searched in list order, and the first hit in any subtree ends the search.
    for (const auto& control : list)
      if (auto hit = control->find(type, id, tag, recursive)) return hit;
    return nullptr;
  }
  std::vector<Ref<Control>> list;
};

// The face clipboard of CopyFace and PasteFace.
struct Face {
  long faceId = 0;
  std::string picture, mask;
};
// One static face shared by every control of every bar in the process; until CopyFace runs,
// PasteFace gives face 0 and an empty picture and mask.
Face& clipboardFace() {
  static Face face;
  return face;
}

Control::Control(std::weak_ptr<ControlList> owner, int type, long id)
    : owner_(std::move(owner)), type_(type), id_(id) {
  if (type == ol::msoControlPopup) children_ = std::make_shared<ControlList>();
}

void Control::CopyFace() {
  clipboardFace() = {faceId_, picture_, mask_};
}

void Control::PasteFace() {
  faceId_ = clipboardFace().faceId;
  picture_ = clipboardFace().picture;
  mask_ = clipboardFace().mask;
}

Ref<ol::CommandBarControls> Control::Controls() {
  return children_;
}

void Control::Execute() {
  bool cancelDefault = false;
  // Raises Click with cancelDefault false; no default action follows, so what handlers set in it
  // is not read.
  events_.Click.emit(shared_from_this(), cancelDefault);
}

void Control::Delete() {
  // Compares shared pointers, so only this very control leaves the list; anyone still holding a
  // reference keeps a working object.
  if (auto owner = owner_.lock()) std::erase(owner->list, shared_from_this());
}

Ref<ol::CommandBarControl> Control::find(int type, long id, const std::string& tag,
                                         bool recursive) {
  // Each criterion counts only when given: find(0, 22, "", ...) matches any control with id 22. A
  // control is checked before its children.
  bool match =
      (type == 0 || type == type_) && (id == 0 || id == id_) && (tag.empty() || tag == tag_);
  if (match) return shared_from_this();
  // Without recursive, only the controls of the list searched are tried, not their popups'
  // children.
  return recursive && children_ ? children_->find(type, id, tag, true) : nullptr;
}

class BarList;

class Bar : public ol::CommandBar {
 public:
  Bar(std::weak_ptr<BarList> owner, std::string name, int position)
      : owner_(std::move(owner)), name_(std::move(name)), position_(position) {}
  std::string Name() override { return name_; }
  Ref<ol::CommandBarControls> Controls() override { return controls_; }
  Ref<ol::CommandBarControl> FindControl(int type, long id, const std::string& tag,
                                         bool recursive) override {
    return controls_->find(type, id, tag, recursive);
  }
  long Left() override { return left_; }
  void SetLeft(long v) override { left_ = v; }
  long Top() override { return top_; }
  void SetTop(long v) override { top_ = v; }
  int Position() override { return position_; }
  void SetPosition(int v) override { position_ = v; }
  long RowIndex() override { return rowIndex_; }
  void SetRowIndex(long v) override { rowIndex_ = v; }
  bool Visible() override { return visible_; }
  void SetVisible(bool v) override { visible_ = v; }
  void Delete() override;

  Ref<ControlList> controls_ = std::make_shared<ControlList>();

 private:
  std::weak_ptr<BarList> owner_;
  std::string name_;
  int position_;
  // A new bar starts at 0,0 on row 1 and visible.
  long left_ = 0, top_ = 0, rowIndex_ = 1;
  bool visible_ = true;
};

class BarList : public ol::CommandBars, public std::enable_shared_from_this<BarList> {
 public:
  long Count() override { return static_cast<long>(list.size()); }
  Ref<ol::CommandBar> Item(long index) override {
    if (index < 1 || index > Count())
      throw PlatformError(ErrSubscriptOutOfRange,
                          "Subscript out of range: " + std::to_string(index));
    return list[static_cast<std::size_t>(index - 1)];
  }
  Ref<ol::CommandBar> Item(const std::string& name) override {
    for (const auto& bar : list)
      if (strcasecmp(bar->Name().c_str(), name.c_str()) == 0) return bar;
    return nullptr;
  }
  Ref<ol::CommandBar> Add(const std::string& name, int position, bool temporary) override {
    // A name already present in any case throws, so bar names stay unique regardless of case.
    if (Item(name))
      throw PlatformError(ErrInvalidProcedureCall,
                          "Invalid procedure call: the bar exists: " + name);
    auto bar = std::make_shared<Bar>(weak_from_this(), name, position);
    list.push_back(bar);
    // Listeners hear OnUpdate only after the bar is in the list.
    events_.OnUpdate.emit();
    return bar;
  }
  Ref<ol::CommandBarControl> FindControl(int type, long id, const std::string& tag,
                                         bool visible) override {
    for (const auto& bar : list)
      if (auto hit = bar->FindControl(type, id, tag, true))
        if (!visible || (bar->Visible() && hit->Visible())) return hit;
    return nullptr;
  }
  ol::CommandBarsEvents& Events() override { return events_; }

  std::vector<Ref<Bar>> list;

 private:
  ol::CommandBarsEvents events_;
};

void Bar::Delete() {
  if (auto owner = owner_.lock())
    std::erase_if(owner->list, [this](const Ref<Bar>& b) { return b.get() == this; });
}

Ref<BarList> standardBars() {
  auto bars = std::make_shared<BarList>();
  auto menu = bars->Add("Menu Bar", ol::msoBarTop, false);
  auto file = menu->Controls()->Add(ol::msoControlPopup, 30002, 0, false);
  file->SetCaption("&File");
  auto close = file->Controls()->Add(ol::msoControlButton, kIdClose, 0, false);
  close->SetCaption("&Close");
  auto logoff = file->Controls()->Add(ol::msoControlButton, kIdCloseAndLogOff, 0, false);
  logoff->SetCaption("Close and &Log Off");
  auto help = menu->Controls()->Add(ol::msoControlPopup, kIdHelpMenu, 0, false);
  help->SetCaption("&Help");
  // "Standard" starts with no controls.
  bars->Add("Standard", ol::msoBarTop, false);
  return bars;
}

}  // namespace

Ref<ol::CommandBars> explorerCommandBars() {
  return standardBars();
}
Ref<ol::CommandBars> inspectorCommandBars() {
  Ref<BarList> bars = standardBars();
  // Inserted at position 2, between File and Help.
  auto edit = bars->Item("Menu Bar")->Controls()->Add(ol::msoControlPopup, kIdEditMenu, 2, false);
  edit->SetCaption("&Edit");
  edit->Controls()->Add(ol::msoControlButton, kIdPaste, 0, false)->SetCaption("&Paste");
  return bars;
}

}  // namespace qb::maildir
