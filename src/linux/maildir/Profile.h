#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The mail profile that plays Outlook's: a name, the interface language, the version Outlook would
// report and the stores. Kept in $XDG_CONFIG_HOME/quillbox/host.ini:
//
//   [profile]
//   name = Default
//   language = 1033
//   version = 16.0
//   user = Jane Doe
//   address = jane@example.org
//   submit = msmtp -t          ; optional, see below
//
//   [store]
//   name = Personal Folders
//   path = /home/jane/.local/share/quillbox/Mail
//   deleted = Trash           ; optional default-folder names, see DefaultFolderNames
//
// Further [store] sections add stores; the first is the default store.
//
// submit names a sendmail-compatible program that sends a mail: it gets the message on its
// standard input and takes the recipients from its headers ("msmtp -t", "sendmail -t -oi").
// The line is split into words as a shell splits them but never run through a shell. A sent
// mail goes to the Outbox, then to the program; when it exits with status 0 the mail moves to
// Sent Items, otherwise it stays in the Outbox and Send fails with what the program wrote to
// its standard error. Without the setting sent mails stay in the Outbox for another program
// to pick up.
namespace qb::maildir {

struct StoreConfig {
  std::string name;
  std::filesystem::path path;
  // Default-folder names by olFolder* number (3 Deleted Items, 4 Outbox, 5 Sent Items, 10
  // Contacts, 16 Drafts, 23 Junk E-mail) that override the language's names.
  std::map<int, std::string> folderNames;
};

struct Profile {
  std::string name = "Default";
  int languageId = 1033;
  std::string version = "16.0";
  std::string userName;
  std::string address;  // the sender of new mails
  std::string submit;   // the submission command; "" keeps sent mails in the Outbox
  std::vector<StoreConfig> stores;
};

// $XDG_CONFIG_HOME/quillbox/host.ini (XDG defaults when the variable is unset).
std::filesystem::path profileFile();
// $XDG_DATA_HOME/quillbox/Mail
std::filesystem::path defaultStorePath();

// Reads the profile. When the file is missing, writes the default profile (language from the
// locale, one store at defaultStorePath()) first. Throws PlatformError on unreadable input.
Profile loadProfile(const std::filesystem::path& file);
Profile parseProfile(const std::string& text, const std::filesystem::path& origin);
void saveProfile(const Profile& profile, const std::filesystem::path& file);
Profile defaultProfile();

}  // namespace qb::maildir
