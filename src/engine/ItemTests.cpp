/*
 * Answers questions about single mails and attachments for the processing run and does a few item
 * chores: reading message class, sensitivity, signing and body format, telling real attachments
 * from inline ones, hashing files, filing vCards into a contacts folder, and finding, creating or
 * deleting folders and items. Most checks go through storedMessage, which saves a new item so it
 * has an entry ID and then opens it through the store-access session. Host errors are mostly
 * caught and turned into a neutral answer such as "", false or nullptr; storedMessage and
 * GetAttachmentSize let them through.
 */
#include "engine/ItemTests.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "forms/MessageBox.h"
#include "host/Lifecycle.h"
#include "host/Messages.h"
#include "maintenance/TempFolders.h"
#include "settings/RecipientSettings.h"

namespace qb {

namespace {

using namespace forms;

constexpr const char* kInfoFileName = "Quillbox.txt";
// The host's rounds of events the wait for an opened vCard's window may take, and the time.
constexpr int kVcardWindowRounds = 100000;
constexpr std::chrono::seconds kVcardWindowTime{15};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Empty when the item has no parent folder or reading it fails; storedMessage then opens the
// message by entry ID alone.
std::string storeIdOf(const Ref<ol::OutlookItem>& item) {
  try {
    if (auto folder = item->Parent()) return folder->StoreID();
  } catch (const std::exception&) {
  }
  return "";
}

// The stored message of an item in the store-access library; a new item is saved first so that
// it has one. Throws when it cannot be had.
Ref<safe::RDOMail> storedMessage(AddinContext& ctx, const Ref<ol::OutlookItem>& item) {
  if (!item) throw PlatformError(ErrObjectNotSet, "Object variable not set: Item");
  if (item->EntryID().empty()) item->Save();
  Ref<safe::RDOSession> session = StartRDOSession(ctx);
  if (!session) throw PlatformError(ErrObjectNotSet, "The store-access session is not available.");
  std::string storeId = storeIdOf(item);
  return storeId.empty() ? session->GetMessageFromID(item->EntryID())
                         : session->GetMessageFromID(item->EntryID(), storeId);
}

// A folder by its Outlook path without creating anything; nullptr when a level is missing.
Ref<ol::Folder> findFolderByPath(AddinContext& ctx, const std::string& path) {
  // A leading pair of backslashes is dropped, so \\Mailbox\Inbox and Mailbox\Inbox name the same
  // folder; each name between backslashes is then looked up one level deeper, starting at the
  // session's top-level folders.
  std::string rest = path.rfind("\\\\", 0) == 0 ? path.substr(2) : path;
  if (rest.empty()) return nullptr;
  Ref<ol::Folders> level = ctx.application->Session()->Folders();
  Ref<ol::Folder> folder;
  std::size_t start = 0;
  // The condition uses <= so the part after the last backslash is visited too: for Mailbox\Inbox,
  // sep becomes the string's size on the second pass and start then passes the end.
  while (start <= rest.size()) {
    std::size_t sep = std::min(rest.find('\\', start), rest.size());
    folder = level->Item(rest.substr(start, sep - start));
    if (!folder) return nullptr;
    level = folder->Folders();
    start = sep + 1;
  }
  return folder;
}

// The item window whose caption names the card, once the host shows it.
Ref<ol::OutlookItem> waitForContactWindow(AddinContext& ctx, const std::string& fullName) {
  Ref<ol::OutlookItem> contact;
  auto shown = [&] {
    Ref<ol::Inspectors> inspectors = ctx.application->Inspectors();
    for (long i = inspectors->Count(); i >= 1; --i) {
      Ref<ol::Inspector> inspector = inspectors->Item(i);
      if (!contains(inspector->Caption(), fullName)) continue;
      // Only a contact window will do: a card without a name would otherwise take whatever
      // window happens to be open, and that item would be filed into the contacts.
      Ref<ol::OutlookItem> item = inspector->CurrentItem();
      if (item && item->Class() == ol::olContact) {
        contact = item;
        return true;
      }
    }
    return false;
  };
  // The predicate turns true once the window is found or after kVcardWindowRounds failed checks;
  // kVcardWindowTime goes to waitUntil as its time limit, and contact stays nullptr unless a
  // contact window was found.
  int rounds = 0;
  ctx.platform.eventLoop.waitUntil([&] { return shown() || ++rounds >= kVcardWindowRounds; },
                                   kVcardWindowTime);
  return contact;
}

Ref<ol::OutlookItem> existingContact(const Ref<ol::Folder>& folder,
                                     const Ref<ol::OutlookItem>& contact) {
  std::string address;
  if (auto card = std::dynamic_pointer_cast<ol::ContactItem>(contact)) {
    address = card->Email1Address();
  }
  // A card with an address containing "@" is matched on that address; any other card falls back to
  // a match on the subject.
  if (contains(address, "@")) {
    return folder->Items()->Find("[EMail1Address] = \"" + address + "\"");
  }
  return folder->Items()->Find("[Subject] = \"" + contact->Subject() + "\"");
}

void removeFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

std::string GetMessageClass(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  try {
    // Any failure, including a missing session, gives "", which SensitivityMail and IsSignedMail
    // treat as a reason for caution.
    return storedMessage(ctx, mail)->MessageClass();
  } catch (const std::exception&) {
    return "";
  }
}

// True means the mail is to be left out. A null mail, an error, a non-normal sensitivity or an
// unreadable message class all count as sensitive; the Options setting then lets every mail
// through, and with ask the user's No leaves it out.
bool SensitivityMail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, bool ask) {
  bool sensitive = true;
  try {
    if (mail) sensitive = mail->Sensitivity() != ol::olNormal || GetMessageClass(ctx, mail).empty();
  } catch (const std::exception&) {
  }
  if (!sensitive) return false;
  if (ctx.settings.getBool("Options", "OptionsCheckBoxSensitivity")) return false;
  if (!ask) return true;
  std::string prompt =
      std::string(ctx.text("Diese E-Mail wurde als vertraulich erkannt.",
                           "This e-mail was recognized as personal.")) +
      "\r\n" +
      ctx.text("Soll sie dennoch bearbeitet werden?", "Would you really like to process it?");
  return MsgBox(ctx, prompt, vbYesNo + vbExclamation + vbDefaultButton2) == vbNo;
}

bool IsSignedMail(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  std::string messageClass = lower(GetMessageClass(ctx, mail));
  // An empty class means the message could not be read, and such a mail is handled like an S/MIME
  // one.
  return messageClass.empty() || contains(messageClass, "smime");
}

bool IsEmbedded(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                const Ref<ol::Attachment>& attachment) {
  try {
    Ref<safe::RDOMail> stored = storedMessage(ctx, mail);
    // The same attachment is looked up by its host index in the stored message to read its file
    // name, type and content ID.
    Ref<safe::RDOAttachment> same = stored->Attachments()->Item(attachment->Index());
    // Attached messages keep their file names; Outlook's names vary in case.
    std::string name = lower(same->FileName());
    if (same->Type() == ol::olEmbeddeditem && !contains(name, ".msg") && !contains(name, ".eml")) {
      return true;
    }
    // An attachment also counts as embedded in an HTML mail whose body references its content ID
    // as cid:, the way inline images are referenced; plain-text and rich-text mails stop here with
    // false.
    auto htmlMail = std::dynamic_pointer_cast<ol::MailItem>(mail);
    if (!htmlMail || htmlMail->BodyFormat() != ol::olFormatHTML) return false;
    std::string contentId = same->Fields(safe::PR_ATTACH_CONTENT_ID);
    return !contentId.empty() && contains(htmlMail->HTMLBody(), "cid:" + contentId);
  } catch (const std::exception&) {
    return false;
  }
}

bool IsRealAttachment(AddinContext& ctx, const Ref<ol::OutlookItem>& mail,
                      const Ref<ol::Attachment>& attachment) {
  // Embedded items pass only when IsEmbedded judged them attached messages; other attachment types
  // are refused, as is the add-in's own info file by exact name.
  if (!attachment || IsEmbedded(ctx, mail, attachment)) return false;
  int type = attachment->Type();
  return (type == ol::olByValue || type == ol::olEmbeddeditem) &&
         attachment->FileName() != kInfoFileName;
}

// Only the list entries are lower-cased, so extension must arrive lower-case: with "PDF" in the
// list, "pdf" matches but "PDF" does not.
bool DoNotProcess(const std::string& extension, const std::vector<std::string>& list) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& entry) { return lower(entry) == extension; });
}

