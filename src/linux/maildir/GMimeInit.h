#pragma once

namespace qb::maildir {

// Initialises GMime once per process; safe to call from any thread, any number of times.
void ensureGMime();

}  // namespace qb::maildir
