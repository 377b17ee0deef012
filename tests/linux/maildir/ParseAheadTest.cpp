#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "MaildirTestStore.h"
#include "linux/maildir/MaildirNames.h"
#include "linux/maildir/MimeMessage.h"
#include "linux/maildir/ParseAhead.h"
#include "linux/maildir/Store.h"

// A run through a folder finds the next mail parsed on another thread; what it reads must be
// exactly what reading each mail by itself gives, however the files change meanwhile.
namespace qb::maildir::test {
namespace {

namespace fs = std::filesystem;

// Everything the object model tells of a mail that comes from its parse.
std::string describe(const Ref<ol::OutlookItem>& item) {
  std::string out = item->MessageClass() + "|" + item->Subject() + "|" + item->Body();
  if (auto mail = std::dynamic_pointer_cast<ol::MailItem>(item))
    out += "|" + std::to_string(mail->BodyFormat()) + "|" + mail->HTMLBody();
  Ref<ol::Attachments> attachments = item->Attachments();
  for (long i = 1; i <= attachments->Count(); ++i) {
    Ref<ol::Attachment> a = attachments->Item(i);
    out += "|" + std::to_string(a->Type()) + ":" + a->FileName() + ":" + std::to_string(a->Size());
  }
  return out;
}

// Every MIME fixture, one mail each, in the order of their received times.
std::vector<fs::path> deliverFixtures(TestStore& store) {
  std::vector<fs::path> files;
  std::vector<fs::path> fixtures;
  for (const auto& e : fs::directory_iterator(testData("mime")))
    if (e.path().extension() == ".eml") fixtures.push_back(e.path());
  std::sort(fixtures.begin(), fixtures.end());
  for (std::size_t i = 0; i < fixtures.size(); ++i)
    files.push_back(store.deliver(readFile(fixtures[i]), std::to_string(1000 + i) + ".M1.host:2,S",
                                  static_cast<std::time_t>(1700000000 + i)));
  return files;
}

// Each mail read alone, through a store that never reads ahead; by EntryID.
std::map<std::string, std::string> readAlone(const TestStore& store) {
  auto app = store.open();
  auto session = app->session();
  std::map<std::string, std::string> out;
  for (const fs::path& file : store.files()) {
    auto item = session->itemObject(session->defaultStore(), kInboxName, messageFileOf(file));
    out[item->EntryID()] = describe(item);
  }
  return out;
}

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(ParseAhead, AFolderReadInTurnGivesWhatEachMailReadAloneGives) {
  TestStore store;
  const std::vector<fs::path> files = deliverFixtures(store);
  ASSERT_GT(files.size(), 20u);
  const auto alone = readAlone(store);

  auto app = store.open();
  Ref<Store> stored = app->session()->defaultStore();
  // A reader quicker than the thread parses the next mail itself; this one gives it the time.
  auto letItFinish = [&] { waitFor([&] { return !stored->parsedAhead().busy; }); };
  Ref<ol::Items> items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  items->Sort("[ReceivedTime]", false);
  // Forwards over the folder, then backwards over its mails with attachments, as the
  // processing run goes.
  const long count = items->Count();
  ASSERT_EQ(count, static_cast<long>(files.size()));
  for (long i = 1; i <= count; ++i) {
    Ref<ol::OutlookItem> item = items->Item(i);
    EXPECT_EQ(describe(item), alone.at(item->EntryID())) << files[i - 1];
    letItFinish();
  }
  const auto forwards = stored->parsedAhead();
  EXPECT_EQ(forwards.taken, files.size() - 1);
  Ref<ol::Items> withAttachments = items->Restrict("[Attachment] > 0");
  const long restricted = withAttachments->Count();
  ASSERT_GT(restricted, 10);
  letItFinish();
  for (long i = restricted; i >= 1; --i) {
    Ref<ol::OutlookItem> item = withAttachments->Item(i);
    EXPECT_EQ(describe(item), alone.at(item->EntryID()));
    letItFinish();
  }
  const auto backwards = stored->parsedAhead();
  EXPECT_GE(backwards.taken - forwards.taken, static_cast<unsigned long>(restricted) / 2);
  EXPECT_LE(backwards.taken, backwards.parsed);
}

// The mail parsed ahead is changed by another program before it is read, its size and
// modification time kept: the change time tells, and the reader parses it again.
TEST(ParseAhead, AMailChangedAfterItWasParsedAheadIsReadAgain) {
  TestStore store;
  const std::string first = "From: a@example.org\nSubject: first\n\nbody\n";
  store.deliver(first, "1.M1.host:2,S", 1700000001);
  const fs::path second = store.deliver(first, "2.M1.host:2,S", 1700000002);
  store.deliver(first, "3.M1.host:2,S", 1700000003);
  auto app = store.open();
  Ref<Store> stored = app->session()->defaultStore();
  Ref<ol::Items> items = app->Session()->GetDefaultFolder(ol::olFolderInbox)->Items();
  items->Sort("[ReceivedTime]", false);
  ASSERT_EQ(items->Item(1)->Subject(), "first");
  ASSERT_TRUE(waitFor([&] { return stored->parsedAhead().parsed == 1; }));

  // File times advance in ticks: the change must not fall into the tick of the delivery.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  struct stat st {};
  ASSERT_EQ(::stat(second.c_str(), &st), 0);
  writeFile(second, "From: a@example.org\nSubject: other\n\nbody\n");
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), times, 0), 0);
  EXPECT_EQ(items->Item(2)->Subject(), "other");
  EXPECT_EQ(stored->parsedAhead().taken, 0u);

  // Unchanged, the next one comes from the thread.
  waitFor([&] { return !stored->parsedAhead().busy; });
  EXPECT_EQ(items->Item(3)->Subject(), "first");
  EXPECT_EQ(stored->parsedAhead().taken, 1u);
}