std::int64_t GetAttachmentSize(AddinContext& ctx, const Ref<ol::Attachment>& attachment) {
  Ref<ol::OutlookItem> mail = attachment->Parent();
  if (!mail) throw PlatformError(ErrObjectNotSet, "The attachment belongs to no item.");
  return storedMessage(ctx, mail)->Attachments()->Item(attachment->Index())->FileSize();
}

int GetBodyFormat(AddinContext& ctx, const Ref<ol::OutlookItem>& mail) {
  auto message = std::dynamic_pointer_cast<ol::MailItem>(mail);
  if (!message) return ol::olFormatUnspecified;
  try {
    // An unsaved mail is saved first so the secure wrapper reads stored data; when that yields no
    // format, the format of the item in the mail's window is taken instead.
    if (!message->Saved() || message->EntryID().empty()) message->Save();
    Ref<safe::SecureMail> secure = ctx.platform.components.CreateSecureMail();
    secure->SetItem(message);
    int format = secure->BodyFormat();
    if (format != ol::olFormatUnspecified) return format;
    Ref<safe::SecureInspector> window = ctx.platform.components.CreateSecureInspector();
    window->SetItem(message->GetInspector());
    return window->CurrentItem()->BodyFormat();
  } catch (const std::exception&) {
    return ol::olFormatUnspecified;
  }
}

