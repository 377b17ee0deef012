/*
 * Converts between UTF-8 and Windows-1252 with two iconv descriptors, one per direction, opened
 * once per object. Both directions share one conversion loop and each supplies its own handling
 * for the spots iconv refuses, which is where the undefined bytes and unconvertible characters are
 * dealt with. fits runs a full conversion and reports only whether nothing was lost.
 */
#include "linux/desktop/IconvCodePage.h"

#include <glib.h>

#include <cerrno>

#include "host/platform/Error.h"

namespace qb::desktop {

namespace {

const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

bool isUndefinedByte(gunichar c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Runs iconv over `in`, appending to `out`; at every spot it cannot convert it asks `onStuck`,
// which appends a replacement and answers how many input bytes to skip.
template <class OnStuck>
void convert(iconv_t cd, std::string_view in, std::string& out, OnStuck onStuck) {
  // Resets the descriptor's shift state so a conversion left halfway by an earlier call does not
  // carry over.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // errno is saved before the append, which may allocate and change it.
    int error = errno;
    out.append(buffer, outPtr);
    // E2BIG only means the 4096-byte buffer filled; the loop drains it and goes on from where
    // iconv stopped.
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    std::size_t skip = onStuck(std::string_view(inPtr, inLeft), out);
    inPtr += skip;
    inLeft -= skip;
  }
}

}  // namespace

IconvCodePage::IconvCodePage()
    : toCodePage_(iconv_open("CP1252", "UTF-8")), toUnicode_(iconv_open("UTF-8", "CP1252")) {
  if (toCodePage_ == kFailed || toUnicode_ == kFailed)
    throw PlatformError(ErrInvalidProcedureCall, "The code page Windows-1252 is not available");
}

IconvCodePage::~IconvCodePage() {
  if (toCodePage_ != kFailed) iconv_close(toCodePage_);
  if (toUnicode_ != kFailed) iconv_close(toUnicode_);
}

CodePage::Encoded IconvCodePage::fromUtf8(std::string_view utf8) {
  Encoded result;
  convert(toCodePage_, utf8, result.bytes, [&](std::string_view rest, std::string& out) {
    gunichar c = g_utf8_get_char_validated(rest.data(), static_cast<gssize>(rest.size()));
    // -1 means invalid UTF-8: one byte is replaced with '?' and skipped, so the next byte is tried
    // as a new start.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += '?';
      result.complete = false;
      // -2: a sequence broken off at the end of the text, which is one lost character
      return c == static_cast<gunichar>(-2) ? rest.size() : std::size_t{1};
    }
    // A valid character iconv cannot map: U+0081 (bytes C2 81) becomes the single byte 0x81, while
    // "中" becomes '?' and marks the result incomplete.
    if (isUndefinedByte(c)) {
      out += static_cast<char>(c);
    } else {
      out += '?';
      result.complete = false;
    }
    // Skips the whole sequence, its length taken from the lead byte: 2 for C2 81, 3 for "中".
    return static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(rest[0])]);
  });
  return result;
}

std::string IconvCodePage::toUtf8(std::string_view bytes) {
  std::string out;
  convert(toUnicode_, bytes, out, [](std::string_view rest, std::string& text) {
    char utf8[6];
    // A byte iconv refuses becomes the code point of the same number, so 0x81 turns into U+0081,
    // written as C2 81.
    int length = g_unichar_to_utf8(static_cast<unsigned char>(rest[0]), utf8);
    text.append(utf8, static_cast<std::size_t>(length));
    return std::size_t{1};
  });
  return out;
}

bool IconvCodePage::fits(std::string_view utf8) {
  return fromUtf8(utf8).complete;
}

}  // namespace qb::desktop
