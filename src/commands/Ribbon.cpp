/*
 * Builds the ribbon and context-menu markup the host asks for and routes the host's callbacks back
 * to the commands. GetCustomUI picks the main-window or item-window button table, renders it
 * through group and xml, and wraps it in a tab. For newer hosts it also adds two mail context
 * menus. Every button names RibbonHandler as its action and ImageHandler for its icon; both
 * dispatch on the button id, so the ids in the tables, in contextMenu and in the handlers must
 * match.
 */
#include "commands/Ribbon.h"

#include <fstream>
#include <iterator>

#include "commands/CommandFunctions.h"
#include "commands/ManualCommands.h"
#include "host/platform/Error.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

// One large button. Labels and tips come in German and English, and group picks one language
// through ctx.state.german(). The super texts default to empty, and inspectorTag marks buttons
// whose action is to work on the active item window.
struct Button {
  const char* id;
  const char* labelDe;
  const char* labelEn;
  const char* tipDe;  // "" for none
  const char* tipEn;
  const char* superDe = "";
  const char* superEn = "";
  bool inspectorTag = false;
};

// nullptr ids are separators, named sep0, sep1, sep2 in order.
const Button kExplorer[] = {
    {"Quillbox", "Anlagen bearbeiten...", "Process Attachments",
     "Anlagen auslagern, importieren oder löschen", "Swap out, import or delete attachments"},
    {"SaveAttachments", "Anlagen speichern", "Save Attachments", "Anlagen manuell speichern",
     "Save attachments manually"},
    {"OpenAttachment", "Letzte Anlage öffnen", "Open last attachment",
     "Öffnet die zuletzt gespeicherte Anlage (+STRG=Öffnet Ordner der Anlage)",
     "Opens the last saved attachment (+CTRL=Open folder of the attachment)"},
    {"OpenAttachmentsFolder", "Anlagenordner öffnen", "Open attachment folder",
     "Öffnet den Ordner der gespeicherten Anlage(n)", "Opens the folder of saved attachment(s)"},
    {nullptr, "", "", "", ""},
    {"PrintAttachments", "Anlagen Drucken", "Print Attachments", "+SHIFT=auch eingebettete",
     "+SHIFT=also embedded"},
    {"ViewPictures", "Bilderansicht", "Pictureview",
     "Zeigt angehängte Bilder übersichtlich im Browser an",
     "Shows attached pictures in the browser"},
    {"DeleteAttachments", "Anlagen löschen", "Delete Attachments",
     "+STRG=Ordner Gelöschte Objekte leeren, +SHIFT=auch eingebettete löschen",
     "Empty folder Deleted Items, +SHIFT=delete also embedded"},
    {nullptr, "", "", "", ""},
    {"SaveEmails", "E-Mails speichern", "Save Emails", "E-Mails auf Festplatte speichern",
     "Save emails to disk"},
    {nullptr, "", "", "", ""},
    {"Setup", "Einstellungen", "Settings", "+STRG=Datendateiverwaltung", "+CTRL=Pst Management"},
    {"Help", "Hilfe", "Help", "", ""},
};