void CheckRTF(AddinContext& ctx, Ref<ol::OutlookItem>& mail) {
  // Only rich-text mails are converted, and only with CheckBoxRTF2HTML set; the change is saved at
  // once.
  if (GetBodyFormat(ctx, mail) != ol::olFormatRichText) return;
  if (!ctx.settings.getBool("Settings", "CheckBoxRTF2HTML")) return;
  auto message = std::dynamic_pointer_cast<ol::MailItem>(mail);
  if (!message) return;
  try {
    message->SetBodyFormat(ol::olFormatHTML);
    message->Save();
  } catch (const std::exception&) {
    // The mail stays as it was; its attachments are processed all the same.
  }
}

std::string GetHashFromFile(AddinContext& ctx, const std::string& path,
                            const std::string& algorithm) {
  std::error_code error;
  // An empty path, anything but a regular file, or any algorithm other than MD5 in any letter case
  // gives ""; so does a failed read.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return "";
  if (lower(algorithm) != "md5") return "";
  try {
    return ctx.platform.digest.md5OfFile(path);
  } catch (const std::exception&) {
    return "";
  }
}

// Each table entry is replaced everywhere before the next is tried, so an entry that begins with
// another must come first; after a replacement the search resumes past the inserted text, which is
// never rescanned for the same entry.
std::string DecodeVCF(const std::string& text) {
  static const std::pair<const char*, const char*> kCodes[] = {
      // UTF-8 read as 8-bit text
      {"\xC3\x83\xE2\x80\x9E", "Ä"},
      {"\xC3\x83\xC5\x93", "Ü"},
      {"\xC3\x83\xE2\x80\x93", "Ö"},
      {"\xC3\x83\xC2\xA4", "ä"},
      {"\xC3\x83\xC2\xBC", "ü"},
      {"\xC3\x83\xC2\xB6", "ö"},
      {"\xC3\x83\xC5\xB8", "ß"},
      // quoted-printable
      {"=E4", "ä"},
      {"=FC", "ü"},
      {"=F6", "ö"},
      {"=C4", "Ä"},
      {"=DC", "Ü"},
      {"=D6", "Ö"},
      {"=DF", "ß"},
      {"=25", "%"},
      {"=5B", "["},
      {"=5D", "]"},
      {"=7B", "{"},
      {"=7D", "}"},
      {"=A7", "§"},
      {"=20", " "},
      {"=22", "\""},
      {"=0D=0A=", "\r\n"},
      {"=0D=0A", "\r\n"},
  };
  std::string out = text;
  for (const auto& [code, letter] : kCodes) {
    std::string from = code;
    for (std::size_t at = out.find(from); at != std::string::npos;
         at = out.find(from, at + std::char_traits<char>::length(letter))) {
      out.replace(at, from.size(), letter);
    }
  }
  return out;
}

