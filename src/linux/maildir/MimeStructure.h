#pragma once

#include <gmime/gmime.h>

#include <vector>

// Private to the MIME message's implementation (and its tests): no caller outside
// src/linux/maildir/Mime*.cpp includes this header.

namespace qb::maildir::mime {

// Where a leaf sits: its container (a multipart, or null for the message's own part).
struct Slot {
  GMimeObject* object = nullptr;
  GMimeMultipart* parent = nullptr;
};

// The message's structure as the object model sees it: body parts and attachments.
struct Structure {
  Slot text, html, calendar;
  Slot richText;     // the RTF rendering of the body, when it travels as its own part
  bool rtf = false;  // an RTF body, as its own part or inside a TNEF attachment
  std::vector<Slot> attachments;
};

// Sorts the leaves under the message's own part `top` (null for a message without content):
// the first text/plain, text/html, text/calendar and rich-text renderings in body position
// are the body; every other leaf is an attachment in document order, an attached message
// (message/rfc822) counting as one without its inside. An S/MIME envelope, a signature and
// the content of multipart/encrypted are neither.
Structure walkStructure(GMimeObject* top);

}  // namespace qb::maildir::mime
