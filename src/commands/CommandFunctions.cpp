/*
 * Helpers shared by the command handlers: a file test that ignores letter case, reads of the Shift
 * and Ctrl keys that cannot throw, the mapping from a form name to a help topic, and the opening
 * of the help file at that topic. ShowMessage shows a message box and may minimize the mail's item
 * window around it. MinimizeWindow and RestoreWindow share one static record, so a second
 * MinimizeWindow before RestoreWindow overwrites the first window's saved state.
 */
#include "commands/CommandFunctions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "forms/MessageBox.h"
#include "forms/MultiPage.h"
#include "host/Messages.h"
#include "settings/WellKnownFolders.h"

namespace qb {

namespace {

std::string lower(std::string text) {
  // Each byte goes through unsigned char, so bytes above 127 reach tolower as valid arguments.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string setupExpertTopic(AddinContext& ctx) {
  forms::Form* form = ctx.forms.find("frmSetupExpert");
  if (!form) return "";
  // Page 1 picks one of two receive pages by its inner page, and pages 2 to 5 have one topic each.
  // Page 0, any other page or no open form gives "", which ShowHelp turns into the file with no
  // topic.
  switch (form->get<forms::MultiPage>("SettingsMultiPage").value()) {
    case 1:
      return form->get<forms::MultiPage>("ReceiveMultiPage").value() != 0
                 ? "htm/receiveoptions.html"
                 : "htm/receive.html";
    case 2:
      return "htm/reply.html";
    case 3:
      return "htm/forward.html";
    case 4:
      return "htm/options.html";
    case 5:
      return "htm/extras.html";
    default:
      return "";
  }
}

// The state of the item window that MinimizeWindow put aside, for RestoreWindow.
struct MinimizedWindow {
  Ref<ol::Inspector> inspector;
  // -1 means no state was saved; RestoreWindow then uses 0.
  int state = -1;
};
MinimizedWindow& minimized() {
  // One record for the whole program, shared by MinimizeWindow and RestoreWindow.
  static MinimizedWindow window;
  return window;
}

}  // namespace

bool FileExistsIgnoringCase(const std::string& text) {
  const std::filesystem::path path(text);
  std::error_code ec;
  // A direct hit is tried first. Otherwise the parent directory is scanned without regard to case,
  // so "Help/german.chm" matches a file "German.chm" there; any directory error ends the scan and
  // gives false.
  if (std::filesystem::is_regular_file(path, ec)) return true;
  // A path that ends in a separator has no file name to compare.
  if (!path.has_filename()) return false;
  const std::string wanted = lower(path.filename().string());
  for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (lower(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return true;
  }
  return false;
}

bool GetShiftKey(AddinContext& ctx) {
  try {
    // Any exception from the key query counts as the key not being pressed.
    return ctx.platform.keys.shiftDown();
  } catch (const std::exception&) {
    return false;
  }
}

bool GetCtrlKey(AddinContext& ctx) {
  try {
    return ctx.platform.keys.ctrlDown();
  } catch (const std::exception&) {
    return false;
  }
}

std::string HelpTopic(AddinContext& ctx, const std::string& context) {
  static const std::map<std::string, std::string> kTopics = {
      {"frmAbout", "htm/info.html"},
      {"frmChooseAction", "htm/receive.html#action"},
      {"frmMoveFolder", "htm/receive.html#savein"},
      {"frmMoveOLKFolder", "htm/extras.html#buttonmovefolder"},
      {"frmPhrases", "htm/options.html#warnmissingattachment"},
      {"frmPrintAttachments", "htm/print.html"},
      {"frmSelectAttachments", "htm/choose.html"},
      {"frmRecipientEnter", "htm/recipients.html#add"},
      {"frmSetupBeginner", "htm/beginner.html"},
      {"frmStoreWarning", "htm/extras.html#warnstore"},
      {"frmWatchFolders", "htm/options.html#watchfolder"},
  };
  // Two forms depend on this setting and the setup form depends on its open page; every other
  // name, "" from Help_Click included, is looked up in the table and falls back to the start page.
  const bool saveEmails = ctx.settings.getBool("General", "SaveEmails");
  if (context == "frmPathSettings")
    return saveEmails ? "htm/saveemails.html#pathsettings" : "htm/receive.html#pathsettings";
  if (context == "frmSwapOut") return saveEmails ? "htm/saveemails.html" : "htm/process.html";
  if (context == "frmSetupExpert") return setupExpertTopic(ctx);
  auto it = kTopics.find(context);
  return it != kTopics.end() ? it->second : "htm/start.html";
}

void ShowHelp(AddinContext& ctx, const std::string& context) {
  // Only passed along to ReportError.
  constexpr long kLine = 10;
  try {
    const std::string path = settings::GetProgramFolder(ctx.platform.registry) +
                             (ctx.state.german() ? "German.chm" : "English.chm");
    // The help files come from another installer, so their names' letter case is not ours to
    // rely on.
    if (!FileExistsIgnoringCase(path)) {
      MsgBox(ctx,
             std::string(ctx.text("Die Hilfedatei konnte nicht gefunden werden.",
                                  "The help file could not be found.")) +
                 "\r(" + path + ")",
             forms::vbCritical, ctx.text("Hilfe anzeigen", "Show help"));
      return;
    }
    std::string topic;
    // A failing topic lookup falls back to the start page instead of ending the whole call.
    try {
      topic = HelpTopic(ctx, context);
    } catch (const std::exception&) {
      topic = "htm/start.html";
    }
    // The desktop's help viewer takes the file and the topic in the form the help compiler
    // gives its links.
    ctx.platform.shell.open(topic.empty() ? path : path + "::/" + topic);
  } catch (const std::exception& e) {
    ctx.ReportError("basFunctions.ShowHelp", e, kLine);
  }
}

void Help_Click(AddinContext& ctx) {
  ShowHelp(ctx, "");
}

int ShowMessage(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, const std::string& prompt,
                int buttons) {
  Ref<ol::Inspector> inspector;
  try {
    // A missing mail or a failing GetInspector leaves the window null, so only the message box
    // shows.
    if (mail) inspector = mail->GetInspector();
  } catch (const std::exception&) {
  }
  MinimizeWindow(ctx, inspector);
  const int answer = MsgBox(ctx, prompt, buttons, "Quillbox");
  RestoreWindow(ctx);
  return answer;
}

// Only Word as the editor of hosts up to version 11 covers the message box; no such editor
// exists here, so the window stays where it is unless the host says Word edits it.
void MinimizeWindow(AddinContext& ctx, const Ref<ol::Inspector>& inspector) {
  try {
    // Returns without doing anything for a null window, a host above version 11, or a window whose
    // editor is not Word.
    if (!inspector || ctx.state.hostMajorVersion > 11 || !inspector->IsWordMail()) return;
    auto item = inspector->CurrentItem();
    // An unsaved item is saved before its window is minimized.
    if (item && !item->Saved()) item->Save();
    minimized() = {inspector, inspector->WindowState()};
    inspector->SetWindowState(1);  // olMinimized
  } catch (const std::exception&) {
  }
}

void RestoreWindow(AddinContext&) {
  MinimizedWindow& window = minimized();
  try {
    // A saved state of -1 is restored as 0. The record is cleared afterwards, so a second call
    // does nothing.
    if (window.inspector) window.inspector->SetWindowState(window.state < 0 ? 0 : window.state);
  } catch (const std::exception&) {
  }
  window = {};
}

}  // namespace qb
