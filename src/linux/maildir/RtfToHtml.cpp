#include "linux/maildir/RtfToHtml.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/platform/Error.h"
#include "linux/common/ErrnoNumber.h"
#include "linux/common/Fd.h"
#include "linux/common/GLibHandles.h"
#include "linux/common/WriteAll.h"

namespace qb::maildir {

namespace fs = std::filesystem;

namespace {

using linux_::Fd;
using linux_::GCharPtr;
using linux_::GErrorPtr;

// A folder only this user can enter; the converter works in it and it goes with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    GErrorPtr error;
    GCharPtr path(g_dir_make_tmp("quillbox-rtf-XXXXXX", error.out()));  // created with mode 0700
    if (!path) {
      std::string what = error ? error.message() : "unknown error";
      throw PlatformError(ErrPathAccess, "Cannot create a temporary folder: " + what);
    }
    path_ = path.get();
  }
  ~PrivateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

[[noreturn]] void fail(const std::string& what) {
  throw linux_::errnoError(errno, what);
}

Fd createFile(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) fail("Cannot create " + path.string());
  return fd;
}

void writeAndRewind(int fd, const std::string& bytes, const fs::path& path) {
  linux_::writeAll(fd, bytes, "Cannot write " + path.string());
  if (::lseek(fd, 0, SEEK_SET) < 0) fail("Cannot read " + path.string());
}

std::string readAll(int fd, const fs::path& path) {
  if (::lseek(fd, 0, SEEK_SET) < 0) fail("Cannot read " + path.string());
  std::string out;
  std::array<char, 65536> buffer{};
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Cannot read " + path.string());
    if (n == 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return out;
}

// The first line of what the converter complained about, printable and short.
std::string complaint(std::string text) {
  text = text.substr(0, std::min(text.find('\n'), std::size_t{200}));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text.empty() ? "" : ": " + text;
}

// Waits for the converter; one that hangs on a crafted document is stopped rather than
// blocking the host.
int waitFor(GPid pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) fail("Cannot wait for unrtf");
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      throw PlatformError(ErrPathAccess,
                          "unrtf did not finish within " + std::to_string(timeout.count()) + " ms");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Elements whose whole content goes with them, and elements dropped on their own.
bool dropsContent(const std::string& name) {
  return name == "script" || name == "iframe" || name == "object" || name == "applet" ||
         name == "frameset" || name == "noembed" || name == "noframes";
}
bool dropsTag(const std::string& name) {
  return dropsContent(name) || name == "embed" || name == "frame" || name == "base";
}

// A browser decodes character references in attribute values before it looks at the scheme,
// and ignores white space and control characters inside it.
std::string schemeOf(const std::string& value) {
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '&' && i + 1 < value.size() && value[i + 1] == '#') {
      std::size_t j = i + 2;
      bool hex = j < value.size() && (value[j] == 'x' || value[j] == 'X');
      if (hex) ++j;
      unsigned long code = 0;
      std::size_t start = j;
      while (j < value.size() && (hex ? g_ascii_isxdigit(value[j]) : g_ascii_isdigit(value[j]))) {
        code = code * (hex ? 16 : 10) +
               static_cast<unsigned long>(hex ? g_ascii_xdigit_value(value[j]) : value[j] - '0');
        if (code > 0x10FFFF) code = 0x10FFFF;
        ++j;
      }
      if (j > start) {
        if (j < value.size() && value[j] == ';') ++j;
        if (code < 0x80) decoded += static_cast<char>(code);
        i = j - 1;
        continue;
      }
    }
    if (value.compare(i, 7, "&colon;") == 0) {
      decoded += ':';
      i += 6;
      continue;
    }
    // The references this sanitiser writes itself ("&quot;"), and the other markup ones: what a
    // value holds reads the same before and after it was written out.
    bool markup = false;
    for (const auto& [name, c] : {std::pair<std::string_view, char>{"&quot;", '"'},
                                  {"&apos;", '\''},
                                  {"&amp;", '&'},
                                  {"&lt;", '<'},
                                  {"&gt;", '>'}}) {
      if (value.compare(i, name.size(), name) == 0) {
        decoded += c;
        i += name.size() - 1;
        markup = true;
        break;
      }
    }
    if (markup) continue;
    // The references are "&Tab;" and "&NewLine;"; the lower-case spellings go as well.
    if (g_ascii_strncasecmp(value.c_str() + i, "&tab;", 5) == 0 ||
        g_ascii_strncasecmp(value.c_str() + i, "&newline;", 9) == 0) {
      i += g_ascii_tolower(value[i + 1]) == 't' ? 4 : 8;
      continue;
    }
    decoded += value[i];
  }
  std::string compact;
  for (char c : decoded) {
    if (static_cast<unsigned char>(c) > 0x20) compact += static_cast<char>(g_ascii_tolower(c));
  }
  return compact;
}

