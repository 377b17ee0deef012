/*
 * Checks that clsKeeper watches one main window for close requests, asks its clsIAppEvents
 * callback through BeforeClose, and keeps the window open when the callback sets cancel. The
 * fixture connects the add-in, opens one explorer and installs a Gate, so each test only calls
 * StartWatching and then closes through the environment's window layer or a menu button's Click
 * signal. CaptionMatches, the caption comparison, is tested on its own.
 */
#include <gtest/gtest.h>

#include "host/clsKeeper.h"
#include "support/AddinEnvironment.h"

namespace qb {
namespace {

using test::AddinEnvironment;

// Decides the close as a test tells it, and counts the questions.
class Gate : public clsIAppEvents {
 public:
  // Counts every call and answers with refuse, so a test can change the decision between two
  // closes and check how often the keeper asked.
  void BeforeClose(bool& cancel) override {
    ++asked;
    cancel = refuse;
  }
  bool refuse = false;
  int asked = 0;
};

TEST(CloseWatching, CaptionMatchesWithoutCaseOrAsPattern) {
  struct Case {
    const char* caption;
    const char* text;
    bool expected;
  } cases[] = {
      {"Inbox - Quillbox", "inbox - quillbox", true},
      {"Inbox - Quillbox", "Inbox - Quillbox 2", false},
      {"* - Quillbox", "Posteingang - Quillbox", true},
      {"* - Quillbox", "Posteingang - Mail", false},
      {"Inbox?- Quillbox", "Inbox - Quillbox", false},  // "?" alone is no pattern
      {"*", "", true},
      {"", "", true},
  };
  // The rows show that matching ignores case, must cover the whole text, and treats "*" as any run
  // of characters, including none.
  for (const Case& c : cases) {
    EXPECT_EQ(CaptionMatches(c.caption, c.text), c.expected) << c.caption << " / " << c.text;
  }
}

class CloseWatchingTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so keeper already exists here; the add-in is
  // connected before the explorer opens and before the Gate becomes the callback.
  CloseWatchingTest() {
    env.addin.OnConnection(env.application);
    explorer = env.openExplorer();
    keeper.SetCallback(&gate);
  }
  AddinEnvironment env;
  Ref<ol::Explorer> explorer;
  clsKeeper keeper{env.addin};
  Gate gate;
};

TEST_F(CloseWatchingTest, RefusedCloseKeepsTheWindowAndAnAllowedOneStopsWatching) {
  ASSERT_TRUE(keeper.StartWatching(explorer));
  gate.refuse = true;
  EXPECT_FALSE(env.windows.requestClose(explorer));
  EXPECT_EQ(env.application->Explorers()->Count(), 1);
  EXPECT_TRUE(keeper.Watching());

  gate.refuse = false;
  // The allowed close succeeds, the gate has been asked twice in all, and the keeper stops
  // watching and unhooks, so hookedWindow falls back to zero.
  EXPECT_TRUE(env.windows.requestClose(explorer));
  EXPECT_EQ(gate.asked, 2);
  EXPECT_FALSE(keeper.Watching());
  EXPECT_EQ(env.windows.hookedWindow(), 0);
}

TEST_F(CloseWatchingTest, MenuCloseButtonIsCancelledWhenTheCloseIsRefused) {
  ASSERT_TRUE(keeper.StartWatching(explorer));
  auto close = explorer->CommandBars()->FindControl(ol::msoControlButton, 1891);
  ASSERT_TRUE(close);
  bool cancelDefault = false;
  gate.refuse = true;
  close->Events().Click.emit(close, cancelDefault);
  EXPECT_TRUE(cancelDefault);
  EXPECT_EQ(gate.asked, 1);
}

TEST_F(CloseWatchingTest, OnlyOneWindowIsWatchedAndEndOfSessionRestoresIt) {
  auto second = env.openExplorer(3 /* Deleted Items */);
  ASSERT_TRUE(keeper.StartWatching(explorer));
  const long first = env.windows.hookedWindow();
  // Watching a second window moves the hook instead of adding one, so the first explorer is no
  // longer watched.
  ASSERT_TRUE(keeper.StartWatching(second));
  EXPECT_NE(env.windows.hookedWindow(), first);

  gate.refuse = true;
  EXPECT_TRUE(env.windows.requestClose(explorer));  // no longer watched: closes without asking
  EXPECT_EQ(gate.asked, 0);

  env.windows.endSession();
  EXPECT_EQ(env.windows.hookedWindow(), 0);
  EXPECT_EQ(env.application->Explorers()->Count(), 0);
  EXPECT_EQ(gate.asked, 0);
}

TEST_F(CloseWatchingTest, NoWindowWithTheCaptionMeansNoWatching) {
  // Ending the session removes every window, so StartWatching finds none with a matching caption
  // and returns false.
  env.windows.endSession();
  EXPECT_FALSE(keeper.StartWatching(explorer));
  EXPECT_FALSE(keeper.Watching());
}

}  // namespace
}  // namespace qb
