#include "CommandLine.h"

namespace qb::app {
namespace {

std::string takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                      const std::string& inlineValue, bool hasInline) {
  if (hasInline) return inlineValue;
  if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
  return args[++i];
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const OptionSpec& commandOptions) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      line.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const bool hasInline = eq != std::string::npos;
    const std::string inlineValue = hasInline ? arg.substr(eq + 1) : "";
    if (name == "--help") {
      line.help = true;
    } else if (name == "--gui" && !hasInline) {
      line.gui = true;
    } else if (name == "--version") {
      line.version = true;
    } else if (name == "--store") {
      line.store = takeValue(args, i, name, inlineValue, hasInline);
    } else if (name == "--lang") {
      line.lang = takeValue(args, i, name, inlineValue, hasInline);
      if (*line.lang != "de" && *line.lang != "en") {
        throw UsageError("--lang takes de or en, not \"" + *line.lang + "\"");
      }
    } else if (name == "--answer") {
      line.answer = takeValue(args, i, name, inlineValue, hasInline);
      if (line.answer != "default" && line.answer != "yes" && line.answer != "no" &&
          line.answer != "cancel") {
        throw UsageError("--answer takes default, yes, no or cancel, not \"" + line.answer + "\"");
      }
    } else if (commandOptions.withValue.count(name)) {
      line.options[name] = takeValue(args, i, name, inlineValue, hasInline);
    } else if (commandOptions.flags.count(name) && !hasInline) {
      line.options[name] = "";
    } else {
      throw UsageError("unknown option " + name);
    }
  }
  return line;
}

std::string UsageText() {
  return R"(Usage: quillbox [OPTIONS] COMMAND ...

Commands:
  gui                                    the main window: the folders of every store, their
                                         mails and the add-in's ribbon
  folders [--mails]                      list every folder with its item count and the number
                                         of mails with attachments (--mails: each mail too,
                                         with its entry id after a tab)
  process [--folder PATH [--subfolders] | --selection ENTRYID...]
          [--action swapout|replace|remove|delete|restoretxt] [--shift] [--ctrl]
                                         the main job: process the attachments of a folder's
                                         mails (default the Inbox; PATH like "\\Mail\Inbox")
                                         or of the given mails, by the stored rules; --shift
                                         and --ctrl are the keys held at Run (embedded
                                         attachments too / only); prints the summary
          [--wait SECONDS]               one run at a time works on a store: wait this long
                                         for another (default 60, 0: not at all), then give
                                         up with exit status 2
  watch [--verbose]                      run until stopped (SIGTERM, SIGINT): process every
                                         mail that arrives in a monitored folder (Options
                                         OptionsCheckBoxWatchInBox, WatchedFolders) and log
                                         one line per mail and every error to stderr
  relink --from DIR --to DIR [--folder PATH [--subfolders]]
                                         move the attachments folder DIR's content to the new
                                         folder (never overwriting) and relink the mails of
                                         the folder (default: every mail of the store); an
                                         interrupted relink is finished by running it again;
                                         exit 1 lists the mails that keep their old links
  reply ENTRYID [--all]                  answer a mail (--all: to all) as the Reply button
                                         does: the stored files go with it by the reply
                                         settings; saved to Drafts, its EntryID printed
  forward ENTRYID --to ADDRESS           forward a mail the same way, by the forward settings
  send ENTRYID                           send a mail as the Send button does: the checks
                                         before sending, then the Outbox and the profile's
                                         submission program (exit 3 when a check stopped it)
  check-send FILE.eml                    the checks before sending on a message file: exit 0
                                         when it may go, 4 with the findings on stdout
  save-mails [--folder PATH [--subfolders] | --selection ENTRYID...]
             [--format eml|text|body] [--to DIR] [--move]
                                         save mails as files named by the e-mail filing
                                         scheme (eml: the message as stored; text: a plain
                                         rendering; body: .html, .txt or .rtf as the mail is
                                         written); --move deletes each mail once it is saved
  pictures ENTRYID [--open]              write the picture view of a mail (its attached and
                                         swapped-out pictures on one page) and print the page's
                                         path; --open shows it in the browser
  setup                                  open the settings dialog (needs a desktop; without
                                         one use settings get/set)
  settings get SECTION KEY [--app APP]   print a setting (its default when unset)
  settings set SECTION KEY VALUE [--app APP]
  settings delete SECTION [KEY] [--app APP]
                                         delete a key, or a section with all it holds
  settings export [FILE]                 write the settings as a .reg file (stdout without FILE)
  settings import FILE                   read a .reg file, as regedit writes them

APP is "Korvex\Quillbox" unless given ("Korvex" holds the values shared with other tools).

Options:
  --store DIR         use this Maildir++ folder as the profile's only store
  --lang de|en        the host's interface language
  --answer default|yes|no|cancel
                      how questions are answered without a terminal (default: each box's
                      default button)
  --gui               show the dialogs in windows for you to answer (process: the
                      process-attachments dialog opens and runs when you click Run)
  --help              show this help
  --version           show the version

Exit status: 0 done, 1 finished with errors, 2 usage or configuration error or the store
busy with another run, 3 cancelled, 4 check-send found what stops the mail.
$XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_DOCUMENTS_DIR and $HOME are honoured.
)";
}

}  // namespace qb::app