bool activeUrl(const std::string& value) {
  std::string s = schemeOf(value);
  for (const char* scheme : {"javascript:", "vbscript:", "livescript:", "data:"}) {
    if (s.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

bool activeStyle(const std::string& value) {
  std::string s = schemeOf(value);
  return s.find("expression(") != std::string::npos || s.find("javascript:") != std::string::npos ||
         s.find("behavior:") != std::string::npos || s.find("-moz-binding") != std::string::npos;
}

struct Attribute {
  std::string name, value;
  bool hasValue = false;
};

struct Tag {
  std::string name;  // lower case
  bool closing = false, selfClosing = false;
  std::vector<Attribute> attributes;
  std::size_t end = 0;  // just behind '>'
};

// Reads the tag that starts at html[at] == '<' whose name begins right after it (or after '/').
Tag readTag(const std::string& html, std::size_t at) {
  Tag tag;
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  std::size_t start = i;
  while (i < html.size() && !isSpace(html[i]) && html[i] != '>' && html[i] != '/') ++i;
  tag.name = lower(html.substr(start, i - start));
  for (;;) {
    while (i < html.size() && (isSpace(html[i]) || html[i] == '/')) {
      if (html[i] == '/') tag.selfClosing = true;
      ++i;
    }
    if (i >= html.size()) break;
    if (html[i] == '>') {
      ++i;
      break;
    }
    tag.selfClosing = false;
    Attribute a;
    start = i;
    while (i < html.size() && !isSpace(html[i]) && html[i] != '>' && html[i] != '/' &&
           html[i] != '=') {
      ++i;
    }
    if (i == start) ++i;  // a stray '=' or the like: skip it
    a.name = html.substr(start, i - start);
    while (i < html.size() && isSpace(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && isSpace(html[i])) ++i;
      a.hasValue = true;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        char quote = html[i++];
        std::size_t close = html.find(quote, i);
        if (close == std::string::npos) close = html.size();
        a.value = html.substr(i, close - i);
        i = std::min(close + 1, html.size());
      } else {
        start = i;
        while (i < html.size() && !isSpace(html[i]) && html[i] != '>') ++i;
        a.value = html.substr(start, i - start);
      }
    }
    if (!a.name.empty() && a.name != "=") tag.attributes.push_back(std::move(a));
  }
  tag.end = i;
  return tag;
}

bool keeps(const Tag& tag, const Attribute& a) {
  std::string name = lower(a.name);
  if (name.rfind("on", 0) == 0) return false;
  if (name == "style") return !activeStyle(a.value);
  static const char* const urls[] = {"href",    "src",     "action",     "formaction", "background",
                                     "lowsrc",  "dynsrc",  "xlink:href", "data",       "codebase",
                                     "poster",  "srcset",  "longdesc",   "cite",       "usemap",
                                     "profile", "manifest"};
  for (const char* url : urls) {
    if (name == url) return !activeUrl(a.value);
  }
  if (tag.name == "meta" && name == "content") return !activeUrl(a.value);
  // An SVG animation sets the attribute it animates (an href too) to its "to", "from" and each
  // of its "values".
  if (name == "to" || name == "from") return !activeUrl(a.value);
  if (name == "values") {
    const std::string decoded = schemeOf(a.value);
    for (std::size_t start = 0;;) {
      const std::size_t semicolon = decoded.find(';', start);
      if (activeUrl(decoded.substr(start, semicolon - start))) return false;
      if (semicolon == std::string::npos) return true;
      start = semicolon + 1;
    }
  }
  return true;
}

bool isRefresh(const Tag& tag) {
  if (tag.name != "meta") return false;
  for (const auto& a : tag.attributes) {
    if (lower(a.name) == "http-equiv" && lower(a.value).find("refresh") != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::string quoted(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

std::string write(const Tag& tag) {
  std::string out = tag.closing ? "</" : "<";
  out += tag.name;
  if (!tag.closing) {
    for (const auto& a : tag.attributes) {
      if (!keeps(tag, a)) continue;
      out += " " + a.name;
      if (a.hasValue) out += "=\"" + quoted(a.value) + "\"";
    }
    if (tag.selfClosing) out += " /";
  }
  return out + ">";
}

// Elements whose content a browser reads as text up to their closing tag (style, xmp, title,
// ...), and as markup when they stand inside <svg> or <math>; <plaintext> holds the rest of the
// document.
bool holdsText(const std::string& name) {
  return name == "style" || name == "xmp" || name == "textarea" || name == "title" ||
         name == "noscript" || name == "plaintext";
}

// Where such content ends: at "</name" followed by a space, "/" or ">", as a browser ends it.
std::size_t textEnd(const std::string& html, std::size_t from, const std::string& name) {
  if (name == "plaintext") return html.size();
  for (std::size_t at = html.find("</", from); at != std::string::npos;
       at = html.find("</", at + 2)) {
    const std::size_t after = at + 2 + name.size();
    if (after < html.size() &&
        g_ascii_strncasecmp(html.c_str() + at + 2, name.c_str(), name.size()) == 0 &&
        (isSpace(html[after]) || html[after] == '/' || html[after] == '>')) {
      return at;
    }
  }
  return html.size();
}

// That content as it may be written, whichever way the reader takes it: without a "<" it holds
// no tag either way. A comment's opening "<!--" goes (style sheets ignore it, and its "-->"),
// every other "<" is escaped.
std::string inertText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "<!--") == 0) {
      i += 3;
    } else if (text[i] == '<') {
      out += "&lt;";
    } else {
      out += text[i];
    }
  }
  return out;
}

// Where the content of a dropped element ends: behind its closing tag, or the end of the text.
std::size_t skipContent(const std::string& html, std::size_t from, const std::string& name) {
  for (std::size_t at = html.find("</", from); at != std::string::npos;
       at = html.find("</", at + 2)) {
    if (g_ascii_strncasecmp(html.c_str() + at + 2, name.c_str(), name.size()) == 0) {
      std::size_t end = html.find('>', at);
      return end == std::string::npos ? html.size() : end + 1;
    }
  }
  return html.size();
}

}  // namespace

std::string stripActiveContent(const std::string& html) {
  std::string out;
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    std::size_t lt = html.find('<', i);
    if (lt == std::string::npos) {
      out.append(html, i, std::string::npos);
      break;
    }
    out.append(html, i, lt - i);
    // Comments go: old readers run scripts inside conditional comments.
    if (html.compare(lt, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", lt + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    std::size_t nameAt = lt + 1 + (lt + 1 < html.size() && html[lt + 1] == '/' ? 1 : 0);
    if (nameAt >= html.size() || !g_ascii_isalpha(html[nameAt])) {
      if (nameAt < html.size() && (html[nameAt] == '!' || html[nameAt] == '?')) {
        std::size_t end = html.find('>', nameAt);  // a declaration such as <!DOCTYPE ...>
        end = end == std::string::npos ? html.size() : end + 1;
        out.append(html, lt, end - lt);
        i = end;
      } else {
        out += "&lt;";
        i = lt + 1;
      }
      continue;
    }
    Tag tag = readTag(html, lt);
    i = tag.end;
    if (dropsTag(tag.name) || isRefresh(tag)) {
      if (!tag.closing && !tag.selfClosing && dropsContent(tag.name)) {
        i = skipContent(html, i, tag.name);
      }
      continue;
    }
    out += write(tag);
    if (!tag.closing && holdsText(tag.name)) {
      const std::size_t end = textEnd(html, i, tag.name);
      out += inertText(html.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

std::string rtfToHtml(const std::string& rtf, std::chrono::milliseconds timeout) {
  GCharPtr program(g_find_program_in_path("unrtf"));
  if (!program) {
    throw PlatformError(ErrFileNotFound,
                        "Rich text cannot be converted: the program unrtf is not installed "
                        "(Debian package \"unrtf\")");
  }
  PrivateFolder work;
  fs::path inputPath = work.path() / "body.rtf";
  fs::path outputPath = work.path() / "body.html";
  fs::path errorPath = work.path() / "errors.txt";
  Fd input = createFile(inputPath);
  Fd output = createFile(outputPath);
  Fd errors = createFile(errorPath);
  writeAndRewind(input.get(), rtf, inputPath);

  // Pictures would be written as files beside the document; the body keeps only its text.
  std::string programPath = program.get();
  std::array<char*, 4> argv = {programPath.data(), const_cast<char*>("--html"),
                               const_cast<char*>("--nopict"), nullptr};
  GPid pid = 0;
  GErrorPtr error;
  if (!g_spawn_async_with_fds(work.path().c_str(), argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD,
                              nullptr, nullptr, &pid, input.get(), output.get(), errors.get(),
                              error.out())) {
    std::string what = error ? error.message() : "unknown error";
    throw PlatformError(ErrPathAccess, "Cannot run unrtf: " + what);
  }
  int status = waitFor(pid, timeout);
  g_spawn_close_pid(pid);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string why = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    throw PlatformError(ErrPathAccess, "unrtf could not convert the rich text (" + why + ")" +
                                           complaint(readAll(errors.get(), errorPath)));
  }
  return stripActiveContent(readAll(output.get(), outputPath));
}

}  // namespace qb::maildir
