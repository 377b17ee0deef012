#pragma once

namespace qb {

class ComAddIn;
class clsExplorer;

// The first explorer's one-time initialisation; runs its once-per-connection part only while
// "AddInLoaded" is not set.
void InitHandler(ComAddIn& addin, clsExplorer& wrapper);

}  // namespace qb
