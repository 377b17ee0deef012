/*
 * A printer chooser with two modes, read from "General" "ChoosePrinter" when it opens. In ask
 * mode, "General" "Printer" is cleared at open and set when the user confirms. In rule mode, the
 * list starts with a marker entry that asks at print time, the rule's printer (or else the default
 * printer) is preselected, and confirming writes the choice to the rule's working-copy section and
 * updates the open expert dialog. ImageSave shows that the choice was confirmed, and a new click
 * in the list hides it again.
 */
#include "commands/frmPrinter.h"

#include <utility>
#include <vector>

#include "commands/PrinterUtilities.h"
#include "settings/SwapOutRules.h"

namespace qb {

using namespace forms;

frmPrinter::frmPrinter(AddinContext& ctx, std::string entry, std::string rule)
    : forms::Form(ctx.forms, "frmPrinter"),
      ctx_(ctx),
      entry_(std::move(entry)),
      rule_(std::move(rule)),
      ListBoxPrinter(add<ListBox>("ListBoxPrinter")),
      LabelChoose(add<Label>("LabelChoose")),
      CommandButtonSave(add<CommandButton>("CommandButtonSave")),
      ImageSave(add<Image>("ImageSave")),
      CommandButtonExit(add<CommandButton>("CommandButtonExit")) {
  CommandButtonExit.setCancel(true);
  ListBoxPrinter.Click.connect([this] { ListBoxPrinter_Click(); });
  CommandButtonSave.Click.connect([this] { CommandButtonSave_Click(); });
  CommandButtonExit.Click.connect([this] { CommandButtonExit_Click(); });
}

void frmPrinter::UserForm_Initialize() {
  AddinContext& ctx = ctx_;
  initialising_ = true;
  askMode_ = ctx.settings.getBool("General", "ChoosePrinter");
  setCaption(ctx.text("Druckerauswahl ", "Choose Printer "));
  LabelChoose.setCaption(ctx.text("Bitte wählen Sie den gewünschten Drucker aus:",
                                  "Please select the desired printer:"));
  CommandButtonSave.setControlTipText(ctx.text("Auswahl bestätigen", "Confirm Selection"));
  ImageSave.setControlTipText(ctx.text("Auswahl bestätigen", "Confirm Selection"));
  CommandButtonExit.setControlTipText(ctx.text("Schliessen", "Close"));
  std::vector<std::string> printers;
  GetPrinterList(ctx, printers);
  if (askMode_) {
    // Cleared at once, so closing without confirming leaves "".
    ctx.settings.set("General", "Printer", "");
  } else {
    // The ask-at-print-time marker is offered only when editing a rule, as the first row.
    ListBoxPrinter.addItem(ctx.text(kAskPrinterGerman, kAskPrinterEnglish));
  }
  for (const std::string& printer : printers) ListBoxPrinter.addItem(printer);
  if (!askMode_) {
    // FindRule must run before RuleSection, because the section is built from entry_ and rule_.
    FindRule();
    std::string current;
    try {
      // A failed read counts as empty, which falls back to the default printer.
      current = ctx.settings.get(RuleSection(), "ReceiveSwapOutTextBoxPrinter");
    } catch (const std::exception&) {
    }
    if (current.empty()) current = GetDefaultPrinter(ctx);
    ListBoxPrinter.setValue(current);
  }
  initialising_ = false;
}

// Opened from the settings dialog without a rule named: the entry and rule selected there.
void frmPrinter::FindRule() {
  Form* expert = ctx_.forms.find("frmSetupExpert");
  if (!expert) return;
  // Only empty names are filled; an entry or rule given to the constructor is kept.
  if (entry_.empty()) {
    if (auto* entries = dynamic_cast<ComboBox*>(expert->find("RecipientComboBox")))
      entry_ = entries->text();
  }
  if (rule_.empty()) {
    if (auto* rules = dynamic_cast<ListBox*>(expert->find("ReceiveSwapOutListBoxRules")))
      rule_ = rules->text();
  }
}

std::string frmPrinter::RuleSection() const {
  return settings::RuleSection(entry_, rule_, settings::RuleSet::WorkingCopy);
}

void frmPrinter::ListBoxPrinter_Click() {
  // This ignores the Click that setValue raises during initialisation, so the picture is not
  // hidden by the preselection.
  if (initialising_) return;
  ImageSave.setVisible(false);
}

void frmPrinter::CommandButtonSave_Click() {
  AddinContext& ctx = ctx_;
  // With no row selected, nothing is saved and the picture stays as it is.
  if (ListBoxPrinter.listIndex() < 0) return;
  const std::string printer = ListBoxPrinter.value();
  try {
    if (askMode_) {
      ctx.settings.set("General", "Printer", printer);
    } else {
      // Without both an entry and a rule nothing is written, and the picture stays hidden.
      if (entry_.empty() || rule_.empty()) return;
      ctx.settings.set(RuleSection(), "ReceiveSwapOutTextBoxPrinter", printer);
      if (Form* expert = ctx.forms.find("frmSetupExpert")) {
        // Hiding the expert dialog's Save picture marks that it has something pending to save.
        if (Control* pending = expert->find("ImageSave")) pending->setVisible(false);
        if (Control* button = expert->find("ReceiveSwapOutCommandButtonPrinter"))
          button->setControlTipText(GetPrinterInfo(ctx, entry_, rule_));
      }
    }
  } catch (const std::exception&) {
    return;  // not confirmed: the picture stays hidden
  }
  ImageSave.setVisible(true);
}

void frmPrinter::CommandButtonExit_Click() {
  unload();
}

}  // namespace qb