// The item-window buttons use the same ids as the main window, plus InsertAttachmentsNames, and
// SaveEmail in place of SaveEmails. All but SaveAttachments and SaveEmail carry inspectorTag.
const Button kInspector[] = {
    {"Quillbox", "Anlagen bearbeiten", "Process Attachments", "Anlagen auslagern bzw. importieren",
     "Swap out, import or delete attachments", "", "", true},
    {"SaveAttachments", "Anlagen speichern", "Save Attachments", "Anlagen manuell speichern",
     "Save attachments manually"},
    {"OpenAttachment", "Letzte Anlage öffnen", "Open last attachment",
     "Öffnet die zuletzt gespeicherte Anlage", "Opens the last saved attachment",
     "+STRG=Öffnet Ordner der Anlage", "+CTRL=Open folder of the attachment", true},
    {"OpenAttachmentsFolder", "Anlagenordner öffnen...", "Open attachment folder...",
     "Öffnet den Ordner der gespeicherten Anlage(n)", "Opens the folder of saved attachment(s)", "",
     "", true},
    {nullptr, "", "", "", ""},
    {"InsertAttachmentsNames", "Anlagennamen einfügen", "Insert attachments names",
     "Fügt die Namen der Anlagen an die Cursorposition ein",
     "Inserts the names of the attachments on cursor position", "", "", true},
    {"PrintAttachments", "Anlagen Drucken", "Print Attachments", "+SHIFT=auch eingebettete",
     "+SHIFT=also embedded", "", "", true},
    {"ViewPictures", "Bilderansicht", "Pictureview",
     "Zeigt angehängte Bilder übersichtlich im Browser an",
     "Shows attached pictures in the browser", "", "", true},
    {"DeleteAttachments", "Anlagen löschen", "Delete Attachments",
     "+STRG=Ordner Gelöschte Objekte leeren, +SHIFT=auch eingebettete löschen",
     "+CTRL=Empty folder Deleted Items, +SHIFT=delete embedded too", "", "", true},
    {nullptr, "", "", "", ""},
    {"SaveEmail", "E-Mail speichern", "Save Email",
     "E-Mails auf Festplatte speichern (+STRG=Mit letzten Einstellungen sofort speichern)",
     "Save emails to disk (+CTRL=Save immeadetly with last settings)"},
    {nullptr, "", "", "", ""},
    {"Setup", "Einstellungen", "Settings", "+STRG=Datendateiverwaltung", "+CTRL=Pst Management", "",
     "", true},
    {"Help", "Hilfe", "Help", "", "", "", "", true},
};

// Labels and tips are fixed texts of ours, but they pass through one escape all the same so
// that a quote or ampersand in a translation can never break the markup.
std::string xml(const std::string& text) {
  // Only the characters that matter inside double-quoted attribute values are replaced. Example:
  // "A & B" becomes "A &amp; B".
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The separator counter is local, so the numbering starts again for each table rendered.
template <std::size_t N>
std::string group(AddinContext& ctx, const Button (&buttons)[N]) {
  const bool german = ctx.state.german();
  std::string out = "<group id=\"Quillbox.Group\" label=\"Quillbox\" visible=\"true\">";
  int separator = 0;
  for (const Button& b : buttons) {
    if (!b.id) {
      out += "<separator id=\"sep" + std::to_string(separator++) + "\" visible=\"true\"/>";
      continue;
    }
    out += "<button id=\"" + std::string(b.id) + "\" size=\"large\" label=\"" +
           xml(german ? b.labelDe : b.labelEn) + "\"";
    const std::string tip = german ? b.tipDe : b.tipEn;
    // An empty tip or supertip leaves its attribute out rather than writing an empty one.
    if (!tip.empty()) out += " screentip=\"" + xml(tip) + "\"";
    const std::string super = german ? b.superDe : b.superEn;
    if (!super.empty()) out += " supertip=\"" + xml(super) + "\"";
    // RibbonHandler reads this tag to decide whether the command is handed the active item window.
    if (b.inspectorTag) out += " tag=\"inspector\"";
    out += " getImage=\"ImageHandler\" onAction=\"RibbonHandler\"/>";
  }
  return out + "</group>";
}

// Builds one context-menu addition: two buttons and then a separator, all placed before the host's
// Copy entry. The button ids are prefix plus name; for example "Context" plus "SaveAttachments"
// gives "ContextSaveAttachments", which RibbonHandler and ImageHandler match. The SaveAttachments
// label is fixed, while mailsLabel comes from the caller.
std::string contextMenu(const std::string& menu, const std::string& prefix,
                        const std::string& mailsLabel, const std::string& separator) {
  auto entry = [&](const std::string& id, const std::string& label) {
    return "<button id=\"" + prefix + id + "\" label=\"" + xml(label) +
           "\" insertBeforeMso=\"Copy\" getImage=\"ImageHandler\" onAction=\"RibbonHandler\"/>";
  };
  return "<contextMenu idMso=\"" + menu + "\">" + entry("SaveAttachments", "Anlagen speichern...") +
         entry("SaveEmails", mailsLabel) + "<menuSeparator id=\"" + separator +
         "\" insertBeforeMso=\"Copy\"/></contextMenu>";
}

// Parses the first two characters of the host's version text. "16.0" gives 16, and "9.0" gives
// stoi("9.") = 9. Empty text, or text not starting with a number, throws in stoi and gives 0.
int versionOfText(const std::string& versionText) {
  try {
    return std::stoi(versionText.substr(0, 2));
  } catch (const std::exception&) {
    return 0;
  }
}

Ref<ol::Inspector> activeInspector(AddinContext& ctx) {
  return ctx.application ? ctx.application->ActiveInspector() : nullptr;
}

// Returns the first item of the active main window's selection, which is 1-based. It is null
// without an application, without a main window, or with an empty selection.
Ref<ol::OutlookItem> firstSelected(AddinContext& ctx) {
  auto explorer = ctx.application ? ctx.application->ActiveExplorer() : nullptr;
  if (!explorer) return nullptr;
  auto selection = explorer->Selection();
  return selection->Count() > 0 ? selection->Item(1) : nullptr;
}

}  // namespace

