// quillbox: the host program. It plays Outlook's part for one command: loads the mail profile,
// connects the add-in, opens the Inbox, runs the command and closes the window again.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FoldersCommand.h"
#include "GuiSession.h"
#include "HostProgram.h"
#include "MainWindowCommand.h"
#include "PicturesCommand.h"
#include "ProcessCommand.h"
#include "RelinkCommand.h"
#include "ReplyCommand.h"
#include "SaveMailsCommand.h"
#include "SendCommand.h"
#include "SettingsCommand.h"
#include "SetupDialogCommand.h"
#include "WatchCommand.h"

#ifndef QUILLBOX_VERSION
// This value is used when the build defines no version; --version prints it.
#define QUILLBOX_VERSION "0.0.0"
#endif

namespace {

using namespace qb;
using namespace qb::app;

// Options the commands read with a value (--to, --wait, --format, --app) stand in the first list.
// Switches they only test with has (--all, --move, --verbose) stand in the second.
const OptionSpec kCommandOptions{
    {"--app", "--folder", "--selection", "--action", "--wait", "--format", "--to", "--from"},
    {"--mails", "--subfolders", "--shift", "--ctrl", "--all", "--move", "--open", "--verbose"}};

int runSettings(const CommandLine& line) {
  registry::SqliteRegistry registry;
  const auto locale = desktop::EnvironmentLocale::fromEnvironment();
  return RunSettingsCommand(line, registry, locale, std::cout, std::cerr);
}

// How long a processing run waits for another run on its store: --wait SECONDS, else a minute.
std::chrono::seconds runLockPatience(const CommandLine& line) {
  if (!line.has("--wait")) return std::chrono::seconds(60);
  const std::string value = line.option("--wait");
  // Only one to six digits pass, so stol cannot overflow and the wait is at most 999999 seconds.
  // "--wait 90" waits 90 seconds; "--wait -1" or "--wait 1.5" is a usage error.
  if (value.empty() || value.size() > 6 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("--wait takes a number of seconds, not \"" + value + "\"");
  return std::chrono::seconds(std::stol(value));
}

// A private store that holds only the message file to check, gone when the command ends.
class CheckSendStore {
 public:
  explicit CheckSendStore(const CommandLine& line) {
    if (line.words.size() != 2) throw UsageError("usage: quillbox check-send FILE.eml");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillbox-check-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates a folder with a unique name, so pattern
    // then holds its path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    root_ = pattern;
    // cur, new and tmp make the folder a Maildir. The file is copied into cur, where
    // RunCheckSendCommand finds it as the only mail of the store's Inbox.
    for (const char* sub : {"cur", "new", "tmp"}) std::filesystem::create_directories(root_ / sub);
    std::error_code error;
    std::filesystem::copy_file(line.words[1], root_ / "cur" / "message:2,S", error);
    if (error) throw UsageError("cannot read " + line.words[1] + ": " + error.message());
  }
  ~CheckSendStore() {
    std::error_code error;
    // Errors are swallowed here so that the destructor never throws.
    std::filesystem::remove_all(root_, error);
  }
  CheckSendStore(const CheckSendStore&) = delete;
  CheckSendStore& operator=(const CheckSendStore&) = delete;
  std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

int runWithHost(const CommandLine& line, int& argc, char** argv) {
  HostOptions options;
  options.store = line.store;
  // checkStore is declared before the host, so the temporary store is removed only after the host
  // that opened it is destroyed.
  std::unique_ptr<CheckSendStore> checkStore;
  if (line.words[0] == "check-send") {
    checkStore = std::make_unique<CheckSendStore>(line);
    options.store = checkStore->root();
  }
  options.lang = line.lang;
  // The answer policy is parsed once here and handed to the host the command builds, the watcher's
  // included.
  options.answer = *console::parseAnswerPolicy(line.answer);
  if (line.words[0] == "process" || line.words[0] == "save-mails")
    options.runLockPatience = runLockPatience(line);
  if (line.words[0] == "watch") {
    if (line.gui) throw UsageError("--gui is for the process command");
    // The watcher builds its own host after taking its lock, so no host is built here.
    return RunWatchCommand(line, options, std::cerr);
  }
  // The desktop is checked before a host is built or started, so a missing desktop fails early.
  if (line.words[0] == "setup") RequireDesktopForSetup();
  HostProgram host(options, std::cerr);
  host.start();
  int status = kExitOk;
  // Exactly one branch runs per command. Each GUI command makes its GuiSession only after the host
  // has started.
  if (line.words[0] == "gui") {
    GuiSession gui(argc, argv, host);
    status = RunMainWindow(host, gui);
  } else if (line.words[0] == "setup") {
    GuiSession gui(argc, argv, host);
    status = RunSetupCommand(line, host, gui);
  } else if (line.gui) {
    if (line.words[0] != "process") throw UsageError("--gui is for the process command");
    GuiSession gui(argc, argv, host);
    status = RunProcessDialog(line, host, gui, std::cout);
  } else if (line.words[0] == "folders") {
    status = RunFoldersCommand(line, host.application(), std::cout);
  } else if (line.words[0] == "pictures") {
    status = RunPicturesCommand(line, host, std::cout);
  } else if (line.words[0] == "process") {
    status = RunProcessCommand(line, host, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
  } else if (line.words[0] == "relink") {
    status = RunRelinkCommand(line, host, std::cout, std::cerr);
  } else if (line.words[0] == "reply" || line.words[0] == "forward") {
    status = RunReplyCommand(line, host, std::cout);
  } else if (line.words[0] == "send") {
    status = RunSendCommand(line, host, std::cout);
  } else if (line.words[0] == "check-send") {
    status = RunCheckSendCommand(line, host, std::cout);
  } else if (line.words[0] == "save-mails") {
    status = RunSaveMailsCommand(line, host, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
  } else {
    throw UsageError("unknown command \"" + line.words[0] + "\" (see quillbox --help)");
  }
  // This is reached only when the command returned; its status is kept until the host has stopped.
  host.stop();
  return status;
}

int run(const std::vector<std::string>& args, int& argc, char** argv) {
  const CommandLine line = ParseCommandLine(args, kCommandOptions);
  if (line.help) {
    // With a command word, only that command's help is printed.
    std::cout << (line.words.empty() ? UsageText() : CommandHelpText(line.words[0]));
    return kExitOk;
  }
  if (line.version) {
    std::cout << "quillbox " << QUILLBOX_VERSION << "\n";
    return kExitOk;
  }
  if (line.words.empty()) throw UsageError("no command given (see quillbox --help)");
  // The settings commands work on the registry alone; no mail store or add-in is needed.
  if (line.words[0] == "settings") return runSettings(line);
  return runWithHost(line, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // argc passes by reference down to GuiSession. The words exclude the program name.
    return run(std::vector<std::string>(argv + 1, argv + argc), argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
    return kExitUsage;
  } catch (const maildir::StoreBusy& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
    // Any other exception is reported with an error status.
    return kExitErrors;
  }
}
