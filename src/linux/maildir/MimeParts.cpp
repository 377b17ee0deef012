// What a MIME part says about itself: its type, disposition, file name and decoded content.

#include "linux/maildir/MimeInternals.h"

namespace qb::maildir::mime {

std::string lowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

bool isType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* ct = g_mime_object_get_content_type(object);
  return ct && g_mime_content_type_is_type(ct, type, subtype);
}

std::string dispositionOf(GMimeObject* object) {
  GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
  const char* value = d ? g_mime_content_disposition_get_disposition(d) : nullptr;
  return value ? lowerAscii(value) : "";
}

std::string fileNameOf(GMimeObject* object) {
  const char* name = nullptr;
  if (GMimeContentDisposition* d = g_mime_object_get_content_disposition(object)) {
    name = g_mime_content_disposition_get_parameter(d, "filename");
  }
  if (!name || !*name) name = g_mime_object_get_content_type_parameter(object, "name");
  return name ? name : "";
}

std::optional<std::string> readAll(GMimeDataWrapper* content) {
  if (!content) return std::string();
  auto mem = Stream::adopt(g_mime_stream_mem_new());
  if (g_mime_data_wrapper_write_to_stream(content, mem.get()) < 0) return std::nullopt;
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::optional<std::string> decodedText(GMimeObject* object) {
  if (!object) return std::nullopt;
  if (GMIME_IS_TEXT_PART(object)) {
    // GMime gives the text as a C string, which ends at a NUL byte: a text that holds one
    // (malformed mail does) is converted here, so that nothing after it is lost.
    std::optional<std::string> bytes = readAll(g_mime_part_get_content(GMIME_PART(object)));
    if (bytes && bytes->find('\0') != std::string::npos) {
      const char* charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(object));
      if (!charset || g_ascii_strcasecmp(charset, "utf-8") == 0 ||
          g_ascii_strcasecmp(charset, "us-ascii") == 0) {
        return bytes;
      }
      gsize written = 0;
      linux_::GCharPtr converted(
          g_convert_with_fallback(bytes->data(), static_cast<gssize>(bytes->size()), "UTF-8",
                                  charset, "?", nullptr, &written, nullptr));
      return converted.get() ? std::string(converted.get(), written) : bytes;
    }
    linux_::GCharPtr text(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
    if (text.get()) return std::string(text.get());
  }
  return readAll(g_mime_part_get_content(GMIME_PART(object)));
}

}  // namespace qb::maildir::mime
