// The Quillbox side of the extraction benchmark: opens a Maildir++ store through the object
// model, saves every attachment of every Inbox mail into a folder, removes it from the mail and
// saves the mail, as the add-in's processing run does. Prints the throughput over the input
// message bytes and the peak resident memory, which must not grow with the attachment sizes.
//
//   attachment_roundtrip MAILDIR OUTPUT_FOLDER
//
// MAILDIR is modified: run it on a copy.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/platform/Error.h"
#include "host/platform/Outlook.h"
#include "linux/maildir/MaildirApplication.h"
#include "linux/maildir/Profile.h"
#include "linux/maildir/Session.h"

namespace fs = std::filesystem;

namespace {

struct Totals {
  long mails = 0;
  long attachments = 0;
  std::uintmax_t bytes = 0;
  long failed = 0;
};

// Attachment names come from the mails: keep them from naming another folder or a hidden file,
// and keep them unique with the mail's and the attachment's number.
std::string targetName(long mail, long index, const std::string& fileName) {
  std::string safe;
  for (unsigned char c : fileName) safe += (c == '/' || c < 0x20) ? '_' : static_cast<char>(c);
  if (safe.empty()) safe = "attachment";
  std::size_t cut = std::min<std::size_t>(safe.size(), 200);
  while (cut > 0 && cut < safe.size() && (safe[cut] & 0xC0) == 0x80) --cut;  // UTF-8 boundary
  return std::to_string(mail) + "-" + std::to_string(index) + "-" + safe.substr(0, cut);
}

std::uintmax_t messageBytes(const fs::path& maildir) {
  std::uintmax_t total = 0;
  for (const char* sub : {"cur", "new"}) {
    for (const auto& entry : fs::directory_iterator(maildir / sub)) {
      if (entry.is_regular_file()) total += entry.file_size();
    }
  }
  return total;
}

// Saves and removes the attachments from the last to the first, so the indices still to visit
// stay valid, then saves the mail once.
void detachAll(qb::ol::OutlookItem& item, long mail, const fs::path& out, Totals& totals) {
  auto attachments = item.Attachments();
  long count = attachments->Count();
  for (long index = count; index >= 1; --index) {
    auto attachment = attachments->Item(index);
    fs::path target = out / targetName(mail, index, attachment->FileName());
    attachment->SaveAsFile(target.string());
    totals.bytes += fs::file_size(target);
    attachment->Delete();
    ++totals.attachments;
  }
  if (count > 0) item.Save();
}

Totals processInbox(qb::ol::Application& app, const fs::path& out) {
  Totals totals;
  auto inbox = app.GetNamespace("MAPI")->GetDefaultFolder(qb::ol::olFolderInbox);
  auto items = inbox->Items();
  for (long index = items->Count(); index >= 1; --index) {
    ++totals.mails;
    try {
      auto item = items->Item(index);
      detachAll(*item, totals.mails, out, totals);
    } catch (const qb::PlatformError& e) {
      ++totals.failed;
      std::fprintf(stderr, "mail %ld: %s (%ld)\n", index, e.what(), e.number());
    }
  }
  return totals;
}

// A profile of its own with the one store, so the user's host.ini is neither read nor written.
qb::Ref<qb::ol::Application> openStore(const fs::path& maildir) {
  qb::maildir::Profile profile;
  profile.name = "Benchmark";
  profile.stores.push_back({"Benchmark", maildir, {}});
  return std::make_shared<qb::maildir::MaildirApplication>(
      qb::maildir::Session::open(std::move(profile)));
}

double peakRssMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MAILDIR OUTPUT_FOLDER (MAILDIR is modified)\n", argv[0]);
    return 2;
  }
  try {
    fs::path maildir = argv[1];
    fs::path out = argv[2];
    fs::create_directories(out);
    std::uintmax_t input = messageBytes(maildir);

    auto start = std::chrono::steady_clock::now();
    auto app = openStore(maildir);
    Totals totals = processInbox(*app, out);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("mails: %ld\nattachments: %ld\nbytes: %ju\nfailed: %ld\nseconds: %.3f\n",
                totals.mails, totals.attachments, totals.bytes, totals.failed, seconds);
    std::printf("MB/s: %.1f\npeak RSS MB: %.1f\n", input / 1e6 / seconds, peakRssMB());
    return totals.failed == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "attachment_roundtrip: %s\n", e.what());
    return 1;
  }
}
