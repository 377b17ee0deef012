/*
 * Declares one factory per form control kind, each taking the FormWindow the view lives in and the
 * forms control it shows, and returning the new view as a ControlView the caller owns through
 * unique_ptr. The control classes are only forward-declared, so including this header pulls in
 * none of the forms headers.
 */
#pragma once

#include <memory>

#include "linux/qt/ControlView.h"

namespace qb::forms {
class Label;
class TextBox;
class ComboBox;
class ListBox;
class CheckBox;
class OptionButton;
class CommandButton;
class Frame;
class MultiPage;
class SpinButton;
class Image;
}  // namespace qb::forms

// The views of each control kind; makeView picks among them.
namespace qb::qt {

std::unique_ptr<ControlView> makeLabelView(FormWindow& window, forms::Label& label);
std::unique_ptr<ControlView> makeFrameView(FormWindow& window, forms::Frame& frame);
std::unique_ptr<ControlView> makeImageView(FormWindow& window, forms::Image& image);
std::unique_ptr<ControlView> makeCheckBoxView(FormWindow& window, forms::CheckBox& box);
std::unique_ptr<ControlView> makeOptionButtonView(FormWindow& window, forms::OptionButton& option);
std::unique_ptr<ControlView> makeCommandButtonView(FormWindow& window,
                                                   forms::CommandButton& button);
std::unique_ptr<ControlView> makeTextBoxView(FormWindow& window, forms::TextBox& box);
// The combo box and list box views keep the given control by reference, so the control must
// outlive the view returned for it.
std::unique_ptr<ControlView> makeComboBoxView(FormWindow& window, forms::ComboBox& combo);
std::unique_ptr<ControlView> makeListBoxView(FormWindow& window, forms::ListBox& list);
std::unique_ptr<ControlView> makeMultiPageView(FormWindow& window, forms::MultiPage& pages);
std::unique_ptr<ControlView> makeSpinButtonView(FormWindow& window, forms::SpinButton& spin);

}  // namespace qb::qt
