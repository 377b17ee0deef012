#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "MaildirTestStore.h"
#include "linux/maildir/MaildirFileName.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/Store.h"
#include "linux/maildir/SummaryCache.h"

#include <set>
#include <unordered_set>

// The store's summary cache answers for unchanged mails only: every way another program can
// change a mail under its name makes it read the file again, and a cache file that is gone,
// damaged or unusable costs speed, never a wrong answer or an error.
namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

// A mail of exactly `size` bytes, with or without one attachment.
std::string mailOfSize(bool attachment, const std::string& subject, std::size_t size) {
  std::string head = "From: Ann <ann@example.com>\r\nSubject: " + subject +
                     "\r\nDate: Tue, 14 Nov 2023 22:13:20 +0000\r\nMIME-Version: 1.0\r\n";
  std::string body;
  if (attachment)
    body =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
        "text\r\n--b\r\nContent-Type: application/pdf; name=f.pdf\r\n"
        "Content-Disposition: attachment; filename=f.pdf\r\nContent-Transfer-Encoding: base64\r\n"
        "\r\nJVBERi0=\r\n--b--\r\n";
  else
    body = "Content-Type: text/plain\r\n\r\ntext\r\n";
  std::string pad = "X-Pad: ";
  std::size_t used = head.size() + pad.size() + 2 + body.size();
  EXPECT_LE(used, size);
  return head + pad + std::string(size - used, 'x') + "\r\n" + body;
}

void setMtime(const fs::path& file, std::time_t seconds, long nanoseconds = 0) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

StoreConfig configOf(const TestStore& store) {
  StoreConfig config;
  config.name = "Personal Folders";
  config.path = store.root();
  return config;
}

// The files of a test are all written within its second: remembered all the same.
constexpr std::chrono::nanoseconds kRememberAtOnce{0};

// Counts the parses a cache asks for.
struct CountingParse {
  fs::path file;
  int calls = 0;
  std::shared_ptr<MimeMessage> operator()() {
    ++calls;
    return std::make_shared<MimeMessage>(MimeMessage::parseFile(file));
  }
};

// `count` mails "Mail 0", "Mail 1", ... of 1,500 bytes; every `attachmentEvery`-th one, from
// the first, has an attachment.
std::vector<fs::path> deliverMails(TestStore& store, int count, int attachmentEvery) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i)
    files.push_back(
        store.deliver(mailOfSize(i % attachmentEvery == 0, "Mail " + std::to_string(i), 1500),
                      std::to_string(i) + ".M1.host:2,S"));
  return files;
}

MessageSummary summaryOf(SummaryCache& cache, const fs::path& file, int* parses = nullptr) {
  CountingParse parse{file};
  MessageSummary summary =
      cache.get(file, MaildirFileName::parse(file.filename().string()).base, std::ref(parse));
  if (parses) *parses = parse.calls;
  return summary;
}

TEST(SummaryCache, SurvivesARestartAndAnswersWithoutParsing) {
  TestStore store;
  fs::path file = store.deliver(mailOfSize(true, "Report", 2000), "1.M1.host:2,S");
  const fs::path db = store.root() / "quillbox-summaries";
  int parses = 0;
  {
    SummaryCache cache(db, kRememberAtOnce);
    MessageSummary first = summaryOf(cache, file, &parses);
    EXPECT_EQ(parses, 1);
    EXPECT_EQ(first.attachments, 1);
    EXPECT_EQ(first.subject, "Report");
    EXPECT_EQ(first.senderName, "Ann");
    EXPECT_EQ(first.senderAddress, "ann@example.com");
    EXPECT_EQ(first.messageClass, "IPM.Note");
    EXPECT_EQ(first.date, 1700000000);
    EXPECT_EQ(first.size, 2000);
  }
  SummaryCache again(db, kRememberAtOnce);
  MessageSummary second = summaryOf(again, file, &parses);
  EXPECT_EQ(parses, 0);
  EXPECT_EQ(second.attachments, 1);
  EXPECT_EQ(second.subject, "Report");

  // A flag change by another program renames the file, which gives it a new change time: read
  // once more, and remembered under its new marks.
  fs::path flagged = file.parent_path() / "1.M1.host:2,FS";
  fs::rename(file, flagged);
  EXPECT_EQ(summaryOf(again, flagged, &parses).attachments, 1);
  EXPECT_EQ(summaryOf(again, flagged, &parses).attachments, 1);
  EXPECT_EQ(parses, 0);
}

