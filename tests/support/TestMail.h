#pragma once

#include <string>
#include <vector>

namespace qb::test {

// The bytes in base64, in lines of 76 characters ended by `eol`.
inline std::string base64(const std::string& bytes, const std::string& eol = "\r\n") {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned v = 0;
    for (std::size_t k = 0; k < 3; ++k)
      v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    if (i > 0 && i % 57 == 0) out += eol;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += n > 1 ? digits[(v >> 6) & 63] : '=';
    out += n > 2 ? digits[v & 63] : '=';
  }
  return out;
}

// The bytes of base64 text; what is no base64 digit (line breaks, padding) is passed over.
inline std::string base64Decode(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    const auto at = digits.find(c);
    if (at == std::string::npos) continue;
    value = (value << 6) | static_cast<int>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xff);
    }
  }
  return out;
}

// One attachment of a test mail: a part of the multipart/mixed body after the text.
struct TestAttachment {
  std::string name;   // Content-Type's name and Content-Disposition's filename; "" for neither
  std::string bytes;  // the file as it is, before the transfer encoding
  std::string type = "application/octet-stream";
  std::string disposition = "attachment";  // "inline", "" for no header; may carry parameters
  std::string contentId;                   // without the angle brackets; "" for no header
  std::string encoding = "base64";         // base64 encodes the bytes, any other sends them as
                                           // they are; "" for no header
  bool nameInType = true;                  // false: the name only in Content-Disposition
};

// A test mail, written as RFC 5322 text by str() (or where a string is wanted). Without
// attachments and raw parts it is a single text part (whose content then ends with eol);
// otherwise multipart/mixed with the text first, then the raw parts, then the attachments. With
// both a text and an HTML body the body is a multipart/alternative of the two.
//
//   deliver(TestMail{.subject = "Invoice", .text = "Hello",
//                    .attachments = {{.name = "a.pdf", .bytes = kPdf, .type =
//                    "application/pdf"}}});
struct TestMail {
  std::string from = "Tomas Reller <tomas@reller.example>";
  std::string to = "Anna Berg <anna@berg.example>";  // "" for no header
  std::string subject;                               // "" for no header
  std::string date;                                  // "" for no header
  std::string messageId;                             // without the angle brackets; "" for no header
  std::string headers;            // more header lines, each ended by eol, before MIME-Version
  std::string text;               // the text/plain body
  std::string html;               // the text/html body
  std::string charset = "utf-8";  // of the text parts; "" for none
  std::vector<TestAttachment> attachments;
  std::vector<std::string> parts;  // complete parts (headers, blank line, body) for odd cases
  std::string boundary = "b1";
  std::string eol = "\r\n";

  std::string str() const {
    std::string m = "From: " + from + eol;
    if (!to.empty()) m += "To: " + to + eol;
    if (!subject.empty()) m += "Subject: " + subject + eol;
    if (!date.empty()) m += "Date: " + date + eol;
    if (!messageId.empty()) m += "Message-ID: <" + messageId + ">" + eol;
    m += headers + "MIME-Version: 1.0" + eol;
    if (attachments.empty() && parts.empty()) return m + body();
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + eol + eol;
    if (!text.empty() || !html.empty()) m += "--" + boundary + eol + body();
    for (const std::string& part : parts) m += "--" + boundary + eol + part;
    for (const TestAttachment& file : attachments) m += "--" + boundary + eol + part(file);
    return m + "--" + boundary + "--" + eol;
  }
  operator std::string() const { return str(); }

 private:
  std::string textPart(const std::string& subtype, const std::string& content) const {
    return "Content-Type: text/" + subtype + (charset.empty() ? "" : "; charset=" + charset) + eol +
           eol + content + eol;
  }
  // The body with its headers: the text, the HTML or both as alternatives.
  std::string body() const {
    if (html.empty()) return textPart("plain", text);
    if (text.empty()) return textPart("html", html);
    const std::string alt = boundary + "-alt";
    return "Content-Type: multipart/alternative; boundary=\"" + alt + "\"" + eol + eol + "--" +
           alt + eol + textPart("plain", text) + "--" + alt + eol + textPart("html", html) + "--" +
           alt + "--" + eol;
  }
  std::string part(const TestAttachment& file) const {
    std::string p = "Content-Type: " + file.type;
    if (file.nameInType && !file.name.empty()) p += "; name=\"" + file.name + "\"";
    p += eol;
    if (!file.disposition.empty()) {
      p += "Content-Disposition: " + file.disposition;
      if (!file.name.empty()) p += "; filename=\"" + file.name + "\"";
      p += eol;
    }
    if (!file.contentId.empty()) p += "Content-ID: <" + file.contentId + ">" + eol;
    if (!file.encoding.empty()) p += "Content-Transfer-Encoding: " + file.encoding + eol;
    const bool encode = file.encoding == "base64";
    return p + eol + (encode ? base64(file.bytes, eol) : file.bytes) + eol;
  }
};

}  // namespace qb::test
