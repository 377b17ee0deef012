#pragma once

namespace qb {

class ComAddIn;

// Winds the work down when the last window closes. Every step ignores errors.
void UninitHandler(ComAddIn& addin);

}  // namespace qb
