/*
 * Reports errors on Linux: each report gets a local time stamp, goes to stderr and is appended to
 * the log file in the application-data folder. The procedure is always told to end. The about box
 * shows the version and that log path.
 */
#include "host/ErrorLog.h"

#include <fstream>

#include "settings/WellKnownFolders.h"

namespace qb {

ErrorLog::ErrorLog(KnownFolders& folders, forms::UserInterface& ui, std::ostream& err,
                   std::string version)
    : folders_(folders), ui_(ui), err_(err), version_(std::move(version)), clock_([] {
        return std::time(nullptr);
      }) {}

std::string ErrorLog::logFile() const {
  const auto folder = settings::GetAppDataFolder(folders_, "English");
  return folder.path.empty() ? "" : folder.path + "ErrorReporter.log";
}

bool ErrorLog::ErrHandler(const std::string& source, const std::string& description, long number,
                          long line) {
  const std::time_t now = clock_();
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string report = std::string(stamp) + "\t" + source + "\terror " +
                             std::to_string(number) + " in line " + std::to_string(line) + "\t" +
                             description;
  err_ << "quillbox: " << report << '\n';
  if (const std::string file = logFile(); !file.empty()) {
    // If the file cannot be opened, nothing is written there, and the stderr line is the only
    // record.
    std::ofstream(file, std::ios::app) << report << '\n';
  }
  // Always true, so the procedure that reported ends.
  return true;
}

void ErrorLog::ShowAboutInfo(const std::string& language) {
  const bool german = language == "German";
  const std::string text = "Quillbox " + version_ + "\r\n\r\n" +
                           (german ? "Anlagen-Verwaltung für E-Mail.\r\nFehlerprotokoll: "
                                   : "Attachment manager for e-mail.\r\nError log: ") +
                           logFile();
  // The log path may be empty when the folder cannot be determined.
  forms::MsgBox(ui_, text, forms::vbInformation, "Quillbox");
}

}  // namespace qb
