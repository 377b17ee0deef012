#include "export/SaveMailToDisk.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "engine/ExistingFiles.h"
#include "engine/FileNames.h"
#include "engine/Utf8Text.h"
#include "export/FileProperties.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

constexpr long kDefaultTimeOutSteps = 30000;
const char* const kCrLf = "\r\n";

long timeOutSteps(AddinContext& ctx) {
  const std::string text = ctx.settings.get("Settings", "TextBoxTimeOut");
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return kDefaultTimeOutSteps;
  return static_cast<long>(std::clamp<long long>(value, 0, 1L << 30));
}

// Whether the folder lists the file, its name compared without regard to case. The name as
// written is looked up first: reading the whole folder for every mail would make saving a
// folder of mails into one place slow down with every mail saved.
bool listed(const std::string& path) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(path, error))) return true;
  const std::string wanted = AsciiLower(FileNameOf(path));
  for (fs::directory_iterator it(FolderOf(path), error), end; !error && it != end;
       it.increment(error)) {
    if (AsciiLower(it->path().filename().string()) == wanted) return true;
  }
  return false;
}

// Keeps the saving flag up while the mail writes itself, so that the item-window handlers do
// not take the write for a change of the user's.
void saveAs(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, const std::string& path,
            int type) {
  struct Saving {
    AddinContext& ctx;
    ~Saving() { ctx.state.saving = false; }
  } saving{ctx};
  ctx.state.saving = true;
  mail->SaveAs(path, type);
  NoteCreatedFile(ctx, path);
}

// The same mail as the complete message, beside the file it could not become.
bool saveAsMessage(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, std::string& path,
                   const std::string& reason) {
  const std::string wanted = path;
  std::string fallback =
      FolderOf(path) + GetName(FileNameOf(path)) + "." + MessageFormat().extension;
  GetFreeFileName(ctx, fallback);
  try {
    saveAs(ctx, mail, fallback, MessageFormat().saveType);
  } catch (const std::exception& error) {
    ctx.state.errorText += reason + ": " + wanted + kCrLf + error.what() + ": " + fallback + kCrLf;
    return false;
  }
  ctx.state.errorText += reason + ": " + wanted + kCrLf +
                         ctx.text("Die E-Mail wurde stattdessen als Nachricht gespeichert: ",
                                  "The email was saved as a message instead: ") +
                         fallback + kCrLf;
  path = fallback;
  return true;
}

}  // namespace

bool SaveMailToDisk(AddinContext& ctx, const Ref<ol::OutlookItem>& mail, std::string& path,
                    const EmailFormat& format) {
  long line = 10;
  try {
    const long limit = timeOutSteps(ctx);
    line = 20;
    try {
      saveAs(ctx, mail, path, format.saveType);
    } catch (const std::exception& error) {
      if (format.saveType == MessageFormat().saveType) {
        ctx.state.errorText += std::string(error.what()) + ": " + path + kCrLf;
        return false;
      }
      if (!saveAsMessage(ctx, mail, path, error.what())) return false;
    }
    line = 30;
    long count = 0;
    for (;;) {
      ctx.platform.eventLoop.processEvents();
      if (++count > limit) break;
      if (listed(path)) break;
    }
    if (count > limit) {
      ctx.state.errorText +=
          ctx.text("Zeitüberschreitung beim Speichern der E-Mail ", "Timeout when saving email ") +
          path + kCrLf;
      return false;
    }
    line = 40;
    if (ctx.settings.getBool("SaveEmails", "CheckBoxUsePrpoerties")) {
      SetFileProperties(ctx, mail, path);
    }
    return true;
  } catch (const std::exception& error) {
    ctx.ReportError("basSaveEmails.SaveMailToDisk", error, line);
    return false;
  }
}

}  // namespace qb
