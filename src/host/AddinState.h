#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace qb {

// The add-in's process-wide state, one instance owned by ComAddIn and passed down.
struct AddinState {
  // "German" or "English"; every text of the add-in is chosen by whether this is "German".
  std::string language = "English";
  int hostMajorVersion = 0;  // 9, 10, 11, 12, 14, 15, 16
  std::string fileVersion;   // the add-in's own version

  bool reattachGuard = false;  // the add-in is adding attachments itself
  bool saving = false;         // the add-in is saving new mails itself
  bool loading = false;        // a dialog fills its controls, or a monitored mail is processed
  bool cancel = false;         // the user cancelled the running work
  bool saveEmails = false;     // the running processing run saves mails instead of attachments
  bool itemWindow = false;     // the running processing run works on one item window's mail
  std::string runAction;       // the running processing run's action; "" takes the stored one

  std::string errorText;          // lines of failed steps of a run
  std::error_code infoFileError;  // why the mail's info file could not be written
  // What a run left alone and tells in its summary: whether a sensitive mail was passed over,
  // the first attachments left in their mails for their names (each line names the attachment,
  // its mail and why) and how many there were in all.
  bool sensitiveSkipped = false;
  std::vector<std::string> skippedAttachments;
  long skippedAttachmentCount = 0;
  std::vector<std::string> recordBuffer;  // attachment records of the mail being processed
  // Files the filing step created for the mail being processed: taken back when the mail
  // cannot be saved, so that nothing filed outlives a mail that still holds the originals.
  std::vector<std::string> filedFiles;
  // The place the mail being filed saved its last attachment to, while the run's filing of it
  // goes (MailFilings): stored as "LastSavedAttachment" once, when the mail is saved. Empty
  // (no value) outside that filing, where each save stores the place at once.
  std::optional<std::string> lastSavedOfMail;
  long timerId = 0;  // the one-shot timer, 0 when none runs

  // The mail being processed: the recipient entry in force (the filing, printing, deleting and
  // moving steps read it), the desktop's default printer when the mail's work began (put back
  // at its end; asked for when a rule first prints) and the private temporary folder.
  std::string entry;
  std::optional<std::string> defaultPrinter;
  std::string tempFolder;

  bool german() const { return language == "German"; }
  // The German or the English text, by the language current now.
  const char* text(const char* germanText, const char* englishText) const {
    return german() ? germanText : englishText;
  }
};

}  // namespace qb
