/*
 * Binds one form control to one Qt widget. `apply` copies a single property into the widget inside
 * a FormWindow::Sync: the properties all kinds share are handled here, and the rest go to the
 * kind's `applyOwn`. `refresh` applies them all in an order that keeps hidden controls hidden.
 * `makeView` picks the view by ControlKind and checks with a dynamic cast that the control's class
 * matches. A person's action goes through the window's `act`, and `syncing` marks widget signals
 * caused by the renderer's own writes.
 */
#include "linux/qt/ControlView.h"

#include "forms/Controls.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"
#include "linux/qt/FormWindow.h"
#include "linux/qt/KindViews.h"
#include "linux/qt/QtText.h"

namespace qb::qt {

using forms::Property;

namespace {

// Names a property for error messages. A value the switch does not list shows as "#" followed by
// its number.
std::string propertyName(Property property) {
  switch (property) {
    case Property::Caption:
      return "Caption";
    case Property::Value:
      return "Value";
    case Property::List:
      return "List";
    case Property::Selection:
      return "Selection";
    case Property::Enabled:
      return "Enabled";
    case Property::Visible:
      return "Visible";
    case Property::Locked:
      return "Locked";
    case Property::ControlTipText:
      return "ControlTipText";
    case Property::Accelerator:
      return "Accelerator";
    case Property::Geometry:
      return "Geometry";
    case Property::Picture:
      return "Picture";
    case Property::Pages:
      return "Pages";
    case Property::Buttons:
      return "Buttons";
    case Property::Range:
      return "Range";
  }
  return "#" + std::to_string(static_cast<int>(property));
}

template <class T>
T& as(forms::Control& control) {
  // The kind is only a claim the control makes. The cast checks it, and a mismatch throws instead
  // of handing a view the wrong object.
  auto* typed = dynamic_cast<T*>(&control);
  if (!typed) {
    throw UnknownFormContent("the control " + control.name() + " says it is a " +
                             forms::kindName(control.kind()) + " but is none");
  }
  return *typed;
}

}  // namespace

ControlView::ControlView(FormWindow& window, forms::Control& control, QWidget* widget)
    : window_(window), control_(control), widget_(widget) {
  widget_->setObjectName(QString::fromStdString(control.name()));
}

bool ControlView::positioned() const {
  const forms::Geometry& g = control_.geometry();
  // A control with zero width and height is laid out by its container's flow. Either size above
  // zero places it by its geometry.
  return g.width > 0 || g.height > 0;
}

void ControlView::apply(Property property) {
  // The Sync spans the whole call, applyOwn included, so signals raised by these setters count as
  // the renderer's writes and not a person's.
  FormWindow::Sync sync(window_);
  switch (property) {
    case Property::Enabled:
      widget_->setEnabled(control_.enabled());
      return;
    case Property::Visible:
      widget_->setVisible(control_.visible());
      return;
    case Property::ControlTipText:
      widget_->setToolTip(plainToolTip(control_.controlTipText()));
      applyOwn(property);  // a kind may show it otherwise too
      return;
    case Property::Geometry:
      window_.place(*this);
      return;
    default:
      break;
  }
  if (applyOwn(property)) return;
  // Locked and Accelerator belong to every kind; kinds that show them say so above.
  if (property == Property::Locked || property == Property::Accelerator) return;
  // Any other unclaimed property throws, naming the kind, control and form. For example, Range on
  // a label reaches this line, because LabelView claims only Caption and Accelerator.
  throw UnknownFormContent("the Qt renderer cannot show the property " + propertyName(property) +
                           " of the " + forms::kindName(control_.kind()) + " " + control_.name() +
                           " on " + control_.form().name());
}

void ControlView::refresh() {
  // The kind's own properties come first, then Enabled and the tip text that all kinds share.
  // Geometry is applied only when positioned, since a flowed control is placed by its container.
  for (Property property : ownProperties()) apply(property);
  apply(Property::Enabled);
  apply(Property::ControlTipText);
  if (positioned()) apply(Property::Geometry);
  // Visible last: a widget's own setup must not show it again.
  if (!control_.visible()) apply(Property::Visible);
}

void ControlView::act(const std::function<bool()>& action) {
  window_.act(this, action);
}

bool ControlView::syncing() const {
  return window_.syncing();
}

std::unique_ptr<ControlView> makeView(FormWindow& window, forms::Control& control) {
  using forms::ControlKind;
  // Each case casts to the class of its kind. A kind value the switch does not list reaches the
  // throw below, with its number.
  switch (control.kind()) {
    case ControlKind::Label:
      return makeLabelView(window, as<forms::Label>(control));
    case ControlKind::TextBox:
      return makeTextBoxView(window, as<forms::TextBox>(control));
    case ControlKind::ComboBox:
      return makeComboBoxView(window, as<forms::ComboBox>(control));
    case ControlKind::ListBox:
      return makeListBoxView(window, as<forms::ListBox>(control));
    case ControlKind::CheckBox:
      return makeCheckBoxView(window, as<forms::CheckBox>(control));
    case ControlKind::OptionButton:
      return makeOptionButtonView(window, as<forms::OptionButton>(control));
    case ControlKind::CommandButton:
      return makeCommandButtonView(window, as<forms::CommandButton>(control));
    case ControlKind::Frame:
      return makeFrameView(window, as<forms::Frame>(control));
    case ControlKind::MultiPage:
      return makeMultiPageView(window, as<forms::MultiPage>(control));
    case ControlKind::SpinButton:
      return makeSpinButtonView(window, as<forms::SpinButton>(control));
    case ControlKind::Image:
      return makeImageView(window, as<forms::Image>(control));
  }
  throw UnknownFormContent("the Qt renderer has no widget for the control " + control.name() +
                           " (kind " + std::to_string(static_cast<int>(control.kind())) + ") on " +
                           control.form().name());
}

}  // namespace qb::qt
