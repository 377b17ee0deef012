#pragma once

#include <gtest/gtest.h>

#include "host/platform/Locale.h"
#include "linux/registry/SqliteRegistry.h"
#include "settings/Settings.h"
#include "support/TempDir.h"

namespace qb::settings::test {

// A settings tree in a fresh SQLite registry file, with no machine-wide values.
class SettingsTest : public ::testing::Test {
 protected:
  qb::test::TempDir dir;
  registry::SqliteRegistry registry{dir / "registry.db", dir / "machine.reg"};
  SettingsStore store{registry};
  FixedLocale locale = FixedLocale::english();
  Settings settings{store, locale};
};

}  // namespace qb::settings::test
