#include "engine/LongPaths.h"

#include <algorithm>

#include "engine/FileNames.h"
#include "engine/Utf8Text.h"
#include "forms/UserInterface.h"

namespace qb {
namespace {

constexpr std::size_t kMaxPath = kMaxPathLength;
const char* const kCrLf = "\r\n";

// The name with every "." + extension taken out, whatever its case.
std::string withoutExtension(std::string name, const std::string& extension) {
  if (extension.empty()) return name;
  const std::string needle = "." + extension;
  for (std::size_t at = AsciiLower(name).find(needle); at != std::string::npos;
       at = AsciiLower(name).find(needle, at)) {
    name.erase(at, needle.size());
  }
  return name;
}

// The name the question proposes for a path that is too long: the name without its extension
// when that fits, else the short form the filing template gives a long subject ("~" and the
// first 20 characters), cut further when even that does not fit. So the proposal always fits,
// and taking it (as the command line does) files the attachment. "" when the folder leaves no
// room for a name at all.
std::string fittingName(const std::string& folder, const std::string& name,
                        const std::string& extension) {
  constexpr std::size_t kShortLength = 20;
  const std::string tail = extension.empty() ? "" : "." + extension;
  const std::string plain = withoutExtension(name, extension);
  const std::size_t around = Utf8Length(folder) + Utf8Length(tail);
  if (around + Utf8Length(plain) <= kMaxPath) return plain;
  if (around + 1 >= kMaxPath) return "";
  std::string shortened = "~" + Utf8Left(plain, std::min(kShortLength, kMaxPath - around - 1));
  // A cut name ends in neither a blank nor a dot, which some file systems drop.
  while (shortened.size() > 1 && (shortened.back() == ' ' || shortened.back() == '.'))
    shortened.pop_back();
  return shortened;
}

}  // namespace

bool ShortenLongPath(AddinContext& ctx, const std::string& folder, std::string& name,
                     std::string& path) {
  while (Utf8Length(path) > kMaxPath) {
    const std::string extension = GetExtension(path);
    const std::size_t length = Utf8Length(path);
    const std::string proposal = fittingName(folder, name, extension);
    if (proposal.empty()) {
      ctx.state.errorText += ctx.text("Der Pfadname ist zu lang (max. 255 Zeichen).",
                                      "The path is too long (max. 255 characters).") +
                             std::string(kCrLf) + path + kCrLf + kCrLf;
      return false;
    }
    const std::string prompt =
        ctx.text(
            "Der Pfadname ist zu lang (max. 255 Zeichen)! Bitte geben Sie einen kürzeren "
            "Dateinamen ein:",
            "The file name is too long (max. 255 characters)! Please enter a smaller one:") +
        std::string(kCrLf) + kCrLf + ctx.text("Ist: ", "Current: ") + std::to_string(length) +
        ctx.text(" Zeichen (=", " characters (=") + std::to_string(length - kMaxPath) +
        ctx.text(" zu viel)", " too much)");
    std::string answer = forms::InputBoxText(
        ctx.forms.ui(), prompt, ctx.text("Pfad zu lang!", "Pfath too long!"), proposal);
    if (answer.empty()) {
      ctx.state.cancel = true;
      return false;
    }
    // A typed name is one name in this folder, as the attachment's own was.
    InvalidFileName(answer, false);
    name = answer;
    path = folder + name + (extension.empty() ? "" : "." + extension);
  }
  return true;
}

}  // namespace qb
