// The structure walk: which leaves of a message are its body and which are attachments.

#include "linux/maildir/MimeStructure.h"

#include <utility>

#include "linux/maildir/MimeInternals.h"

namespace qb::maildir::mime {

namespace {

// An S/MIME message whose whole content is enveloped or signed data: that part is the message,
// not a file in it. The same type lower down is a file someone attached.
bool isSmimeEnvelope(GMimeObject* object, GMimeMultipart* parent) {
  return !parent && (isType(object, "application", "pkcs7-mime") ||
                     isType(object, "application", "x-pkcs7-mime"));
}

bool isTnef(GMimeObject* object) {
  return isType(object, "application", "ms-tnef") || isType(object, "application", "vnd.ms-tnef") ||
         lowerAscii(fileNameOf(object)) == "winmail.dat";
}

class Walker {
 public:
  explicit Walker(Structure& s) : s_(s) {}

  void walk(GMimeObject* object, GMimeMultipart* parent, bool bodyPosition) {
    if (GMIME_IS_MESSAGE_PART(object)) {
      s_.attachments.push_back({object, parent});  // its inside belongs to the attached message
    } else if (GMIME_IS_MULTIPART(object)) {
      walkMultipart(GMIME_MULTIPART(object), bodyPosition);
    } else if (GMIME_IS_PART(object)) {
      walkLeaf(object, parent, bodyPosition);
    }
  }

 private:
  // multipart/* is never an attachment itself; its children are walked in document order.
  void walkMultipart(GMimeMultipart* mp, bool bodyPosition) {
    GMimeObject* self = GMIME_OBJECT(mp);
    int count = g_mime_multipart_get_count(mp);
    if (isType(self, "multipart", "signed")) {
      // The signature belongs to the message's security, not to the user's files.
      if (count > 0) walk(g_mime_multipart_get_part(mp, 0), mp, bodyPosition);
    } else if (isType(self, "multipart", "alternative")) {
      walkAlternative(mp, bodyPosition);
    } else if (!isType(self, "multipart", "encrypted")) {
      // Only the root of a multipart/related is body; the rest are its pictures and files.
      bool related = isType(self, "multipart", "related");
      for (int i = 0; i < count; ++i) {
        bool childBody = bodyPosition && !bodyTaken_ && (!related || i == 0);
        walk(g_mime_multipart_get_part(mp, i), mp, childBody);
      }
    }
  }

  // In the first multipart/alternative every child is a rendering of the same body.
  void walkAlternative(GMimeMultipart* mp, bool bodyPosition) {
    bool renderings = bodyPosition && !bodyTaken_;
    bool outer = std::exchange(inAlternative_, renderings);
    for (int i = 0; i < g_mime_multipart_get_count(mp); ++i) {
      walk(g_mime_multipart_get_part(mp, i), mp, renderings);
    }
    inAlternative_ = outer;
    if (renderings) bodyTaken_ = true;
  }

  void walkLeaf(GMimeObject* object, GMimeMultipart* parent, bool bodyPosition) {
    if (isSmimeEnvelope(object, parent)) return;
    bool attachmentDisposition = dispositionOf(object) == "attachment";
    bool named = !fileNameOf(object).empty();
    bool richText = isType(object, "text", "rtf") || isType(object, "application", "rtf");
    bool body = bodyPosition && !attachmentDisposition && !named &&
                (isType(object, "text", "*") || richText);
    if (body && isType(object, "text", "plain") && !s_.text.object) {
      s_.text = {object, parent};
    } else if (body && isType(object, "text", "html") && !s_.html.object) {
      s_.html = {object, parent};
    } else if (body && isType(object, "text", "calendar") && !s_.calendar.object) {
      s_.calendar = {object, parent};
    } else if (body && richText && !s_.richText.object) {
      s_.richText = {object, parent};
      s_.rtf = true;
    } else if (body && (richText || isType(object, "text", "enriched"))) {
      // A second rendering of the same body; the first one counts.
    } else {
      if (isTnef(object)) s_.rtf = true;
      s_.attachments.push_back({object, parent});
      return;
    }
    if (!inAlternative_) bodyTaken_ = true;
  }

  Structure& s_;
  bool bodyTaken_ = false;
  bool inAlternative_ = false;
};

}  // namespace

Structure walkStructure(GMimeObject* top) {
  Structure structure;
  if (top) Walker(structure).walk(top, nullptr, true);
  return structure;
}

}  // namespace qb::maildir::mime
