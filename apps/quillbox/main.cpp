// quillbox: until the host program lands, a small real job over the mail store: list every
// folder of the profile's stores with its mails and attachments.
//
//   quillbox [--store DIR] folders [--mails]
//
// Exit status: 0 done, 1 an error (reported on stderr), 2 a usage error.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/platform/Error.h"
#include "host/platform/Outlook.h"
#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/Session.h"

namespace {

namespace fs = std::filesystem;
using namespace qb;

const char* kUsage = "usage: quillbox [--store DIR] folders [--mails]";

struct Options {
  std::string store;
  std::string command;
  bool mails = false;
};

// Returns false on a usage error.
bool parseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--store" && i + 1 < argc && options.store.empty()) {
      options.store = argv[++i];
    } else if (arg == "--mails") {
      options.mails = true;
    } else if (!arg.empty() && arg[0] != '-' && options.command.empty()) {
      options.command = arg;
    } else {
      return false;
    }
  }
  return options.command == "folders";
}

Ref<ol::Application> openApplication(const Options& options) {
  maildir::Profile profile = maildir::loadProfile(maildir::profileFile());
  if (!options.store.empty()) {
    fs::path root = fs::absolute(options.store);
    // Only an existing Maildir++ root: never turn an arbitrary folder into one.
    if (!fs::is_directory(root / "cur"))
      throw PlatformError(76, "not a Maildir++ folder (no cur/): " + root.string());
    maildir::StoreConfig store;
    store.name = root.filename().string();
    store.path = root;
    profile.stores = {store};
  }
  return std::make_shared<maildir::MaildirApplication>(maildir::Session::open(profile));
}

void listMails(const Ref<ol::Items>& items) {
  for (long i = 1; i <= items->Count(); ++i) {
    auto item = items->Item(i);
    std::cout << "  " << item->Subject() << "\n";
    auto attachments = item->Attachments();
    for (long a = 1; a <= attachments->Count(); ++a)
      std::cout << "    " << attachments->Item(a)->FileName() << "\n";
  }
}

void listFolder(const Ref<ol::Folder>& folder, bool mails) {
  auto items = folder->Items();
  items->Sort("[ReceivedTime]", false);
  long withAttachments = items->Restrict("[Attachment] > 0")->Count();
  std::cout << folder->FolderPath() << "\t" << items->Count() << " mails\t" << withAttachments
            << " with attachments\n";
  if (mails) listMails(items);
  auto children = folder->Folders();
  for (long i = 1; i <= children->Count(); ++i) listFolder(children->Item(i), mails);
}

int runFolders(const Options& options) {
  auto app = openApplication(options);
  auto stores = app->Session()->Folders();
  for (long s = 1; s <= stores->Count(); ++s) {
    auto children = stores->Item(s)->Folders();
    for (long i = 1; i <= children->Count(); ++i) listFolder(children->Item(i), options.mails);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("quillbox 0.1.0");
    return 0;
  }
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::cerr << kUsage << "\n";
    return 2;
  }
  try {
    return runFolders(options);
  } catch (const qb::PlatformError& e) {
    std::cerr << "quillbox: " << e.description() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "quillbox: " << e.what() << "\n";
  }
  return 1;
}
