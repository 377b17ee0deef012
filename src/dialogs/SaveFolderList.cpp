#include "dialogs/SaveFolderList.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "settings/ListText.h"

namespace qb {

void UpdateComboBoxSaveFolder(AddinContext& ctx, forms::ComboBox& box, const std::string& folder,
                              const std::string& mode) {
  std::vector<std::string> list =
      settings::SplitList(ctx.settings.get("Settings", "ReceiveSwapOutComboBoxSaveFolderList"));
  if (mode == "Remove") {
    list.erase(std::remove(list.begin(), list.end(), folder), list.end());
  } else {
    auto at = std::find(list.begin(), list.end(), folder);
    if (at != list.end()) {
      box.setListIndex(box.findText(folder));
      box.setControlTipText(box.text());
      return;
    }
    list.push_back(folder);
    const long limit = std::atol(ctx.settings.get("SaveEmails", "ListEntries").c_str());
    if (limit > 0 && list.size() > static_cast<std::size_t>(limit) + 1) list.resize(limit + 1);
  }
  ctx.settings.set("Settings", "ReceiveSwapOutComboBoxSaveFolderList", settings::JoinList(list));
  box.clear();
  for (const std::string& entry : list) box.addItem(entry);
  if (box.listCount() > 0) box.setListIndex(0);
  box.setControlTipText(box.text());
}

}  // namespace qb
