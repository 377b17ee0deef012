/*
 * Checks the local-machine uninstall entries of three attachment tools in a fixed order and, for
 * the first one found, turns compatibility on and picks its mode in the settings. Any exception
 * from the registry or settings leaves detection unfinished.
 */
#include "engine/CompatibilityMode.h"

#include "engine/CompatibilityReaders.h"

namespace qb {
namespace {

bool installed(AddinContext& ctx, const std::string& key) {
  return ctx.platform.registry
      .getValue(RegRoot::LocalMachine, std::string(kUninstallKey) + key, "UninstallString")
      .has_value();
}

}  // namespace

void GetCompatibilityMode(AddinContext& ctx) {
  try {
    // Only the first match counts; this tool sets no combo value but also adds its search folders.
    if (installed(ctx, kDravimoUninstall)) {
      ctx.settings.setBool("Options", "OptionsCheckBoxCompatibility", true);
      GetDRVSearchPathes(ctx);
    } else if (installed(ctx, kTessaroUninstall)) {
      ctx.settings.setBool("Options", "OptionsCheckBoxCompatibility", true);
      ctx.settings.set("Options", "OptionsComboBoxCompatibility", "1");
    } else if (installed(ctx, kBrindleUninstall)) {
      ctx.settings.setBool("Options", "OptionsCheckBoxCompatibility", true);
      ctx.settings.set("Options", "OptionsComboBoxCompatibility", "2");
    }
  } catch (const std::exception&) {
    // Without a readable registry no other tool is detected.
  }
}

}  // namespace qb