std::string GetCustomUI(AddinContext& ctx, const std::string& ribbonId) {
  std::string body;
  // Only these three ribbon ids get markup; any other gets "".
  if (ribbonId == "Microsoft.Outlook.Explorer") {
    body = group(ctx, kExplorer);
  } else if (ribbonId == "Microsoft.Outlook.Mail.Read" ||
             ribbonId == "Microsoft.Outlook.Mail.Compose") {
    body = group(ctx, kInspector);
  } else {
    return "";
  }
  // A missing application counts as version 0 and so takes the older schema below.
  const bool before2010 = versionOfText(ctx.application ? ctx.application->Version() : "") < 13;
  // The setting places the tab before the Home tab; otherwise it goes before the Add-ins tab.
  const std::string before =
      ctx.settings.getBool("Settings", "CheckBoxFirstTab") ? "TabHome" : "TabAddIns";
  std::string ribbon =
      "<ribbon><tabs><tab id=\"Quilbox.Tab\" label=\"Quillbox\" visible=\"true\" "
      "insertBeforeMso=\"" +
      before + "\">" + body + "</tab></tabs></ribbon>";
  // Hosts below major version 13 get the older schema namespace and no context menus.
  if (before2010) {
    return "<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">" + ribbon +
           "</customUI>";
  }
  // Newer hosts also get buttons in the single-mail and multiple-items context menus. Each menu
  // uses its own id prefix and separator id, so the two do not clash.
  return "<customUI xmlns=\"http://schemas.microsoft.com/office/2009/07/customui\">" + ribbon +
         "<contextMenus>" +
         contextMenu("ContextMenuMailItem", "Context", "E-Mail speichern...", "sepili1") +
         contextMenu("ContextMenuMultipleItems", "Context2", "E-Mails speichern...", "sepili2") +
         "</contextMenus></customUI>";
}