// Whatever the thread cannot parse is left to the reader, who parses it or hears why not.
TEST(ParseAhead, WhatCannotBeParsedAheadIsLeftToTheReader) {
  TempDir dir;
  const fs::path mail = dir.path() / "mail";
  writeFile(mail, mimeFixture("alternative-two-attachments.eml"));
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  const fs::path notMime = dir.path() / "not-mime";
  writeFile(notMime, mimeFixture("not-mime.eml"));
  struct Case {
    const char* what;
    fs::path file;
    std::uint64_t limit;
    bool parsedAhead;
  } cases[] = {
      {"a mail", mail, ParseAhead::kDefaultMaxBytes, true},
      {"a mail above the size limit", mail, 100, false},
      {"a missing file", dir.path() / "missing", ParseAhead::kDefaultMaxBytes, false},
      {"a FIFO", fifo, ParseAhead::kDefaultMaxBytes, false},
      {"a folder", dir.path() / "folder", ParseAhead::kDefaultMaxBytes, false},
      {"no MIME message", notMime, ParseAhead::kDefaultMaxBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParseAhead ahead(c.limit);
    ahead.request(c.file);
    // Taken before the thread started, the parse would be the reader's own.
    if (c.parsedAhead) {
      ASSERT_TRUE(waitFor([&] { return ahead.counts().parsed == 1; }));
    }
    struct stat st {};
    ::stat(c.file.c_str(), &st);
    std::shared_ptr<MimeMessage> taken = ahead.take(c.file, linux_::FileStamp::of(st));
    EXPECT_EQ(taken != nullptr, c.parsedAhead);
    if (taken) {
      EXPECT_EQ(taken->attachmentCount(), MimeMessage::parseFile(c.file).attachmentCount());
    }
  }
}

TEST(ParseAhead, StopsWhileItParsesAndDropsWhatNobodyTook) {
  TempDir dir;
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir.path() / std::to_string(i));
    writeFile(files.back(), mimeFixture("alternative-two-attachments.eml"));
  }
  {
    ParseAhead ahead;
    for (const fs::path& f : files) ahead.request(f);
  }  // stops with a parse under way or waiting
  ParseAhead ahead;
  ahead.request(files[0]);
  ASSERT_TRUE(waitFor([&] { return ahead.counts().parsed == 1; }));
  ahead.request(files[1]);  // the parse of files[0] that nobody took goes
  ASSERT_TRUE(waitFor([&] { return !ahead.counts().busy; }));
  struct stat st {};
  ::stat(files[0].c_str(), &st);
  EXPECT_EQ(ahead.take(files[0], linux_::FileStamp::of(st)), nullptr);
  ::stat(files[1].c_str(), &st);
  EXPECT_NE(ahead.take(files[1], linux_::FileStamp::of(st)), nullptr);
  ahead.request(files[2]);
  ahead.forget(files[2]);  // renamed away before the parse was taken, or while it ran
  ::stat(files[2].c_str(), &st);
  EXPECT_EQ(ahead.take(files[2], linux_::FileStamp::of(st)), nullptr);
}

}  // namespace
}  // namespace qb::maildir::test
