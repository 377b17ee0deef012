/*
 * Drives the add-in's start and stop through ComAddIn and an AddinEnvironment that supplies the
 * host, settings store, windows and prompts. OnConnection resets per-session settings and picks
 * the language. connect also runs one migration step per start. The first explorer triggers
 * one-time initialisation, and closing the last explorer clears the session's register. Results
 * are read back from the context's settings and state.
 */
#include <gtest/gtest.h>

#include "forms/MessageBox.h"
#include "host/Lifecycle.h"
#include "host/clsApplication.h"
#include "host/clsKeeper.h"
#include "settings/SettingsStore.h"
#include "support/AddinEnvironment.h"

namespace qb {
namespace {

using test::AddinEnvironment;
using test::EnvironmentOptions;

// Builds options for a host that reports languageId; an empty machineLanguage leaves the machine's
// Language value unset instead of storing an empty string.
EnvironmentOptions withLanguage(int languageId, std::string machineLanguage = "") {
  EnvironmentOptions options;
  options.languageId = languageId;
  if (!machineLanguage.empty()) options.machineValues["Language"] = machineLanguage;
  return options;
}

TEST(Lifecycle, HostMajorVersionIsTheFirstTwoCharacters) {
  // Only the leading characters are read as a number, so "9.0" gives 9, and an empty or
  // non-numeric text gives 0.
  EXPECT_EQ(HostMajorVersion("16.0.0.4266"), 16);
  EXPECT_EQ(HostMajorVersion("9.0"), 9);
  EXPECT_EQ(HostMajorVersion("12"), 12);
  EXPECT_EQ(HostMajorVersion(""), 0);
  EXPECT_EQ(HostMajorVersion("x"), 0);
}

TEST(Lifecycle, LanguageComesFromStoredValueThenInstallerThenHost) {
  struct Case {
    int hostLanguage;
    const char* machine;
    const char* stored;
    const char* expected;
  } cases[] = {
      {1031, "", "", "German"},       {1033, "", "", "English"},
      {0, "", "", "English"},  // a host that cannot say
      {1033, "German", "", "German"}, {1031, "English", "", "English"},
      {1033, "", "German", "German"}, {1031, "", "English", "English"},
  };
  // The rows trace the precedence: a stored General/Language beats the installer's machine value,
  // which beats the host's language id, and a host reporting 0 falls back to English.
  for (const Case& c : cases) {
    AddinEnvironment env(withLanguage(c.hostLanguage, c.machine));
    // An empty stored value is skipped, so those rows leave the setting absent instead of setting
    // it to empty.
    if (*c.stored) env.ctx().settings.set("General", "Language", c.stored);
    env.addin.OnConnection(env.application);
    EXPECT_EQ(env.ctx().state.language, c.expected)
        << c.hostLanguage << " machine=" << c.machine << " stored=" << c.stored;
  }
}

TEST(Lifecycle, ConnectionResetsLoadedFlagRegisterAndWindowFlags) {
  AddinEnvironment env;
  auto& settings = env.ctx().settings;
  settings.setBool("General", "AddInLoaded", true);
  settings.set("EntryIDs", "0000ABCD", "1");
  settings.set("General", "frmSwapOut", "visible");
  // Connecting clears the loaded flag, every EntryIDs entry and window keys such as frmSwapOut,
  // and records the host's major version, 16 in this environment.
  env.addin.OnConnection(env.application);
  EXPECT_FALSE(settings.getBool("General", "AddInLoaded"));
  EXPECT_TRUE(settings.all("EntryIDs").empty());
  EXPECT_EQ(settings.get("General", "frmSwapOut"), "");
  EXPECT_EQ(env.ctx().state.hostMajorVersion, 16);
}

TEST(Lifecycle, OneMigrationPerStart) {
  AddinEnvironment env;
  env.connect();
  EXPECT_TRUE(env.ctx().settings.getBool("General", "Update150"));
  EXPECT_FALSE(env.ctx().settings.getBool("General", "Update151"));
  env.addin.OnBeginShutdown();

  // A fresh ComAddIn on the same services stands for the next start: Update150 is already set, so
  // this start applies Update151, one step further.
  ComAddIn second(env.services);
  second.OnConnection(env.application);
  second.OnStartupComplete();
  EXPECT_TRUE(second.context().settings.getBool("General", "Update151"));
}

TEST(Lifecycle, FirstWindowInitialisationRunsOncePerConnection) {
  EnvironmentOptions options;
  options.machineValues = {{"UpdateVersion", "0.9.0"}, {"AutoUpdate", "Off"}, {"MenuBar", ""}};
  AddinEnvironment env(options);
  // One prompt with this text and answer is expected; the later verify calls check the prompts
  // after the second explorer and again after the next start.
  env.ui.answerMsgBox(forms::vbOK, "The last update was not installed correctly.");
  env.connect();
  env.openExplorer();
  env.openExplorer();  // a second main window: no update hint, no first-run steps again
  env.ui.verify();

  auto& settings = env.ctx().settings;
  EXPECT_TRUE(settings.getBool("General", "AddInLoaded"));
  EXPECT_FALSE(settings.getBool("General", "FirstRun"));
  EXPECT_FALSE(settings.getBool("General", "ShowUpdateHint"));
  EXPECT_EQ(settings.getIn(settings::kAppShared, "Settings", "AutoUpdate"), "Off");
  EXPECT_TRUE(settings.getBool("Options", "OptionsCheckBoxMenuBar"));  // installer gave none
  EXPECT_NE(settings.getIn(settings::kAppShared, "General", "hwndOutlook"), "0");
  ASSERT_NE(env.addin.keeper(), nullptr);
  EXPECT_TRUE(env.addin.keeper()->Watching());

  // The hint is not shown again at the next start either.
  env.addin.OnBeginShutdown();
  ComAddIn next(env.services);
  next.OnConnection(env.application);
  next.OnStartupComplete();
  env.ui.verify();
}

TEST(Lifecycle, MatchingUpdateVersionShowsNothingAndReenablesTheHint) {
  AddinEnvironment env;  // installer's UpdateVersion equals the file version
  // The hint is switched off first; an UpdateVersion equal to the file version shows no prompt and
  // switches the hint back on.
  env.ctx().settings.setBool("General", "ShowUpdateHint", false);
  env.connect();
  env.openExplorer();
  env.ui.verify();
  EXPECT_TRUE(env.ctx().settings.getBool("General", "ShowUpdateHint"));
}

TEST(Lifecycle, StyleSheetIsCopiedOnceAndNeverOverwritten) {
  AddinEnvironment env;
  test::writeFile(env.programFolder() / "style.css", "body{}");
  env.connect();
  env.openExplorer();
  const auto copy = env.dir / ".local/share/Korvex/Quillbox/style.css";
  EXPECT_EQ(test::readFile(copy), "body{}");

  AddinEnvironment other;
  test::writeFile(other.programFolder() / "style.css", "body{}");
  // A copy that already exists with a different letter case counts as present, so no lowercase
  // style.css is written beside it.
  test::writeFile(other.dir / ".local/share/Korvex/Quillbox/Style.CSS", "mine");
  other.connect();
  other.openExplorer();
  EXPECT_FALSE(std::filesystem::exists(other.dir / ".local/share/Korvex/Quillbox/style.css"));
}

TEST(Lifecycle, ClosingTheLastExplorerWindsTheWorkDown) {
  AddinEnvironment env;
  env.connect();
  auto first = env.openExplorer();
  auto second = env.openExplorer();
  auto& settings = env.ctx().settings;
  settings.set("EntryIDs", "0000ABCD", "1");
  settings.set("General", "frmStatus", "visible");

  // While the first explorer is still open, closing the second leaves the register alone; only the
  // last close clears EntryIDs and keys such as frmStatus.
  ASSERT_TRUE(env.windows.requestClose(second));
  EXPECT_EQ(settings.get("EntryIDs", "0000ABCD"), "1");  // one main window is still open
  ASSERT_TRUE(env.windows.requestClose(first));
  EXPECT_TRUE(settings.all("EntryIDs").empty());
  EXPECT_EQ(settings.get("General", "frmStatus"), "");
  EXPECT_EQ(env.addin.application()->explorers().Count(), 0u);
}

TEST(Lifecycle, CallSetLanguageStoresAndSwitches) {
  AddinEnvironment env;
  env.connect();
  // Switches the running language and also stores it under General/Language.
  env.addin.CallSetLanguage("German");
  EXPECT_EQ(env.ctx().state.language, "German");
  EXPECT_EQ(env.ctx().settings.get("General", "Language"), "German");
}

}  // namespace
}  // namespace qb
