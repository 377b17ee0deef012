/*
 * Builds the test form that the renderer and event-loop tests share: a two-page MultiPage holding
 * the text, list, spin and image controls, a Frame holding two option buttons, a check box, and OK
 * and Cancel buttons marked as default and cancel. Once every control is added, the constructor
 * hooks each one's Click, DblClick and Change signals to append "Name_Event" to log.
 * UserForm_QueryClose appends each close mode to closeModes, so tests compare these two vectors
 * after driving the window.
 */
#pragma once

#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/Forms.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"

namespace qb::qt::test {

// A form with one control of every kind (two of the kinds that have two faces), each of whose
// Click, DblClick and Change events is written to the log as "Name_Event".
class frmAllKinds : public forms::Form {
 public:
  explicit frmAllKinds(forms::Forms& forms) : Form(forms, "frmAllKinds") {
    setCaption("All kinds");
    auto& pages = add<forms::MultiPage>("MultiPageMain");
    pages.addPage("PageOne", "One");
    pages.addPage("PageTwo", "Two");
    add<forms::Label>("LabelName", "PageOne").setCaption("Name");
    add<forms::TextBox>("TextBoxName", "PageOne");
    add<forms::TextBox>("TextBoxNotes", "PageOne").setMultiLine(true);
    add<forms::TextBox>("TextBoxPassword", "PageOne").setPasswordChar("*");
    add<forms::ComboBox>("ComboBoxFree", "PageOne");
    add<forms::ComboBox>("ComboBoxList", "PageOne").setStyle(forms::ComboStyle::DropDownList);
    add<forms::ListBox>("ListBoxFiles", "PageTwo");
    add<forms::ListBox>("ListBoxMulti", "PageTwo").setMultiSelect(forms::MultiSelect::Multi);
    add<forms::SpinButton>("SpinButtonCount", "PageTwo");
    add<forms::Image>("ImagePicture", "PageTwo");
    add<forms::CheckBox>("CheckBoxActive").setCaption("Active");
    add<forms::Frame>("FrameMode").setCaption("Mode");
    add<forms::OptionButton>("OptionButtonCopy", "FrameMode").setCaption("Copy");
    add<forms::OptionButton>("OptionButtonMove", "FrameMode").setCaption("Move");
    auto& ok = add<forms::CommandButton>("CommandButtonOK");
    ok.setCaption("OK");
    ok.setDefault(true);
    auto& cancel = add<forms::CommandButton>("CommandButtonCancel");
    cancel.setCaption("Cancel");
    cancel.setCancel(true);
    // Only controls present at this point get the logging handlers; a control a test adds later
    // with add<> writes nothing to the log.
    for (const auto& control : controls()) {
      const std::string name = control->name();
      control->Click.connect([this, name] { log.push_back(name + "_Click"); });
      control->DblClick.connect([this, name] { log.push_back(name + "_DblClick"); });
      control->Change.connect([this, name] { log.push_back(name + "_Change"); });
    }
  }

  std::vector<std::string> log;
  std::vector<int> closeModes;

 protected:
  // The cancel flag is left as passed in, so the close goes ahead; only the mode is recorded.
  void UserForm_QueryClose(bool&, int closeMode) override { closeModes.push_back(closeMode); }
};

}  // namespace qb::qt::test