TEST(SummaryCache, AMailChangedUnderItsNameIsReadFromItsFile) {
  // What another program may do to a mail between two runs, each leaving one mark unchanged.
  struct Case {
    const char* what;
    std::function<void(const fs::path&, const std::string&)> change;
  };
  const std::vector<Case> cases = {
      {"written again in place, same size, another mtime",
       [](const fs::path& file, const std::string& bytes) {
         writeFile(file, bytes);
         setMtime(file, 1700000000, 5);  // nanoseconds only
       }},
      {"written again in place, same mtime, another size",
       [](const fs::path& file, const std::string& bytes) {
         writeFile(file, bytes + "\r\n");
         setMtime(file, 1700000000);
       }},
      {"replaced by a new file, same size and mtime",
       [](const fs::path& file, const std::string& bytes) {
         fs::path temp = file.parent_path().parent_path() / "tmp" / "new";
         writeFile(temp, bytes);
         setMtime(temp, 1700000000);
         fs::rename(temp, file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStore store;
    fs::path file = store.deliver(mailOfSize(true, "Old", 3000), "1.M1.host:2,S", 1700000000);
    const fs::path db = store.root() / "quillbox-summaries";
    {
      SummaryCache first(db, kRememberAtOnce);
      ASSERT_EQ(summaryOf(first, file).attachments, 1);
    }
    c.change(file, mailOfSize(false, "New", 3000));
    {
      SummaryCache second(db, kRememberAtOnce);
      EXPECT_EQ(summaryOf(second, file).attachments, 0);
      EXPECT_EQ(summaryOf(second, file).subject, "New");
    }
    // In one store, a change in the same clock tick as the summary it follows.
    Store third(configOf(store), 1033);
    EXPECT_EQ(third.summary(messageFileOf(file)).subject, "New");
    c.change(file, mailOfSize(true, "Newer", 3000));
    EXPECT_EQ(third.summary(messageFileOf(file)).subject, "Newer");
    EXPECT_EQ(third.attachmentCount(messageFileOf(file)), 1);
  }
}

TEST(SummaryCache, AMissingDamagedOrUnusableCacheFileCostsNoAnswer) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    bool rebuilt;
  };
  const std::vector<Case> cases = {
      {"removed", [](const fs::path& db) { fs::remove(db); }, true},
      {"overwritten with other bytes",
       [](const fs::path& db) {
         fs::remove(db.string() + "-wal");
         fs::remove(db.string() + "-shm");
         writeFile(db, std::string(8192, 'Z'));
       },
       true},
      {"cut short",
       [](const fs::path& db) {
         fs::remove(db.string() + "-wal");
         fs::remove(db.string() + "-shm");
         fs::resize_file(db, 100);
       },
       true},
      // What a read-only store gives (the test runs as root, whom file modes do not stop).
      {"not openable",
       [](const fs::path& db) {
         for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(db.string() + suffix);
         fs::create_directory(db);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStore store;
    fs::path with = store.deliver(mailOfSize(true, "With", 2000), "1.M1.host:2,S");
    fs::path without = store.deliver(mailOfSize(false, "Without", 2000), "2.M2.host:2,S");
    const fs::path db = store.root() / "quillbox-summaries";
    {
      SummaryCache first(db, kRememberAtOnce);
      ASSERT_EQ(summaryOf(first, with).attachments, 1);
      ASSERT_EQ(summaryOf(first, without).attachments, 0);
    }
    c.damage(db);
    int parses = 0;
    {
      SummaryCache cache(db, kRememberAtOnce);
      EXPECT_EQ(summaryOf(cache, with, &parses).attachments, 1);
      EXPECT_EQ(parses, 1);
      EXPECT_EQ(summaryOf(cache, without).attachments, 0);
      EXPECT_EQ(summaryOf(cache, with, &parses).attachments, 1);
      EXPECT_EQ(parses, 0) << "remembered in memory all the same";
      EXPECT_EQ(cache.usable(), c.rebuilt);
    }
    SummaryCache after(db, kRememberAtOnce);
    EXPECT_EQ(summaryOf(after, with, &parses).attachments, 1);
    EXPECT_EQ(parses, c.rebuilt ? 0 : 1);

    auto app = store.open();
    auto inbox = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
    EXPECT_EQ(inbox->Restrict("[Attachment] > 0")->Count(), 1);
  }
}

// The bases a cache file holds entries for.
std::set<std::string> entriesIn(const fs::path& db) {
  std::set<std::string> bases;
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_exec(
      handle, "SELECT base FROM summaries",
      [](void* out, int, char** values, char**) {
        static_cast<std::set<std::string>*>(out)->insert(values[0]);
        return 0;
      },
      &bases, nullptr);
  sqlite3_close(handle);
  return bases;
}

TEST(SummaryCache, EntriesOfMailsThatAreGoneGo) {
  TestStore store;
  std::vector<fs::path> files;
  for (int i = 1; i <= 4; ++i)
    files.push_back(store.deliver(mailOfSize(true, "Mail", 1500),
                                  std::to_string(i) + ".M1.host,U=" + std::to_string(i) + ":2,S"));
  const fs::path db = store.root() / "quillbox-summaries";
  auto baseOf = [](const fs::path& file) {
    return MaildirFileName::parse(file.filename().string()).base;
  };
  {
    // Left by this process: gone with the next write, written or not yet.
    SummaryCache cache(db, kRememberAtOnce, std::chrono::seconds(0));
    for (const fs::path& file : files) summaryOf(cache, file);
    cache.flush();
    fs::path fifth = store.deliver(mailOfSize(false, "Mail", 1500), "5.M1.host:2,S");
    summaryOf(cache, fifth);
    for (const fs::path& file : {files[0], fifth}) {
      cache.forget(baseOf(file));
      fs::remove(file);
    }
  }
  EXPECT_EQ(entriesIn(db),
            (std::set<std::string>{baseOf(files[1]), baseOf(files[2]), baseOf(files[3])}));

  // Removed and renamed by other programs (a sync program gives a mail a new UID): dropped by
  // the sweep, but not by one that could not read the whole store, nor before a sweep is due.
  fs::remove(files[1]);
  fs::path renamed = files[2].parent_path() / "3.M1.host,U=33:2,S";
  fs::rename(files[2], renamed);
  std::optional<std::unordered_set<std::string>> live =
      std::unordered_set<std::string>{baseOf(renamed), baseOf(files[3])};
  auto opened = [&](std::chrono::seconds interval,
                    std::optional<std::unordered_set<std::string>> now) {
    SummaryCache cache(db, kRememberAtOnce, interval);
    cache.pruneWith([now] { return now; });
    int parses = 0;
    summaryOf(cache, files[3], &parses);
    EXPECT_EQ(parses, 0);
  };
  opened(std::chrono::seconds(0), std::nullopt);
  EXPECT_EQ(entriesIn(db).size(), 3u);
  opened(std::chrono::hours(1), live);
  EXPECT_EQ(entriesIn(db).size(), 3u) << "swept within the interval";
  opened(std::chrono::seconds(0), live);
  EXPECT_EQ(entriesIn(db), (std::set<std::string>{baseOf(files[3])}));

  // The store's sweep reads its folders; a mail the store removes takes its entry along.
  {
    Store owner(configOf(store), 1033);
    std::optional<std::unordered_set<std::string>> held = owner.liveBases();
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, *live);
    owner.remove(kInboxName, messageFileOf(files[3]));
  }
  EXPECT_TRUE(entriesIn(db).empty());
}

TEST(SummaryCache, TwoStoresOnOneStoreAtOnce) {
  TestStore store;
  std::vector<fs::path> files = deliverMails(store, 40, 3);
  const fs::path db = store.root() / "quillbox-summaries";
  {
    SummaryCache one(db, kRememberAtOnce);
    SummaryCache two(db, kRememberAtOnce);
    // Interleaved, each writing its entries while the other holds the file open.
    for (std::size_t i = 0; i < files.size(); ++i) {
      SummaryCache& cache = i % 2 == 0 ? one : two;
      EXPECT_EQ(summaryOf(cache, files[i]).attachments, i % 3 == 0 ? 1 : 0);
      if (i % 5 == 0) cache.flush();
    }
    one.flush();
    two.flush();
    int parses = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(summaryOf(i % 2 == 0 ? two : one, files[i], &parses).attachments,
                i % 3 == 0 ? 1 : 0);
      EXPECT_EQ(parses, 0) << "written by the other one";
    }
    EXPECT_TRUE(one.usable());
    EXPECT_TRUE(two.usable());
  }
  Store first(configOf(store), 1033);
  Store second(configOf(store), 1033);
  fs::path changed = files[1];
  writeFile(changed, mailOfSize(true, "Changed", 1500));
  EXPECT_EQ(first.attachmentCount(messageFileOf(changed)), 1);
  EXPECT_EQ(second.attachmentCount(messageFileOf(changed)), 1);
}

// A folder's loop reads the cache in one transaction: meanwhile another process may write
// entries and change mails; it is not held up, and no answer comes from an entry the snapshot
// still shows for a file that changed since.
TEST(SummaryCache, ALoopReadingInOneTransactionMissesNoChange) {
  TestStore store;
  std::vector<fs::path> files = deliverMails(store, 6, 2);
  const fs::path db = store.root() / "quillbox-summaries";
  SummaryCache one(db, kRememberAtOnce);
  for (const fs::path& file : files) summaryOf(one, file);
  one.flush();

  SummaryCache two(db, kRememberAtOnce);
  int parses = 0;
  {
    SummaryCache::Reading reading(one);
    EXPECT_EQ(summaryOf(one, files[0], &parses).attachments, 1);
    EXPECT_EQ(parses, 0);
    // Another program rewrites a mail and another process summarises it and writes its entry
    // while the loop's transaction is open.
    writeFile(files[1], mailOfSize(true, "Changed", 1600));
    EXPECT_EQ(summaryOf(two, files[1], &parses).attachments, 1);
    two.flush();
    EXPECT_TRUE(two.usable()) << "the writer was not held up";
    EXPECT_EQ(summaryOf(one, files[1], &parses).attachments, 1);
    EXPECT_EQ(summaryOf(one, files[1]).subject, "Changed");
    // Entries of the loop's own are written in the middle of it.
    writeFile(files[2], mailOfSize(false, "Changed too", 1600));
    EXPECT_EQ(summaryOf(one, files[2], &parses).attachments, 0);
    one.flush();
    EXPECT_TRUE(one.usable());
  }
  EXPECT_EQ(summaryOf(two, files[2], &parses).attachments, 0);
  EXPECT_EQ(parses, 0) << "written by the loop's cache";
  EXPECT_EQ(summaryOf(one, files[1], &parses).subject, "Changed");
  EXPECT_EQ(parses, 0) << "the other process's entry, seen once the loop ended";

  // Through the store: restricting a folder, then changing a mail and restricting it again.
  Store reader(configOf(store), 1033);
  writeFile(files[3], mailOfSize(true, "Now with a file", 1500));
  for (int round = 0; round < 2; ++round) {
    auto reading = reader.readingSummaries();
    for (std::size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(reader.attachmentCount(messageFileOf(files[i])),
                i == 3 || i == 1 || i == 0 || i == 4 ? 1 : 0)
          << files[i];
  }
}

}  // namespace
}  // namespace qb::maildir::test
