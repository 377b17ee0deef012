/*
 * Builds and removes the classic bars or menus of the explorer and item windows, and sends their
 * button clicks to the command functions. clsCommandBar::CreateCommandBar finds or adds either a
 * bar named kBarName or a popup under a vendor popup of the menu bar. It then reuses or adds one
 * button per table entry, matched by a tag made of a fixed prefix, the command and the wrapper's
 * key, and connects each Click to click(). CreateInspectorCommandBar always replaces the item
 * window's bar and adds every button anew. Bar positions go into the "Settings" section through
 * storePosition and come back through restorePosition.
 */
#include "commands/CommandBar.h"

#include <fstream>

#include "commands/CommandFunctions.h"
#include "commands/ManualCommands.h"
#include "forms/MessageBox.h"
#include "host/IgnoringErrors.h"
#include "host/Messages.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

constexpr const char* kBarName = "Quillbox";
constexpr long kHelpMenuId = 30010;

// A stored position that is no number leaves the host's placement as it is.
bool storedNumber(AddinContext& ctx, const char* key, long& value) {
  try {
    std::size_t used = 0;
    std::string text = ctx.settings.get("Settings", key);
    // std::stol skips leading white space and throws when there are no digits or the number is out
    // of range; the catch turns both into false, and value is then left untouched.
    long number = std::stol(text, &used);
    // Trailing text refuses the whole entry: "12px" stops with used at 2 of 4 characters, so
    // nothing is applied.
    if (used != text.size()) return false;
    value = number;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Row index, position, left, top from the four keys, the bar shown, and the row index once more:
// the host moves a bar to another row when it is made visible.
void restorePosition(AddinContext& ctx, const Ref<ol::CommandBar>& bar, const char* rowIndex,
                     const char* position, const char* left, const char* top) {
  long value = 0;
  // Each setter runs only when its own key parses, so a missing or broken key keeps the host's
  // placement for that coordinate alone.
  if (storedNumber(ctx, rowIndex, value)) bar->SetRowIndex(value);
  if (storedNumber(ctx, position, value)) bar->SetPosition(static_cast<int>(value));
  if (storedNumber(ctx, left, value)) bar->SetLeft(value);
  if (storedNumber(ctx, top, value)) bar->SetTop(value);
  bar->SetVisible(true);
  if (storedNumber(ctx, rowIndex, value)) bar->SetRowIndex(value);
}

// Writes the four coordinates as decimal text, which is the form storedNumber reads back; the row
// index is written last.
void storePosition(AddinContext& ctx, const Ref<ol::CommandBar>& bar, const char* rowIndex,
                   const char* position, const char* left, const char* top) {
  ctx.settings.set("Settings", left, std::to_string(bar->Left()));
  ctx.settings.set("Settings", top, std::to_string(bar->Top()));
  ctx.settings.set("Settings", position, std::to_string(bar->Position()));
  ctx.settings.set("Settings", rowIndex, std::to_string(bar->RowIndex()));
}

int buttonStyle(AddinContext& ctx) {
  // Menu buttons of the explorer never come through here; only bar buttons and item-window buttons
  // follow this setting.
  return ctx.settings.getBool("Settings", "IconAndCaption") ? ol::msoButtonIconAndCaption
                                                            : ol::msoButtonIcon;
}

// Only checks that the file opens and starts with the two bytes "BM" of a bitmap header; a missing
// file or one shorter than two bytes fails the read and counts as not loadable.
bool loadable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char signature[2] = {};
  return in.read(signature, 2) && signature[0] == 'B' && signature[1] == 'M';
}

Ref<ol::CommandBarControl> findByTag(const Ref<ol::CommandBarControls>& controls,
                                     const std::string& tag) {
  // Linear search of this one level of the one-based collection, where the first match wins;
  // unlike GetCommandBarButton it does not look into nested popups.
  for (long i = 1; i <= controls->Count(); ++i) {
    if (controls->Item(i)->Tag() == tag) return controls->Item(i);
  }
  return nullptr;
}

}  // namespace