std::string GetVcardName(const std::string& path) {
  // Lines are read in binary mode and a trailing carriage return is cut; the first decoded line
  // starting with FN: gives the name, and a file without one, or one that cannot be opened, gives
  // "".
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = DecodeVCF(line);
    if (line.rfind("FN:", 0) == 0) return line.substr(3);
  }
  return "";
}

void SaveVcard(AddinContext& ctx, const std::string& entry, const std::string& profileName,
               const Ref<ol::Attachment>& attachment) {
  const std::string section = settings::RecipientSection(entry, "ReceiveSettings");
  if (!ctx.settings.getBool(section, "ReceiveOptionsCheckBoxSaveVcardsFolder")) return;
  std::string tmp;
  try {
    std::string path = settings::ReadProfileFolder(ctx.settings, section, profileName,
                                                   "ReceiveOptionsTextBoxSaveVcardsFolder")
                           .folderPath;
    // The default contacts folder is there for the object model even before the first
    // contact is written into it.
    Ref<ol::Folder> contacts =
        path.empty() ? ctx.application->Session()->GetDefaultFolder(ol::olFolderContacts)
                     : findFolderByPath(ctx, path);
    if (!contacts) return;

    // An old copy at the same name is removed before the attachment is saved there; the copy is
    // then opened through the desktop shell, and waitForContactWindow looks for a contact window
    // whose caption holds the card's name.
    tmp = GetTempFolder(ctx) + "~tmp.vcf";
    removeFile(tmp);
    attachment->SaveAsFile(tmp);
    std::string fullName = GetVcardName(tmp);
    ctx.platform.shell.open(tmp);

    Ref<ol::OutlookItem> contact = waitForContactWindow(ctx, fullName);
    if (!contact) {
      removeFile(tmp);
      return;
    }
    // A contact already in the target folder is deleted only when the option reads Replace;
    // otherwise the opened card is discarded and nothing is filed.
    if (Ref<ol::OutlookItem> existing = existingContact(contacts, contact)) {
      if (ctx.settings.get(section, "ReceiveOptionsOptionButtonSaveVcardsFolder") == "Replace") {
        existing->Delete();
      } else {
        contact->Close(ol::olDiscard);
        removeFile(tmp);
        return;
      }
    }
    contact->Save();
    Ref<ol::Folder> parent = contact->Parent();
    // The card is saved where the host put it and moved only when that is not the target folder;
    // Move returns the moved item, which is the one then closed.
    if (!parent || parent->EntryID() != contacts->EntryID()) contact = contact->Move(contacts);
    contact->Close(ol::olDiscard);
  } catch (const std::exception&) {
    // The card stays attached; the rules handle it like any other attachment.
  }
  // Reached after success or a caught error alike; tmp is empty only when the error came before
  // the temp path was set.
  if (!tmp.empty()) removeFile(tmp);
}

