// Arrivals in watched folders reported as the GLib main loop runs: the folder monitor on new/ and
// cur/, told apart from flag changes, sync renames and the program's own writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "linux/desktop/GLibEventLoop.h"
#include "linux/maildir/MaildirTestStore.h"

namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSentinel = "Plain text only";
using Mails = std::vector<std::pair<std::string, std::string>>;  // fixture, file name in cur/

// An open store whose Inbox (or `folder`) has an ItemAdd listener, and the subjects it heard.
struct Watched {
  TestStore store;
  Ref<MaildirApplication> app;
  Ref<ol::Items> items;
  std::vector<std::string> added;
  desktop::GLibEventLoop loop;

  explicit Watched(const Mails& before = {}) {
    for (const auto& [fixture, name] : before) store.deliver(mimeFixture(fixture), name);
    app = store.open();
    items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    items->Events().ItemAdd.connect(
        [this](Ref<ol::OutlookItem> item) { added.push_back(item->Subject()); });
  }

  fs::path dir(const char* sub) const { return store.root() / sub; }

  // Delivers the sentinel the way a delivery agent does and runs the loop until `expected`
  // mails, the sentinel among them, are reported, and a little longer, so that one reported too
  // many shows. Sorted, as new/ and cur/ report in no fixed order between them. (A file linked
  // into place is reported by GIO's own closing hint, up to two seconds later.)
  std::vector<std::string> settle(std::size_t expected) {
    fs::path tmp = dir("tmp") / "9.M9.sentinel";
    writeFile(tmp, mimeFixture("plain.eml"));
    fs::rename(tmp, dir("new") / "9.M9.sentinel");
    loop.waitUntil(
        [&] {
          return added.size() >= expected && std::count(added.begin(), added.end(), kSentinel);
        },
        5s);
    loop.waitUntil([] { return false; }, 200ms);
    std::vector<std::string> heard = added;
    std::sort(heard.begin(), heard.end());
    return heard;
  }
};

TEST(MaildirWatch, EachDeliveryIsReportedOnceWhateverWayItLands) {
  Watched w;
  std::string mail = mimeFixture("alternative-two-attachments.eml");
  // A delivery agent's rename from tmp/.
  writeFile(w.dir("tmp") / "1.M1.host", mail);
  fs::rename(w.dir("tmp") / "1.M1.host", w.dir("new") / "1.M1.host");
  // A delivery by link and unlink.
  writeFile(w.dir("tmp") / "2.M2.host", mail);
  fs::create_hard_link(w.dir("tmp") / "2.M2.host", w.dir("new") / "2.M2.host");
  fs::remove(w.dir("tmp") / "2.M2.host");
  // cp straight into new/.
  writeFile(w.dir("new") / "3.M3.host", mail);
  // A sync program's download or another reader's move from another folder, into cur/.
  writeFile(w.dir("cur") / "4.M4.host,U=17:2,S", mail);
  EXPECT_EQ(w.settle(5), (std::vector<std::string>{kSentinel, "Report and data", "Report and data",
                                                   "Report and data", "Report and data"}));
  EXPECT_EQ(w.items->Count(), 5);
}

TEST(MaildirWatch, RenamesOfKnownMailsRaiseNothing) {
  Watched w(Mails{{"alternative-two-attachments.eml", "1.M1.host:2,"}});
  std::string mail = mimeFixture("crlf.eml");
  writeFile(w.dir("new") / "2.M2.host", mail);
  ASSERT_TRUE(w.loop.waitUntil([&] { return w.added.size() == 1; }, 5s));
  // A reader takes the new mail to cur/ and flags both; a sync program adds its UID.
  fs::rename(w.dir("new") / "2.M2.host", w.dir("cur") / "2.M2.host:2,S");
  fs::rename(w.dir("cur") / "2.M2.host:2,S", w.dir("cur") / "2.M2.host,U=4:2,FS");
  fs::rename(w.dir("cur") / "1.M1.host:2,", w.dir("cur") / "1.M1.host:2,RS");
  EXPECT_EQ(w.settle(2), (std::vector<std::string>{kSentinel, "Windows line endings"}));
}

