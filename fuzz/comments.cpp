// The comment at the top of a processed mail's body: its finders and removers for plain text
// and HTML, and RestoreTxt, which rebuilds the info file from it. Whatever the body: no crash,
// and removing the comment cuts one stretch out of the body and changes nothing else. The
// first byte chooses the body's form (even: plain text, odd: HTML), the rest is the body.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "engine/AttachmentComment.h"

namespace {

// Line ends as the store writes a changed body's text: CR LF as LF, and a CR that ends the text
// (a line end cut short, which GMime's line-end filter holds back for an LF that never comes) as
// nothing.
std::string unixLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) out += text[i];
  return out;
}

// Whether the text is UTF-8 (NUL bytes aside). A body that is not loses its invalid bytes
// whenever it is rewritten (GMime's text setter drops them), whatever the remover did.
bool validUtf8(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Whether `after` is `before` with at most one stretch cut out (line ends aside).
bool oneStretchCut(std::string before, std::string after) {
  if (!validUtf8(before)) return true;
  before = unixLines(before);
  after = unixLines(after);
  if (after.size() > before.size()) return false;
  const std::size_t prefix =
      std::mismatch(after.begin(), after.end(), before.begin()).first - after.begin();
  const std::size_t suffix =
      std::mismatch(after.rbegin(), after.rend(), before.rbegin()).first - after.rbegin();
  return prefix + suffix >= after.size();
}

// The text with control bytes and bytes past ASCII shown as \xNN, for a failure's message.
std::string visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qb::fuzz::Environment env;
  if (size == 0) return 0;
  const bool html = data[0] & 1;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string mail =
      std::string("From: a@example.org\nTo: b@example.org\n") +
      "Subject: comment\nMIME-Version: 1.0\nContent-Type: text/" + (html ? "html" : "plain") +
      "; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" + qb::fuzz::base64Lines(body);

  // RestoreTxt reads the comment's rows (and writes what it cannot find to a log).
  {
    qb::Ref<qb::ol::MailItem> item = env.deliver(mail);
    FUZZ_CHECK(item != nullptr, "the delivered mail is not in the Inbox");
    (void)qb::RestoreTxt(env.ctx, item);
  }
  // The removers, on the mail as it came.
  {
    qb::Ref<qb::ol::MailItem> item = env.deliver(mail);
    FUZZ_CHECK(item != nullptr, "the delivered mail is not in the Inbox");
    if (html) {
      const std::string before = item->HTMLBody();
      qb::RemoveHTMLComment(env.ctx, item);
      FUZZ_CHECK(oneStretchCut(before, item->HTMLBody()),
                 "removing the HTML comment changed more than the comment:\n" + visible(before) +
                     "\n=>\n" + visible(item->HTMLBody()));
    } else {
      const std::string before = item->Body();
      qb::RemoveTextComment(env.ctx, item);
      FUZZ_CHECK(oneStretchCut(before, item->Body()),
                 "removing the text comment changed more than the comment:\n" + visible(before) +
                     "\n=>\n" + visible(item->Body()));
    }
    (void)qb::RemoveComment(env.ctx, item);
  }
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(env.documents(), ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->path().filename() == "~Error.txt") std::filesystem::remove(it->path(), ignored);
  }
  return 0;
}
