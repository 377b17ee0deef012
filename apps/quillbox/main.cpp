// quillbox: the host program. It plays Outlook's part for one command: loads the mail profile,
// connects the add-in, opens the Inbox, runs the command and closes the window again.

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "FoldersCommand.h"
#include "GuiSession.h"
#include "HostProgram.h"
#include "PicturesCommand.h"
#include "ProcessCommand.h"
#include "SettingsCommand.h"

#ifndef QUILLBOX_VERSION
#define QUILLBOX_VERSION "0.0.0"
#endif

namespace {

using namespace qb;
using namespace qb::app;

const OptionSpec kCommandOptions{{"--app", "--folder", "--selection", "--action", "--wait"},
                                 {"--mails", "--subfolders", "--shift", "--ctrl", "--open"}};

int runSettings(const CommandLine& line) {
  registry::SqliteRegistry registry;
  const auto locale = desktop::EnvironmentLocale::fromEnvironment();
  return RunSettingsCommand(line, registry, locale, std::cout, std::cerr);
}

// How long a processing run waits for another run on its store: --wait SECONDS, else a minute.
std::chrono::seconds runLockPatience(const CommandLine& line) {
  if (!line.has("--wait")) return std::chrono::seconds(60);
  const std::string value = line.option("--wait");
  if (value.empty() || value.size() > 6 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("--wait takes a number of seconds, not \"" + value + "\"");
  return std::chrono::seconds(std::stol(value));
}

int runWithHost(const CommandLine& line, int& argc, char** argv) {
  HostOptions options;
  options.store = line.store;
  options.lang = line.lang;
  options.answer = *console::parseAnswerPolicy(line.answer);
  if (line.words[0] == "process") options.runLockPatience = runLockPatience(line);
  HostProgram host(options, std::cerr);
  host.start();
  int status = kExitOk;
  if (line.gui) {
    if (line.words[0] != "process") throw UsageError("--gui is for the process command");
    GuiSession gui(argc, argv, host);
    status = RunProcessDialog(line, host, gui, std::cout);
  } else if (line.words[0] == "folders") {
    status = RunFoldersCommand(line, host.application(), std::cout);
  } else if (line.words[0] == "pictures") {
    status = RunPicturesCommand(line, host, std::cout);
  } else if (line.words[0] == "process") {
    status = RunProcessCommand(line, host, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
  } else {
    throw UsageError("unknown command \"" + line.words[0] + "\" (see quillbox --help)");
  }
  host.stop();
  return status;
}

int run(const std::vector<std::string>& args, int& argc, char** argv) {
  const CommandLine line = ParseCommandLine(args, kCommandOptions);
  if (line.help) {
    std::cout << UsageText();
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
    return run(std::vector<std::string>(argv + 1, argv + argc), argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
    return kExitUsage;
  } catch (const maildir::StoreBusy& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
    return kExitErrors;
  }
}
