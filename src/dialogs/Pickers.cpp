/*
 * Pickers for disk folders, files and Outlook folders, and the write and rights tests behind them.
 * PickOutlookFolder runs PickFolder, which loops over the store library's folder picker until the
 * pick has the asked default message class and passes WritableFolder; it then returns entry id and
 * store id joined by ';', which PickOutlookFolder splits and resolves through GetOutlookFolder.
 * WritableFolder relies on GetUserRights, which reads the folder's ACL and grades entries with
 * CheckUserRights. BrowseForWritableFolder likewise repeats the shell folder dialog until
 * FolderIsWritable accepts the pick. Failing platform calls mostly end in an empty or null result
 * rather than an exception.
 */
#include "dialogs/Pickers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "dialogs/clsSHFolder.h"
#include "engine/ItemTests.h"
#include "engine/Utf8Text.h"
#include "forms/Dialogs.h"
#include "forms/MessageBox.h"
#include "host/Lifecycle.h"
#include "host/Messages.h"
#include "settings/SettingsStore.h"

namespace qb {

namespace {

using namespace forms;

// Lowers byte by byte; the cast to unsigned char keeps bytes above 0x7F out of the negative range
// that std::tolower does not accept.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// True when the folder sits in the store that holds the session's default contacts folder;
// GetUserRights then grants full rights without reading the ACL. Any failure counts as a different
// store.
bool sameStore(AddinContext& ctx, const Ref<safe::RDOFolder>& folder) {
  try {
    Ref<ol::Folder> contacts = ctx.application->Session()->GetDefaultFolder(ol::olFolderContacts);
    return contacts && contacts->StoreID() == folder->StoreID();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// The probe is "~writetest.txt" in the folder, with '/' appended when the path has no trailing
// '/', e.g. "C:\Data" gives "C:\Data/~writetest.txt". An empty path is never writable.
bool FolderIsWritable(AddinContext& ctx, const std::string& path, bool showMessage) {
  bool writable = false;
  if (!path.empty()) {
    std::string folder = path.back() == '/' ? path : path + "/";
    std::string probe = folder + "~writetest.txt";
    std::error_code error;
    // An existing file of that name is the user's: the test must not replace or delete it.
    if (!std::filesystem::exists(std::filesystem::symlink_status(probe, error))) {
      {
        std::ofstream out(probe, std::ios::binary);
        writable = out.good();
        out.close();
        // A close that fails also counts as not writable, not only a failed open.
        writable = writable && !out.fail();
      }
      // Removal errors go into error and are ignored; the result rests on the open and close
      // alone.
      std::filesystem::remove(probe, error);
    } else {
      std::ofstream out(probe, std::ios::binary | std::ios::app);  // opened, left unchanged
      writable = out.good();
    }
  }
  if (!writable && showMessage) {
    MsgBox(ctx,
           ctx.text("In dem ausgewählten Ordner haben Sie keine Schreibrechte.\r\n"
                    "Bitte wählen Sie einen anderen Ordner aus.",
                    "You have no write permission in the choosen folder.\r\n"
                    "Please choose a different folder."),
           vbCritical);
  }
  return writable;
}

// Platform and filesystem errors give "" just as a cancel does. Only the first chosen path is
// returned, cut at its first NUL.
std::string BrowseForFile(AddinContext& ctx, const std::string& title, const std::string& filter,
                          const std::string& startPath, bool save) {
  try {
    FileDialog dialog;
    dialog.kind = save ? FileDialog::Kind::Save : FileDialog::Kind::Open;
    dialog.title = title;
    dialog.filters = parseFileFilter(filter);
    std::string folder = GetPath(startPath);
    // When startPath has no folder part, the dialog starts in the process's current directory; the
    // whole startPath, capped at 255 characters, is offered as the initial name.
    dialog.initialFolder = folder.empty() ? std::filesystem::current_path().string() : folder;
    dialog.initialName = startPath.substr(0, 255);
    std::vector<std::string> chosen = ctx.forms.ui().fileDialog(dialog);
    if (chosen.empty()) return "";
    return StripNulls(chosen.front());
  } catch (const PlatformError&) {
    return "";
  } catch (const std::filesystem::filesystem_error&) {
    return "";
  }
}

// Both separators count, e.g. "C:\a\b.txt" gives "C:\a\", "a/b" gives "a/", and "b.txt" gives "".
std::string GetPath(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

std::string StripNulls(const std::string& text) {
  // With no NUL, find returns npos and substr(0, npos) keeps the whole text.
  return text.substr(0, text.find('\0'));
}

std::string BrowseForWritableFolder(AddinContext& ctx, const std::string& prompt,
                                    const std::string& startFolder) {
  // A fresh browser each round, always starting at startFolder rather than the rejected pick;
  // FolderIsWritable shows its own refusal before the dialog reopens.
  for (;;) {
    clsSHFolder browser;
    browser.StatusTextArea = false;
    browser.IncludeFiles = false;
    browser.NewDialog = true;
    browser.DefaultPath = startFolder;
    std::string chosen = browser.BrowseForFolder(ctx, 0, prompt);
    if (chosen.empty()) return "";
    if (FolderIsWritable(ctx, chosen, true)) return chosen;
  }
}

std::string PickFolder(AddinContext& ctx, const std::string& messageClass,
                       const std::string& description, const Ref<ol::Folder>& startFolder) {
  Ref<safe::RDOSession> session = StartRDOSession(ctx);
  // Without a store-access session the picker cannot run, and the result is "" as for a cancel.
  if (!session) return "";
  try {
    // When the start folder cannot be converted, the picker opens with no start folder.
    Ref<safe::RDOFolder> start = startFolder ? GetRDOFolder(ctx, startFolder) : nullptr;
    for (;;) {
      Ref<safe::RDOFolder> picked = session->PickFolder(start);
      if (!picked) return "";
      // The class must match exactly, e.g. a folder whose default class is "IPM.Note" is refused
      // when "IPM.Contact" is asked; the user may retry or cancel.
      if (picked->DefaultMessageClass() != messageClass) {
        std::string prompt = ctx.state.german()
                                 ? "Bitte wählen Sie einen Ordner für " + description + " aus."
                                 : "Please choose a folder for " + description + ".";
        if (MsgBox(ctx, prompt, vbOKCancel + vbCritical) == vbCancel) return "";
        continue;
      }
      if (!WritableFolder(ctx, picked)) {
        if (MsgBox(ctx,
                   ctx.text("In dem ausgewählten Ordner haben Sie keine Schreibrechte.\r\n"
                            "Bitte wählen Sie einen anderen Ordner aus.",
                            "Sorry, you have no rights to write in the selected folder.\r\n"
                            "Please choose another folder."),
                   vbOKCancel + vbCritical) == vbCancel) {
          return "";
        }
        continue;
      }
      // PickOutlookFolder splits this at the first ';'.
      return picked->EntryID() + ";" + picked->StoreID();
    }
  } catch (const std::exception&) {
    return "";
  }
}

Ref<ol::Folder> PickOutlookFolder(AddinContext& ctx, const std::string& messageClass,
                                  const std::string& description,
                                  const Ref<ol::Folder>& startFolder) {
  std::string picked = PickFolder(ctx, messageClass, description, startFolder);
  if (picked.empty()) return nullptr;
  std::size_t sep = picked.find(';');
  // Every non-empty result of PickFolder holds a ';', so this branch only guards the split.
  if (sep == std::string::npos) {
    MsgBox(
        ctx,
        ctx.text("Fehler beim Auswählen des Ordners.\r\nBitte wenden Sie sich an den Entwickler.",
                 "Error while choosing the folder.\r\nPlease contact the developer."),
        vbCritical);
    return nullptr;
  }
  // Entry id before the first ';', store id after it.
  Ref<ol::Folder> folder = GetOutlookFolder(ctx, picked.substr(0, sep), picked.substr(sep + 1));
  if (!folder) {
    MsgBox(ctx,
           ctx.text("Fehler beim Referenzieren des Ordners.\r\n"
                    "Bitte wenden Sie sich an den Entwickler.",
                    "Error while referencing the folder.\r\nPlease contact the developer."),
           vbCritical);
  }
  return folder;
}

// First looks up by entry id with the parent folder's store id, or the folder's own when there is
// no parent; if that throws, a second try uses the entry id alone. entryId is declared outside the
// first try so the retry can use it; it is empty only when reading it failed.
Ref<safe::RDOFolder> GetRDOFolder(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  Ref<safe::RDOSession> session = StartRDOSession(ctx);
  if (!session || !folder) return nullptr;
  std::string entryId;
  try {
    entryId = folder->EntryID();
    Ref<ol::Folder> parent = folder->Parent();
    return session->GetFolderFromID(entryId, parent ? parent->StoreID() : folder->StoreID());
  } catch (const std::exception&) {
  }
  try {
    return entryId.empty() ? nullptr : session->GetFolderFromID(entryId);
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool WritableFolder(AddinContext& ctx, const Ref<safe::RDOFolder>& folder) {
  // The DisableFolderCheck switch in the shared settings skips the test entirely.
  if (ctx.settings.getBoolIn(settings::kAppShared, "Settings", "DisableFolderCheck")) return true;
  try {
    // Levels above 1 count as writable, so read and edit without create already pass.
    return GetUserRights(ctx, folder->FolderPath()) > 1;
  } catch (const std::exception&) {
    return false;
  }
}

// Uses the session already held in the context; without one the result is 0. Full rights (3) are
// assumed when there is no Exchange public folder store or looking for it fails, and likewise for
// folders the path does not resolve, folders in the default contacts store, and folders with no or
// an empty ACL.
int GetUserRights(AddinContext& ctx, const std::string& folderPath) {
  Ref<safe::RDOSession> session = ctx.rdoSession;
  if (!session) return 0;
  try {
    if (!session->FindExchangePublicFoldersStore()) return 3;
  } catch (const std::exception&) {
    return 3;
  }
  Ref<safe::RDOACL> acl;
  try {
    Ref<safe::RDOFolder> folder = session->GetFolderFromPath(folderPath);
    if (!folder || sameStore(ctx, folder)) return 3;
    acl = folder->ACL();
    if (!acl || acl->Count() == 0) return 3;
  } catch (const std::exception&) {
    return 3;
  }
  std::string user = GetCurrentUserName(ctx);
  // An empty user name is reported and gives 0, which WritableFolder treats as not writable.
  if (user.empty()) {
    MsgBox(ctx,
           ctx.text("Fehler beim Ermitteln des aktuellen Outlook-Benutzers.",
                    "Error while retriving the current Outlook user."),
           vbCritical);
    return 0;
  }
  int anonymous = 0, standard = 0, matched = 0;
  try {
    // The ACL is indexed from 1. Names "anonym", "anonymus" and "standard" (case folded) are kept
    // apart. For other entries, one with DisplayType 1 counts when its member list holds the user
    // name; otherwise its own name must equal the user name exactly, without case folding. A later
    // matching entry replaces an earlier one.
    for (long i = 1; i <= acl->Count(); ++i) {
      Ref<safe::RDOACE> entry = acl->Item(i);
      std::string name = lower(entry->Name());
      if (name == "anonym" || name == "anonymus") {
        anonymous = CheckUserRights(entry);
      } else if (name == "standard") {
        standard = CheckUserRights(entry);
      } else {
        Ref<safe::RDOAddressEntry> address = entry->AddressEntry();
        bool counts = false;
        if (address && address->DisplayType() == 1) {
          auto members = address->Members();
          counts = std::find(members.begin(), members.end(), user) != members.end();
        } else {
          counts = entry->Name() == user;
        }
        if (counts) matched = CheckUserRights(entry);
      }
    }
  } catch (const std::exception&) {
  }
  // Priority is the user's own match, then the standard entry, then anonymous. As CheckUserRights
  // never returns 0, a level of 0 here means no such entry was reached, e.g. because an error
  // stopped the loop.
  if (matched > 0) return matched;
  if (standard > 0) return standard;
  if (anonymous > 0) return anonymous;
  return 0;
}

// E.g. read plus edit-own without create gives 2; read, edit-all, create and delete-own give 3;
// without read, 1 even when create is allowed.
int CheckUserRights(const Ref<safe::RDOACE>& entry) {
  bool edit = entry->CanReadItems() && (entry->CanEditAll() || entry->CanEditOwn());
  if (!edit) return 1;
  if (entry->CanCreateItems() && (entry->CanDeleteAll() || entry->CanDeleteOwn())) return 3;
  return 2;
}

std::vector<std::string> ChooseRecipientAddresses(AddinContext& ctx) {
  std::vector<std::string> addresses;
  Ref<safe::SecureMAPIUtils> utils;
  try {
    // An error ends the list early but keeps the addresses gathered so far.
    utils = ctx.platform.components.CreateSecureMAPIUtils();
    Ref<safe::SafeRecipients> chosen =
        utils->AddressBook(nullptr,
                           ctx.text("Bitte wählen Sie die gewünschten Empfänger aus:",
                                    "Please choose the desired recipients:"),
                           false, true, 1, "", "", "");
    // chosen is tested each round, so a null result from a cancel gives an empty list.
    for (long i = 1; chosen && i <= chosen->Count(); ++i) {
      addresses.push_back(chosen->Item(i)->Address());
    }
  } catch (const std::exception&) {
  }
  try {
    // CleanUp runs in either case, in its own try so that its failure cannot lose the result.
    if (utils) utils->CleanUp();
  } catch (const std::exception&) {
  }
  return addresses;
}

std::string GetCurrentUserName(AddinContext& ctx) {
  try {
    std::string name = ProperCase(ctx.platform.components.CreateSecureCurrentUser()->Name());
    // The comparison happens after ProperCase, so only that casing of "Unknown" is caught.
    return name == "Unknown" ? "" : name;
  } catch (const std::exception&) {
    return "";
  }
}

bool IsNumber(const std::string& text) {
  // E.g. "042" is true, "-1" and "4.2" are false; "" is true because all_of over nothing holds.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace qb
