#pragma once

#include <string>
#include <vector>

// How folder names become Maildir++ directory names, as Dovecot lays them out: the root is the
// Inbox, ".Name" a top-level folder, ".INBOX.Sub" a sub-folder of the Inbox, ".Parent.Child" a
// nested one; non-ASCII names are written in IMAP's modified UTF-7.
namespace qb::maildir {

// IMAP modified UTF-7 (RFC 3501 5.1.3) of a UTF-8 text, and back. decode throws PlatformError on
// text that is not valid modified UTF-7.
std::string encodeMailboxUtf7(const std::string& utf8);
std::string decodeMailboxUtf7(const std::string& utf7);

// The Inbox's Maildir++ name (the root) and the store top folder's identity.
inline constexpr const char* kInboxName = "INBOX";
inline constexpr const char* kTopName = "/";

// A folder's EntryID: its Maildir++ name with ";" and "%" escaped ("%3B", "%25"), because the
// add-in joins EntryIDs and StoreIDs with ";" in its settings; and back. An id without "%"
// (every one given out before ";" was escaped) is its Maildir++ name as it is.
std::string folderEntryId(const std::string& maildirName);
std::string maildirNameOfEntryId(const std::string& entryId);

// One folder name as one level of a Maildir++ name: modified UTF-7, with "." and "/" escaped the
// way Dovecot's listescape does ("\2e", "\2f"), and "\" as "\5c", so that any name survives.
// Names written by other programs are decoded leniently: raw UTF-8 and an "&" that starts no
// valid shift are taken as they are, so that one odd name never makes a store unreadable.
std::string encodeLevel(const std::string& name);
std::string decodeLevel(const std::string& level);

// "INBOX" -> {"INBOX"}; ".Sent Items" -> {"Sent Items"}; ".INBOX.Sub" -> {"INBOX", "Sub"}.
std::vector<std::string> splitMaildirName(const std::string& maildirName);
// The inverse; {"INBOX"} -> "INBOX".
std::string joinMaildirName(const std::vector<std::string>& levels);
// The Maildir++ name of a child folder (the parent keeps its spelling, the child is encoded).
std::string childMaildirName(const std::string& parent, const std::string& childName);
// The parent's Maildir++ name (its directory name's prefix): kTopName for top-level folders
// and the Inbox.
std::string parentMaildirName(const std::string& maildirName);
// True for a directory name that is a Maildir++ folder (".x", not "." or "..").
bool isFolderDirName(const std::string& dirName);

}  // namespace qb::maildir
