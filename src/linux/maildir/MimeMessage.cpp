#include "linux/maildir/MimeMessage.h"

#include <gmime/gmime.h>

#include <mutex>

#include "linux/maildir/GMimeInit.h"
#include "linux/maildir/GObjectRef.h"

namespace qb::maildir {

void ensureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace qb::maildir