Ref<ol::CommandBar> GetCommandBar(const Ref<ol::CommandBars>& bars, const std::string& name) {
  try {
    // A null collection, or any exception thrown by the lookup, gives nullptr, so callers test the
    // result instead of catching.
    return bars ? bars->Item(name) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ref<ol::CommandBarControl> GetCommandBarButton(const Ref<ol::CommandBar>& bar,
                                               const std::string& tag) {
  try {
    // The trailing true asks FindControl to look into nested popups as well; a null bar or an
    // exception gives nullptr.
    return bar ? bar->FindControl(0, 0, tag, true) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void SetPicture(AddinContext& ctx, const Ref<ol::CommandBarControl>& button,
                const std::string& name, long faceId) {
  // The program folder is joined without a separator, so its text has to end in one. Example: name
  // "Help" looks for Icons/picHelp.bmp and Icons/mskHelp.bmp below it.
  std::string icons = settings::GetProgramFolder(ctx.platform.registry) + "Icons/";
  std::string picture = icons + "pic" + name + ".bmp";
  std::string mask = icons + "msk" + name + ".bmp";
  // Both files must pass, so a picture is never set without its mask; if either fails, the button
  // gets the built-in face instead.
  if (loadable(picture) && loadable(mask)) {
    button->SetPicture(picture);
    button->SetMask(mask);
  } else {
    button->SetFaceId(faceId);
  }
}

// --- clsCommandBar -------------------------------------------------------------------------

struct clsCommandBar::Button {
  const char* command;  // in the tag and the click; "" for the first button
  const char* picture;
  long faceId;
  const char* german;
  const char* germanMenu;
  const char* english;
  const char* englishMenu;
  bool beginGroup;
  // Member pointer to the field that keeps this button, so the build loop can store each button in
  // its own field.
  Ref<ol::CommandBarControl> clsCommandBar::*member;
};

clsCommandBar::~clsCommandBar() = default;

void clsCommandBar::CreateCommandBar(const Ref<ol::Explorer>& explorer, int key) {
  // Returns at once on a null explorer or after a finished build. built_ is set only at the very
  // end, so any early return below leaves a later call free to try again.
  if (built_ || !explorer) return;
  // On a host whose version text starts with "9.", nothing is built while more than one explorer
  // is open, and built_ stays false.
  if (ctx_.application && ctx_.application->Version().rfind("9.", 0) == 0 &&
      ctx_.application->Explorers()->Count() > 1) {
    return;
  }
  // One entry per button in display order. The first entry's empty command makes its tag the bare
  // prefix plus the key and sends its click to Program_Click; bar mode takes the german and
  // english captions, menu mode the germanMenu and englishMenu ones.
  static const Button kButtons[] = {
      {"", "Program", 777, "Anlagen bearbeiten...", "Anlagen bearbeiten...",
       "Process Attachments...", "Process Attachments...", false, &clsCommandBar::m_cbbProgram},
      {"SaveAttachments", "SaveAttachments", 777, "Anlagen manuell speichern...",
       "Anlagen manuell speichern...", "Save attachments manually", "Save attachments manually",
       false, &clsCommandBar::m_cbbSaveAttachments},
      {"OpenAttachment", "OpenAttachment", 23, "Letzte Anlage öffnen... (+STRG=Ordner öffnen)",
       "Letzte Anlage öffnen... (+STRG=Ordner öffnen)",
       "Open last attachment... (+CTRL=Open Folder)", "Open last attachment... (+CTRL=Open Folder)",
       false, &clsCommandBar::m_cbbOpenAttachment},
      {"OpenAttachmentsFolder", "OpenAttachmentsFolder", 23, "Anlagenorder öffnen...",
       "Anlagenordner öffnen...", "Open attachment folder...", "Open attachment folder...", false,
       &clsCommandBar::m_cbbOpenAttachmentsFolder},
      {"PrintAttachments", "PrintAttachments", 4, "Anlagen drucken... (+SHIFT=auch eingebettete)",
       "Anlagen drucken... (+SHIFT=auch eingebettete)",
       "Print Attachments... (+SHIFT=also embedded)", "Print Attachments... (+SHIFT=also embedded)",
       true, &clsCommandBar::m_cbbPrintAttachments},
      {"ViewPictures", "ViewPictures", 931, "Bilderansicht", "Bilderansicht", "Pictureview",
       "Pictureview", false, &clsCommandBar::m_cbbViewPictures},
      {"DeleteAttachments", "DeleteAttachments", 232,
       "Anlagen löschen (+STRG=Ordner \"Gelöschte Objekte\" leeren, +SHIFT=auch eingebettete "
       "löschen)",
       "Anlagen löschen (+STRG=Ordner \"Gelöschte Objekte\" leeren, +SHIFT=auch eingebettete "
       "löschen)",
       "Delete Attachments (+CTRL=Empty folder \"Deleted Items\", +SHIFT=delete embedded too)",
       "Delete Attachments (+CTRL=Empty folder \"Deleted Items\", +SHIFT=delte embedded too)",
       false, &clsCommandBar::m_cbbDeleteAttachments},
      {"SaveEmails", "SaveEmails", 271, "E-Mails speichern...", "E-Mails speichern...",
       "Export E-mails...", "Save Emails...", false, &clsCommandBar::m_cbbSaveMails},
      {"Setup", "Setup", 642, "Einstellungen (+STRG=Datendateiverwaltung)",
       "Einstellungen (+STRG=Datendateiverwaltung)", "Setup (+CTRL=Pst Management)",
       "Setup (+CTRL=Pst Management)", true, &clsCommandBar::m_cbbSetup},
      {"Help", "Help", 984, "Hilfe anzeigen", "Hilfe anzeigen", "Show help", "Show help", false,
       &clsCommandBar::m_cbbHelp},
  };

  // Kept for firstSelected, which reads this explorer's selection when a button is clicked.
  explorer_ = explorer;
  const std::string keyText = std::to_string(key);
  const bool onBar = ctx_.settings.getBool("Options", "OptionsCheckBoxMenuBar");
  Ref<ol::CommandBars> bars = explorer->CommandBars();
  Ref<ol::CommandBarControls> target;
  // Stays icon and caption in menu mode; only bar mode takes buttonStyle.
  int style = ol::msoButtonIconAndCaption;
  if (onBar) {
    m_cbBar = GetCommandBar(bars, kBarName);
    // An existing bar of that name is reused; a new one is added docked at the top.
    if (!m_cbBar) m_cbBar = bars->Add(kBarName, ol::msoBarTop, true);
    target = m_cbBar->Controls();
    style = buttonStyle(ctx_);
  } else {
    Ref<ol::CommandBar> menuBar = GetCommandBar(bars, "Menu Bar");
    // Without a menu bar nothing is built and built_ stays false.
    if (!menuBar) return;
    Ref<ol::CommandBarControl> vendor = GetCommandBarButton(menuBar, "Korvex");
    if (!vendor) {
      // before stays 0 when no top-level control has kHelpMenuId; otherwise it holds the index of
      // the last control that has it, and the vendor popup is added at that position.
      long before = 0;
      Ref<ol::CommandBarControls> top = menuBar->Controls();
      for (long i = 1; i <= top->Count(); ++i) {
        if (top->Item(i)->Id() == kHelpMenuId) before = i;
      }
      vendor = top->Add(ol::msoControlPopup, 0, before, true);
      vendor->SetCaption("&Korvex");
      vendor->SetTag("Korvex");
    }
    // The popup's tag carries the key, so each wrapper finds or adds its own popup inside the
    // shared vendor popup; a new one is added at position 1.
    m_cbbMenu = GetCommandBarButton(menuBar, "cbbQuillbox" + keyText);
    if (!m_cbbMenu) {
      m_cbbMenu = vendor->Controls()->Add(ol::msoControlPopup, 0, 1, true);
      m_cbbMenu->SetCaption("Q&uillbox");
      m_cbbMenu->SetTag("cbbQuillbox" + keyText);
    }
    target = m_cbbMenu->Controls();
  }

  // The stored bar position is restored only when the first button had to be added, so a bar that
  // already had its buttons stays where it is.
  bool firstAdded = false;
  for (const Button& spec : kButtons) {
    // Example: command "Setup" with key 3 gives "cbbExplorerQuillboxSetup3"; the first button with
    // key 3 gives "cbbExplorerQuillbox3".
    const std::string tag = std::string("cbbExplorerQuillbox") + spec.command + keyText;
    Ref<ol::CommandBarControl> button =
        onBar ? GetCommandBarButton(m_cbBar, tag) : findByTag(target, tag);
    if (!button) {
      button = target->Add(ol::msoControlButton, 0, 0, true);
      button->SetStyle(style);
      button->SetTag(tag);
      if (&spec == &kButtons[0]) firstAdded = true;
    }
    // Caption, group line and picture are set again on reused buttons too, so they follow the
    // current language and icon files each time this runs.
    button->SetCaption(
        ctx_.text(onBar ? spec.german : spec.germanMenu, onBar ? spec.english : spec.englishMenu));
    button->SetBeginGroup(spec.beginGroup);
    SetPicture(ctx_, button, spec.picture, spec.faceId);
    std::string command = spec.command;
    // The connection is kept in clicks_ next to its signal. The lambda holds this and its own copy
    // of the command, so these connections must not outlive the object.
    clicks_.emplace_back(button->Events().Click, button->Events().Click.connect(
                                                     [this, command](Ref<ol::CommandBarControl>,
                                                                     bool&) { click(command); }));
    // Moves the button into the entry's field, such as m_cbbSetup for the "Setup" entry.
    this->*spec.member = std::move(button);
  }
  if (onBar && firstAdded) {
    restorePosition(ctx_, m_cbBar, "CommandBarRowIndex", "CommandBarPosition",
                    "CommandBarLeftPosition", "CommandBarTopPosition");
  }
  built_ = true;
}

// The position is stored only when a bar exists and the option still selects bar mode; in menu
// mode there is no bar position to keep.
void clsCommandBar::RemoveCommandBar() {
  if (m_cbBar && ctx_.settings.getBool("Options", "OptionsCheckBoxMenuBar")) {
    storePosition(ctx_, m_cbBar, "CommandBarRowIndex", "CommandBarPosition",
                  "CommandBarLeftPosition", "CommandBarTopPosition");
  }
  DeleteBar();
}

void clsCommandBar::DeleteBar() {
  // The click connections go first, then every button reference, the bar, the popup and the
  // explorer. built_ keeps its value, so a later CreateCommandBar on this object returns at once.
  clicks_.clear();
  for (auto member :
       {&clsCommandBar::m_cbbProgram, &clsCommandBar::m_cbbSaveAttachments,
        &clsCommandBar::m_cbbOpenAttachment, &clsCommandBar::m_cbbOpenAttachmentsFolder,
        &clsCommandBar::m_cbbPrintAttachments, &clsCommandBar::m_cbbViewPictures,
        &clsCommandBar::m_cbbDeleteAttachments, &clsCommandBar::m_cbbSaveMails,
        &clsCommandBar::m_cbbSetup, &clsCommandBar::m_cbbHelp}) {
    (this->*member).reset();
  }
  m_cbBar.reset();
  m_cbbMenu.reset();
  explorer_.reset();
}

// First item of the explorer's one-based selection; nullptr when there is no explorer, no
// selection or an empty one.
Ref<ol::OutlookItem> clsCommandBar::firstSelected() const {
  if (!explorer_) return nullptr;
  auto selection = explorer_->Selection();
  return selection && selection->Count() > 0 ? selection->Item(1) : nullptr;
}

void clsCommandBar::click(const std::string& command) {
  // The command was fixed when the button was connected; the whole dispatch runs inside
  // IgnoringErrors.
  IgnoringErrors([&] {
    if (command.empty()) {
      Program_Click(ctx_, nullptr, false);
    } else if (command == "SaveAttachments") {
      SaveAttachments_Click(ctx_, nullptr);
    } else if (command == "OpenAttachment") {
      OpenAttachment_Click(ctx_);
    } else if (command == "OpenAttachmentsFolder") {
      OpenAttachmentsFolder_Click(ctx_, firstSelected());
    } else if (command == "PrintAttachments") {
      PrintAttachments_Click(ctx_, nullptr);
    } else if (command == "ViewPictures") {
      ViewPictures_Click(ctx_, nullptr);
    } else if (command == "DeleteAttachments") {
      // Deleting needs a selected item. Without one, a message box asks the user to select one and
      // nothing else happens; the return leaves only the lambda.
      Ref<ol::OutlookItem> mail = firstSelected();
      if (!mail) {
        MsgBox(ctx_,
               ctx_.text("Bitte markieren Sie zum Löschen von Anlagen eine E-Mail.",
                         "To delete attachments please select an e-mail."),
               forms::vbOKOnly + forms::vbInformation);
        return;
      }
      DeleteAttachments_Click(ctx_, mail);
    } else if (command == "SaveEmails") {
      SaveEmails_Click(ctx_, nullptr, false);
    } else if (command == "Setup") {
      Setup_Click(ctx_, nullptr);
    } else if (command == "Help") {
      Help_Click(ctx_);
    }
  });
}

// --- the item window's bar -----------------------------------------------------------------

clsInspCommandBar::~clsInspCommandBar() = default;

std::unique_ptr<clsInspCommandBar> CreateInspectorCommandBar(AddinContext& ctx,
                                                             const Ref<ol::Inspector>& inspector,
                                                             int key, bool wordEditor) {
  // Like Button, but with a single pair of captions and no member pointer; the buttons are kept in
  // buttons_, in order.
  struct Spec {
    const char* command;
    const char* picture;
    long faceId;
    const char* german;
    const char* english;
    bool beginGroup;
  };
  const char* deleteGerman =
      wordEditor ? "Anlagen löschen (+STRG=Ordner \"Gelöschte Objekte\" leeren, +SHIFT=auch "
                   "eingebettete löschen)"
                 : "Anlagen löschen (+STRG=Ordner \"Gelöschte Objekte\" leeren, +SHIFT=auch "
                   "eingebette löschen)";
  const char* deleteEnglish =
      wordEditor
          ? "Delete Attachments (+CTRL=Empty folder \"Deleted Items\", +SHIFT=delte embedded too)"
          : "Delete Attachments (+CTRL=Empty folder \"Deleted Items\", +SHIFT=delete also "
            "embedded)";
  // Nine entries and no Help button; their tags use the prefix "cbbQuillbox", not the explorer's
  // "cbbExplorerQuillbox".
  const Spec specs[] = {
      {"", "Program", 777, "Anlagen bearbeiten... (+STRG=Anlagenamen einfügen)",
       "Process Attachments... (+CTRL=Insert attachments names)", false},
      {"SaveAttachments", "SaveAttachments", 777, "Anlagen manuell speichern...",
       "Save attachments manually", false},
      {"OpenAttachment", "OpenAttachment", 721,
       "Letzte Anlage öffnen (+STRG=Ordner der Anlage öffnen)",
       "Open last attachment (+CTRL=Open attachments folder)", false},
      {"OpenAttachmentsFolder", "OpenAttachmentsFolder", 721, "Anlagenorder öffnen",
       "Open attachment folder", false},
      {"PrintAttachments", "PrintAttachments", 4, "Anlagen drucken... (+SHIFT=auch eingebettete)",
       "Print Attachments... (+SHIFT=also embedded)", true},
      {"ViewPictures", "ViewPictures", 931, "Bilderansicht", "Pictureview", false},
      {"DeleteAttachments", "DeleteAttachments", 232, deleteGerman, deleteEnglish, false},
      {"SaveEmails", "SaveEmails", 271, "E-Mails speichern...",
       wordEditor ? "Save Emails..." : "Export E-mails...", false},
      {"Setup", "Setup", 642, "Einstellungen (+STRG=Datendateiverwaltung)",
       "Setup (+CTRL=Pst Management)", true},
  };

  // Created first so the click lambdas can hold its raw pointer; returning the unique_ptr moves
  // only the pointer, not the object, so that pointer stays valid.
  auto result = std::make_unique<clsInspCommandBar>(ctx, inspector);
  Ref<ol::CommandBars> bars = inspector->CommandBars();
  // Any bar of that name already on the window is deleted first, so each call starts from an empty
  // bar and adds all nine buttons.
  if (auto old = GetCommandBar(bars, kBarName)) old->Delete();
  result->m_objInspCmdBar = bars->Add(kBarName, ol::msoBarTop, true);
  Ref<ol::CommandBars> explorerBars;
  // The explorer bars are looked up only for the wordEditor variant, and only from the active
  // explorer.
  if (wordEditor && ctx.application) {
    if (auto explorer = ctx.application->ActiveExplorer()) explorerBars = explorer->CommandBars();
  }
  const std::string keyText = std::to_string(key);
  const int style = buttonStyle(ctx);
  for (const Spec& spec : specs) {
    auto button = result->m_objInspCmdBar->Controls()->Add(ol::msoControlButton, 0, 0, true);
    button->SetStyle(style);
    button->SetTag(std::string("cbbQuillbox") + spec.command + keyText);
    button->SetCaption(ctx.text(spec.german, spec.english));
    button->SetBeginGroup(spec.beginGroup);
    if (wordEditor) {
      // Word shows no picture files on its bars: the face comes from the explorer bar's button
      // of the same command. The host copies faces without the text clipboard, so the user's
      // clipboard stays as it was.
      Ref<ol::CommandBarControl> face;
      // Tries explorer keys 0 through 100 in turn and stops at the first match. Example: a "Setup"
      // button built with key 2 is found on the third try as "cbbExplorerQuillboxSetup2". Without
      // explorer bars or any match, the built-in faceId is used.
      for (int explorerKey = 0; !face && explorerBars && explorerKey <= 100; ++explorerKey) {
        face = explorerBars->FindControl(
            0, 0, std::string("cbbExplorerQuillbox") + spec.command + std::to_string(explorerKey));
      }
      if (face) {
        face->CopyFace();
        button->PasteFace();
      } else {
        button->SetFaceId(spec.faceId);
      }
    } else {
      SetPicture(ctx, button, spec.picture, spec.faceId);
    }
    std::string command = spec.command;
    clsInspCommandBar* self = result.get();
    result->clicks_.emplace_back(
        button->Events().Click,
        button->Events().Click.connect(
            [self, command](Ref<ol::CommandBarControl>, bool&) { self->click(command); }));
    // The window's object keeps every button alive for as long as it lives.
    result->buttons_.push_back(std::move(button));
  }
  // Restored on every call, because the bar is always new here.
  restorePosition(ctx, result->m_objInspCmdBar, "InspMailRowIndex", "InspMailPosition",
                  "InspMailLeftPosition", "InspMailTopPosition");
  return result;
}

void SaveInspectorBarPosition(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  if (!inspector) return;
  // The bar is found by its name on the window, without a clsInspCommandBar; nothing is stored for
  // a null window or a window without the bar.
  Ref<ol::CommandBar> bar = GetCommandBar(inspector->CommandBars(), kBarName);
  if (!bar) return;
  storePosition(ctx, bar, "InspMailRowIndex", "InspMailPosition", "InspMailLeftPosition",
                "InspMailTopPosition");
}

void clsInspCommandBar::click(const std::string& command) {
  IgnoringErrors([&] {
    // The current item is read once per click, before the dispatch, even for commands that do not
    // use it.
    Ref<ol::OutlookItem> item = inspector_ ? inspector_->CurrentItem() : nullptr;
    if (command.empty()) {
      Program_Click(ctx_, inspector_, false);
    } else if (command == "SaveAttachments") {
      SaveAttachments_Click(ctx_, nullptr);
    } else if (command == "OpenAttachment") {
      OpenAttachment_Click(ctx_);
    } else if (command == "OpenAttachmentsFolder") {
      OpenAttachmentsFolder_Click(ctx_, item);
    } else if (command == "PrintAttachments") {
      PrintAttachments_Click(ctx_, inspector_);
    } else if (command == "ViewPictures") {
      ViewPictures_Click(ctx_, inspector_);
    } else if (command == "DeleteAttachments") {
      // Unlike the explorer bar, a null item is passed on as it is, with no message box.
      DeleteAttachments_Click(ctx_, item);
    } else if (command == "SaveEmails") {
      SaveEmails_Click(ctx_, inspector_, false);
    } else if (command == "Setup") {
      Setup_Click(ctx_, inspector_);
    }
  });
}

}  // namespace qb