TEST(MaildirWatch, AMailIsReportedOnlyOnceWrittenCompletely) {
  Watched w;
  std::string mail = mimeFixture("alternative-two-attachments.eml");
  fs::path target = w.dir("new") / "1.M1.host";
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, mail.data(), 40), 40);
  w.loop.waitUntil([] { return false; }, 300ms);
  EXPECT_TRUE(w.added.empty()) << "half a mail is not an arrival";
  auto rest = static_cast<ssize_t>(mail.size() - 40);
  ASSERT_EQ(::write(fd, mail.data() + 40, static_cast<std::size_t>(rest)), rest);
  ::close(fd);
  ASSERT_TRUE(w.loop.waitUntil([&] { return !w.added.empty(); }, 5s));
  EXPECT_EQ(w.added, std::vector<std::string>{"Report and data"});
}

TEST(MaildirWatch, TheProgramsOwnWritesAreNotArrivals) {
  Watched w(Mails{{"alternative-two-attachments.eml", "1.M1.host:2,S"}});
  // A rewrite (an attachment removed) lands under a new name in cur/.
  auto mail = std::dynamic_pointer_cast<ol::MailItem>(w.items->Item(1));
  mail->Attachments()->Item(1)->Delete();
  mail->Save();
  // A mail moved in through the object model is reported by the move itself, once.
  auto sub = w.app->Session()->GetDefaultFolder(ol::olFolderInbox)->Folders()->Add("Sub");
  auto other = std::dynamic_pointer_cast<ol::MailItem>(w.app->CreateItem(ol::olMailItem));
  other->SetSubject("Moved in");
  other->Save();
  other->Move(sub)->Move(w.app->Session()->GetDefaultFolder(ol::olFolderInbox));
  EXPECT_EQ(w.settle(2), (std::vector<std::string>{"Moved in", kSentinel}));
}

TEST(MaildirWatch, APollAndTheMonitorReportAMailOnce) {
  Watched w;
  // Delivered while no event is handled (lost events, a file system without them): the poll
  // finds it, and the monitor's late event for it raises nothing more.
  writeFile(w.dir("new") / "1.M1.host", mimeFixture("crlf.eml"));
  w.app->session()->checkForNewMail();
  EXPECT_EQ(w.added, std::vector<std::string>{"Windows line endings"});
  EXPECT_EQ(w.settle(2), (std::vector<std::string>{kSentinel, "Windows line endings"}));
}

TEST(MaildirWatch, WhatTheStoreKeepsFollowsTheFolderNotTheMailsItHandled) {
  Watched w;
  // As the watcher does: each arrival rewritten (an attachment taken out), so that a new file
  // replaces the delivered one.
  w.items->Events().ItemAdd.connect([](Ref<ol::OutlookItem> item) {
    auto mail = std::dynamic_pointer_cast<ol::MailItem>(item);
    if (mail->Attachments()->Count() == 0) return;
    mail->Attachments()->Item(1)->Delete();
    mail->Save();
  });
  constexpr std::size_t kMails = 40;
  std::string mail = mimeFixture("alternative-two-attachments.eml");
  for (std::size_t i = 0; i < kMails; ++i) {
    std::string name = std::to_string(i) + ".M" + std::to_string(i) + ".host";
    writeFile(w.dir("tmp") / name, mail);
    fs::rename(w.dir("tmp") / name, w.dir("new") / name);
  }
  ASSERT_EQ(w.settle(kMails + 1).size(), kMails + 1);
  const std::size_t held = w.store.files().size();  // the rewritten mails and the sentinel
  ASSERT_EQ(held, kMails + 1);
  Store& store = *w.app->session()->defaultStore();
  Store::Retained kept = store.retained();
  EXPECT_EQ(kept.knownBases, held) << "the replaced originals are forgotten";
  EXPECT_LE(kept.places, held);
  EXPECT_EQ(kept.indexEntries, kMails);

  {
    // The next start finds each mail seen, the rewritten ones under their new names.
    auto again = w.store.open();
    auto items = again->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    std::vector<std::string> heard;
    items->Events().ItemAdd.connect(
        [&](Ref<ol::OutlookItem> item) { heard.push_back(item->Subject()); });
    w.loop.waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(heard.empty());
  }

  // Removed through the object model: nothing is kept of them.
  while (w.items->Count() > 0) w.items->Remove(1);
  kept = store.retained();
  EXPECT_EQ(kept.knownBases, 0u);
  EXPECT_EQ(kept.places, 0u);
  EXPECT_EQ(kept.indexEntries, 0u);
}

}  // namespace
}  // namespace qb::maildir::test