Ref<ol::Folder> GetFolderFromFolderPath(AddinContext& ctx, const std::string& path) {
  try {
    // Unlike findFolderByPath, each missing level below the first is created with Add, and empty
    // names from doubled or trailing backslashes are skipped; only the top-level folder must
    // exist. Example: Mailbox\Archive\Invoices gives the names Mailbox, Archive and Invoices.
    std::string rest = path.rfind("\\\\", 0) == 0 ? path.substr(2) : path;
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= rest.size()) {
      std::size_t sep = std::min(rest.find('\\', start), rest.size());
      names.push_back(rest.substr(start, sep - start));
      start = sep + 1;
    }
    if (names.empty() || names.front().empty()) return nullptr;
    Ref<ol::Folder> folder = ctx.application->Session()->Folders()->Item(names.front());
    for (std::size_t i = 1; folder && i < names.size(); ++i) {
      if (names[i].empty()) continue;
      Ref<ol::Folders> children = folder->Folders();
      Ref<ol::Folder> child = children->Item(names[i]);
      folder = child ? child : children->Add(names[i]);
    }
    return folder;
  } catch (const std::exception&) {
    return nullptr;
  }
}

Ref<ol::Folder> GetOutlookFolder(AddinContext& ctx, const std::string& entryID,
                                 const std::string& storeID) {
  // session is kept outside the first try so the fallback lookup without a store ID reuses it; if
  // Session() itself failed, the answer is nullptr.
  Ref<ol::NameSpace> session;
  try {
    session = ctx.application->Session();
    return session->GetFolderFromID(entryID, storeID);
  } catch (const std::exception&) {
  }
  try {
    return session ? session->GetFolderFromID(entryID) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The same two-step lookup as GetOutlookFolder, first with the store ID and then without, applied
// to items.
Ref<ol::OutlookItem> GetItem(AddinContext& ctx, const std::string& entryID,
                             const std::string& storeID) {
  Ref<ol::NameSpace> session;
  try {
    session = ctx.application->Session();
    return session->GetItemFromID(entryID, storeID);
  } catch (const std::exception&) {
  }
  try {
    return session ? session->GetItemFromID(entryID) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Deletes mails and contacts through the store-access session rather than the item's own Delete;
// other item classes give false. A never-saved item is saved first, with "~Tmp" as subject when it
// had none, so it has an entry ID; the caller's reference is reset in every case.
bool DestroyItem(AddinContext& ctx, Ref<ol::OutlookItem>& item) {
  bool destroyed = false;
  try {
    if (item) {
      if (item->EntryID().empty()) {
        if (item->Subject().empty()) item->SetSubject("~Tmp");
        item->Save();
      }
      int kind = item->Class();
      if (kind == ol::olMail || kind == ol::olContact) {
        Ref<safe::RDOSession> session = StartRDOSession(ctx);
        if (session) {
          session->GetMessageFromID(item->EntryID(), storeIdOf(item))->Delete();
          destroyed = true;
        }
      }
    }
  } catch (const std::exception&) {
    destroyed = false;
  }
  item.reset();
  return destroyed;
}

void SortArray(std::vector<std::string>& list) {
  // Only the first 501 entries take part, as the lists it sorts never held more.
  const std::size_t end = std::min<std::size_t>(list.size(), 501);
  // The comparison ignores letter case; entries beyond the first 501 keep their places.
  auto before = [](const std::string& a, const std::string& b) { return lower(a) < lower(b); };
  for (std::size_t i = 0; i < end; ++i) {
    for (std::size_t n = 0; n < end; ++n) {
      if (before(list[i], list[n])) std::swap(list[i], list[n]);
    }
  }
}

bool IsTemplate(AddinContext& ctx, const std::string& entryID) {
  if (entryID.empty()) return false;
  // An entry ID counts as a template when the shared Temp section holds it as a true flag; an
  // empty ID is never looked up.
  return ctx.settings.getBoolIn(settings::kAppShared, "Temp", entryID);
}

}  // namespace qb
