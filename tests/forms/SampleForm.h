/*
 * Defines frmSample, the dialog the form tests share. The constructor builds a two-page MultiPage:
 * a text box, a check box and a frame of two option buttons go on the first page, and a two-column
 * list on the second. OK and Exit buttons sit on the form itself, with their Click signals wired
 * to private handlers. The overridden UserForm_ callbacks append to log, and QueryClose cancels
 * while refuseClose is set.
 */
#pragma once

#include <string>
#include <vector>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/Forms.h"
#include "forms/FormsSetup.h"
#include "forms/ListControls.h"
#include "forms/MultiPage.h"

namespace qb::forms::test {

// A small dialog as the add-in's dialogs are built: controls named page + kind + purpose,
// handlers named control + "_" + event, and a log of what ran.
class frmSample : public Form {
 public:
  // Each container is added before what goes in it, since add names the parent by name and refuses
  // an unknown one. OK is the Default button and Exit the Cancel button, so Enter and Escape reach
  // them.
  explicit frmSample(Forms& forms, const std::string& name = "frmSample") : Form(forms, name) {
    auto& pages = add<MultiPage>("MultiPageMain");
    pages.addPage("PageGeneral", "General");
    pages.addPage("PageList", "List");
    add<TextBox>("GeneralTextBoxName", "PageGeneral");
    add<CheckBox>("GeneralCheckBoxActive", "PageGeneral");
    add<Frame>("GeneralFrameMode", "PageGeneral");
    add<OptionButton>("GeneralOptionButtonCopy", "GeneralFrameMode");
    add<OptionButton>("GeneralOptionButtonMove", "GeneralFrameMode");
    auto& list = add<ListBox>("ListListBoxFiles", "PageList");
    list.setColumnCount(2);
    auto& ok = add<CommandButton>("CommandButtonOK");
    ok.setDefault(true);
    auto& exit = add<CommandButton>("CommandButtonExit");
    exit.setCancel(true);
    ok.Click.connect([this] { CommandButtonOK_Click(); });
    exit.Click.connect([this] { CommandButtonExit_Click(); });
    get<TextBox>("GeneralTextBoxName").Change.connect([this] { log.push_back("Name_Change"); });
  }

  std::vector<std::string> log;
  bool refuseClose = false;
  std::string savedName;

 protected:
  void UserForm_Initialize() override { log.push_back("Initialize"); }
  void UserForm_Activate() override { log.push_back("Activate"); }
  // The log keeps the close mode number, and the cancel flag is taken from refuseClose on every
  // call.
  void UserForm_QueryClose(bool& cancel, int closeMode) override {
    log.push_back("QueryClose " + std::to_string(closeMode));
    cancel = refuseClose;
  }
  void UserForm_Terminate() override { log.push_back("Terminate"); }

 private:
  // The name and result are stored before unload, so callers can still read them after the form
  // has unloaded.
  void CommandButtonOK_Click() {
    savedName = get<TextBox>("GeneralTextBoxName").text();
    setResult(1);
    unload();
  }
  void CommandButtonExit_Click() { unload(); }
};

}  // namespace qb::forms::test
