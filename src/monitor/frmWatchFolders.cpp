#include "monitor/frmWatchFolders.h"

namespace qb {

void ShowFrmWatchFolders(AddinContext&) {}

}  // namespace qb
