#include "maintenance/frmMoveFolder.h"

namespace qb {

void ShowFrmMoveFolder(AddinContext&) {}

}  // namespace qb