void RibbonHandler(AddinContext& ctx, const Ref<ol::RibbonControl>& control) {
  // Any exception ends the callback quietly, and an id matched by no branch does nothing.
  try {
    const std::string id = control->Id();
    // Only buttons tagged "inspector" pass the active item window on; for the others window stays
    // null, and their commands work on the main window.
    Ref<ol::Inspector> window = control->Tag() == "inspector" ? activeInspector(ctx) : nullptr;
    // Used for OpenAttachmentsFolder: the window's current item, or else the first selected item.
    auto windowItem = [&]() -> Ref<ol::OutlookItem> {
      return window ? window->CurrentItem() : firstSelected(ctx);
    };
    if (id == "Quillbox") {
      Program_Click(ctx, window, false);
    } else if (id == "SaveAttachments") {
      SaveAttachments_Click(ctx, nullptr);
    } else if (id == "OpenAttachment") {
      OpenAttachment_Click(ctx);
    } else if (id == "OpenAttachmentsFolder") {
      OpenAttachmentsFolder_Click(ctx, windowItem());
    } else if (id == "InsertAttachmentsNames") {
      // InsertAttachmentsNames and SaveEmail take the active item window directly, whatever their
      // tag.
      InsertAttachmentsName_Click(ctx, activeInspector(ctx), nullptr);
    } else if (id == "PrintAttachments") {
      PrintAttachments_Click(ctx, window);
    } else if (id == "ViewPictures") {
      ViewPictures_Click(ctx, window);
    } else if (id == "DeleteAttachments") {
      DeleteAttachments_Click(ctx, window ? window->CurrentItem() : nullptr);
    } else if (id == "SaveEmails") {
      SaveEmails_Click(ctx, nullptr, false);
    } else if (id == "SaveEmail") {
      SaveEmails_Click(ctx, activeInspector(ctx), false);
    } else if (id == "Setup") {
      Setup_Click(ctx, window);
    } else if (id == "Help") {
      Help_Click(ctx);
    } else if (id == "ContextSaveAttachments" || id == "Context2SaveAttachments") {
      Program_Click(ctx, nullptr, true);
    } else if (id == "ContextSaveEmails" || id == "Context2SaveEmails") {
      SaveEmails_Click(ctx, nullptr, true);
    }
  } catch (const std::exception&) {
  }
}

std::string ImageHandler(AddinContext& ctx, const Ref<ol::RibbonControl>& control) {
  try {
    const std::string id = control->Id();
    std::string file;
    // Several ids share one icon file. Each id in the list below uses its own name as the file
    // name, so "Help" gives "Help.png", and an unlisted id gets "".
    if (id == "Quillbox" || id == "ContextSaveAttachments" || id == "Context2SaveAttachments") {
      file = "Quillbox.png";
    } else if (id == "SaveEmail" || id == "SaveEmails" || id == "ContextSaveEmails" ||
               id == "Context2SaveEmails") {
      file = "SaveEmails.png";
    } else {
      static const char* const kOwnImage[] = {"SaveAttachments",
                                              "OpenAttachment",
                                              "OpenAttachmentsFolder",
                                              "InsertAttachmentsNames",
                                              "PrintAttachments",
                                              "ViewPictures",
                                              "DeleteAttachments",
                                              "Setup",
                                              "Help"};
      for (const char* name : kOwnImage)
        if (id == name) file = id + ".png";
      if (file.empty()) return "";
    }
    // Icons are read from "Icons/" under the program folder. A missing or non-PNG file throws in
    // LoadPicturePlus, and the catch below turns that into "".
    return LoadPicturePlus(settings::GetProgramFolder(ctx.platform.registry) + "Icons/" + file);
  } catch (const std::exception&) {
    return "";  // the button shows no image
  }
}

std::string LoadPicturePlus(const std::string& path) {
  // The eight-byte PNG file signature.
  static const std::string kSignature = "\x89PNG\r\n\x1a\n";
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A stream that failed other than at end of file drops what was read, so the check below rejects
  // it.
  if (!in.good() && !in.eof()) bytes.clear();
  // The bytes must start with the signature and be longer than it. An unopened or empty file fails
  // this test too and throws.
  if (bytes.compare(0, kSignature.size(), kSignature) != 0 || bytes.size() <= kSignature.size())
    throw PlatformError(ErrInvalidProcedureCall, "Cannot load file");
  return bytes;
}

}  // namespace qb
