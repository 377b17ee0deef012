// The body of a message: reading it as text, HTML or rich text, and setting it, which keeps the
// renderings that stay and drops the ones the new body would contradict.

#include <string>

#include "linux/maildir/HtmlText.h"
#include "linux/maildir/MimeInternals.h"

namespace qb::maildir {

using linux_::GObjectRef;
using mime::decodedText;
using mime::isType;
using mime::readAll;
using mime::Slot;
using mime::Structure;

namespace {

// GMime's setter reads a C string, which would end the text at its first NUL byte and lose the
// rest; such a text (malformed mail holds one) goes in whole, as UTF-8 in the encoding that
// carries it.
void setText(GMimeTextPart* part, const std::string& text) {
  // A text without a NUL byte goes through GMime's setter; only one with a NUL needs its content
  // built from the string's full size.
  if (text.find('\0') == std::string::npos) {
    g_mime_text_part_set_text(part, text.c_str());
    return;
  }
  // The bytes go in as they stand and are declared UTF-8.
  g_mime_text_part_set_charset(part, "utf-8");
  auto stream =
      GObjectRef<GMimeStream>::adopt(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  auto content = GObjectRef<GMimeDataWrapper>::adopt(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(GMIME_PART(part), content.get());
  // GMime picks the encoding that keeps the content within 7-bit lines, so NUL and high bytes
  // survive transport.
  g_mime_part_set_content_encoding(
      GMIME_PART(part),
      g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
}

}  // namespace

GObjectRef<GMimeObject> MimeMessage::Impl::newTextPart(const char* subtype,
                                                       const std::string& text) {
  // `part` drops its own reference on return, so the returned handle takes a reference of its own
  // on the same object.
  auto part = GObjectRef<GMimeTextPart>::adopt(g_mime_text_part_new_with_subtype(subtype));
  setText(part.get(), text);
  return GObjectRef<GMimeObject>::ref(GMIME_OBJECT(part.get()));
}

void MimeMessage::Impl::insertBody(GMimeObject* body) {
  // With no content at all, the body becomes the message's own part. Otherwise it goes first in
  // the multipart/mixed that mixedContainer returns, making one if needed.
  if (!top()) {
    g_mime_message_set_mime_part(message.get(), body);
  } else {
    g_mime_multipart_insert(mixedContainer(), 0, body);
  }
}

void MimeMessage::Impl::dropRendering(const Slot& slot) {
  // A rendering without a parent is the message's only part and is left alone; an empty slot has
  // nothing to drop.
  if (slot.object && slot.parent) g_mime_multipart_remove(slot.parent, slot.object);
}

void MimeMessage::Impl::pairWith(const Slot& lone, GMimeObject* first) {
  // `keep` holds the lone part alive while replace releases it from its place. It is then added
  // after `first`, so it ends up as the last alternative.
  auto keep = GObjectRef<GMimeObject>::ref(lone.object);
  auto alternative =
      GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
  replace(lone, GMIME_OBJECT(alternative.get()));
  g_mime_multipart_add(alternative.get(), first);
  g_mime_multipart_add(alternative.get(), keep.get());
}

std::optional<std::string> MimeMessage::textBody() const {
  return decodedText(impl_->parts().text.object);
}

std::optional<std::string> MimeMessage::htmlBody() const {
  return decodedText(impl_->parts().html.object);
}

std::optional<std::string> MimeMessage::rtfBody() const {
  GMimeObject* part = impl_->parts().richText.object;
  if (!part) return std::nullopt;
  return readAll(g_mime_part_get_content(GMIME_PART(part)));
}

void MimeMessage::setTextBody(const std::string& text) {
  impl_->beforeChange();
  Slot slot = impl_->parts().text;
  Slot richText = impl_->parts().richText;
  // With neither plain text nor HTML, the rich text is the only body, so the new text replaces it
  // instead of joining it.
  if (!slot.object && richText.object && !impl_->parts().html.object) {
    // The new text takes the rich text's place.
    impl_->replace(richText, Impl::newTextPart("plain", text).get());
    impl_->changed();
    return;
  }
  // An existing text part is rewritten in place; any other slot content gets a new plain part.
  if (slot.object && GMIME_IS_TEXT_PART(slot.object)) {
    setText(GMIME_TEXT_PART(slot.object), text);
  } else {
    auto part = Impl::newTextPart("plain", text);
    Slot html = impl_->parts().html;
    // Index 0 puts plain text before the HTML in an existing alternative. A lone HTML part is
    // paired with it, and without HTML the text becomes the body.
    if (html.parent && isType(GMIME_OBJECT(html.parent), "multipart", "alternative")) {
      g_mime_multipart_insert(html.parent, 0, part.get());
    } else if (html.object) {
      impl_->pairWith(html, part.get());
    } else {
      impl_->insertBody(part.get());
    }
  }
  // Rich text left beside the new plain body would contradict it.
  impl_->dropRendering(richText);
  // changed() clears the cached structure, so the next parts() walks the edited tree.
  impl_->changed();
}

void MimeMessage::setHtmlBody(const std::string& html) {
  impl_->beforeChange();
  // The plain rendering is derived once and serves every path below.
  std::string plain = htmlToPlainText(html);
  Structure s = impl_->parts();
  // Both renderings are already text parts of one multipart/alternative, so both are rewritten in
  // place and the tree keeps its shape.
  bool sameAlternative = s.text.object && s.html.object && s.text.parent == s.html.parent &&
                         s.html.parent &&
                         isType(GMIME_OBJECT(s.html.parent), "multipart", "alternative");
  if (sameAlternative && GMIME_IS_TEXT_PART(s.text.object) && GMIME_IS_TEXT_PART(s.html.object)) {
    setText(GMIME_TEXT_PART(s.text.object), plain);
    setText(GMIME_TEXT_PART(s.html.object), html);
    impl_->dropRendering(s.richText);
    impl_->changed();
    return;
  }
  if (!s.html.object && s.richText.object) {
    // Rich text becomes HTML in its place; a plain rendering beside it gets the new text.
    bool besidePlain = s.text.object && GMIME_IS_TEXT_PART(s.text.object) &&
                       s.text.parent == s.richText.parent && s.richText.parent &&
                       isType(GMIME_OBJECT(s.richText.parent), "multipart", "alternative");
    // A plain part sharing the rich text's alternative gets the new text, and the rich text turns
    // into HTML.
    if (besidePlain) {
      setText(GMIME_TEXT_PART(s.text.object), plain);
      impl_->replace(s.richText, Impl::newTextPart("html", html).get());
    } else {
      // Otherwise a new alternative takes the rich text's place, and any plain part elsewhere
      // goes.
      auto alternative =
          GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
      g_mime_multipart_add(alternative.get(), Impl::newTextPart("plain", plain).get());
      g_mime_multipart_add(alternative.get(), Impl::newTextPart("html", html).get());
      impl_->replace(s.richText, GMIME_OBJECT(alternative.get()));
      impl_->dropRendering(s.text);
    }
    impl_->changed();
    return;
  }
  auto alternative =
      GObjectRef<GMimeMultipart>::adopt(g_mime_multipart_new_with_subtype("alternative"));
  g_mime_multipart_add(alternative.get(), Impl::newTextPart("plain", plain).get());
  g_mime_multipart_add(alternative.get(), Impl::newTextPart("html", html).get());
  // The HTML part is the one replaced when it exists, else the plain part.
  Slot old = s.html.object ? s.html : s.text;
  if (old.object) {
    // The plain part is taken before replace changes the tree. It is removed only when both
    // renderings existed and it has a parent.
    Slot other = s.html.object && s.text.object ? s.text : Slot{};
    impl_->replace(old, GMIME_OBJECT(alternative.get()));
    if (other.object && other.parent) g_mime_multipart_remove(other.parent, other.object);
  } else {
    // No body at all: the alternative is placed first, before any attachment.
    impl_->insertBody(GMIME_OBJECT(alternative.get()));
  }
  impl_->dropRendering(s.richText);
  impl_->changed();
}

int MimeMessage::bodyFormat() const {
  const Structure& s = impl_->parts();
  // HTML is checked first, so a message with HTML and plain text gives 2; the s.rtf flag decides 3
  // before plain text gives 1.
  if (s.html.object) return 2;
  if (s.rtf) return 3;
  if (s.text.object) return 1;
  return 0;
}

}  // namespace qb::maildir
