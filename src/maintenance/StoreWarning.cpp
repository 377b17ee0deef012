/*
 * Warns when a store's data file or folder grows past a size limit, at most once every few days,
 * and supplies related menu actions. ExtrasCheckStoreSize measures each store's data path with
 * StoreSize. It writes the stores over the limit, the message and the next check day to the
 * settings, then calls the warning command. The other functions empty a trash folder through the
 * store-access session, open the data-file management or the default store's folder, and set
 * whether Outlook's empty-subject warning is used.
 */
#include "maintenance/StoreWarning.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "forms/MessageBox.h"
#include "host/IgnoringErrors.h"
#include "host/Lifecycle.h"
#include "host/Messages.h"

namespace qb {

namespace {

namespace fs = std::filesystem;

constexpr long kMenuFile = 30002;
constexpr long kDataFileManagement = 7091;
constexpr int kRestDays = 3;

// The limit as the user typed it, with either decimal sign; 100 when it is no number.
double LimitInMegabytes(AddinContext& ctx) {
  // A comma is turned into a point first, so "1,5" reads as 1.5.
  std::string text = ctx.settings.get("Options", "ExtrasTextBoxStoreWarningSize");
  for (char& c : text)
    if (c == ',') c = '.';
  char* end = nullptr;
  double limit = std::strtod(text.c_str(), &end);
  // Empty text, trailing characters, infinities and negative values fall back to 100, so "abc" and
  // "-2" both give 100.
  if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(limit) || limit < 0)
    return 100;
  return limit;
}

// The data path of a store as the store-access library reports it; "" for a store that has
// none to measure (a mailbox without an offline copy, public folders).
std::string DataFile(const Ref<safe::RDOStore>& store) {
  switch (store->StoreKind()) {
    case safe::skPstAnsi:
    case safe::skPstUnicode:
      return store->PstPath();
    case safe::skPrimaryExchangeMailbox:
    case safe::skDelegateExchangeMailbox:
      // An Exchange mailbox is measured only when it keeps a cached offline file.
      return store->IsCached() ? store->OstPath() : "";
    default:
      return "";
  }
}

}  // namespace

std::optional<std::uintmax_t> StoreSize(const std::string& folder) {
  std::error_code error;
  // A path that is not a directory, or an empty path, is measured as a single regular file.
  // Anything else gives nullopt.
  if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, error))) {
    // A store file (as Outlook keeps one) counts as itself.
    auto size = fs::file_size(folder, error);
    if (error || !fs::is_regular_file(fs::symlink_status(folder, error))) return std::nullopt;
    return size;
  }
  std::uintmax_t total = 0;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                        error);
  if (error) return std::nullopt;
  // Links are not followed, since symlink_status makes them count as non-regular. An iteration
  // error gives nullopt rather than a partial total.
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
    if (error) return std::nullopt;
    std::error_code statError;
    const fs::file_status status = walk->symlink_status(statError);
    if (statError || !fs::is_regular_file(status)) continue;
    const std::uintmax_t size = walk->file_size(statError);
    if (!statError) total += size;  // a file removed meanwhile no longer counts
  }
  if (error) return std::nullopt;
  return total;
}

long TodayDayNumber() {
  using namespace std::chrono;
  const std::time_t now = system_clock::to_time_t(system_clock::now());
  // The local calendar is used, so the day changes at local midnight.
  const std::tm local = *std::localtime(&now);
  const year_month_day day{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                           std::chrono::day{unsigned(local.tm_mday)}};
  // 30 December 1899 is day 0; 1 January 1970 is day 25569.
  return static_cast<long>(sys_days{day}.time_since_epoch().count()) + 25569;
}

std::string FormatNumber(AddinContext& ctx, double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // Trailing zeros are stripped only when there is a decimal point. "%.2f" of 1.5 gives "1.50",
  // then "1.5", then "1,5" with a comma locale, and 100 gives "100.00", then "100".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, ctx.platform.locale.decimalSeparator());
  return text;
}

void ExtrasCheckStoreSize(AddinContext& ctx) {
  const long today = TodayDayNumber();
  const std::string last = ctx.settings.get("General", "LastStoreWarning");
  // LastStoreWarning holds the first day the check may run again. If the stored day is ahead of
  // today, nothing is measured.
  if (!last.empty() && today < std::atol(last.c_str())) return;

  const std::string section = "General\\StoreWarning";
  // The list of stores from the previous warning is cleared, so entries from stores no longer over
  // the limit do not remain.
  IgnoringErrors([&] { ctx.settings.removeSection(section); });
  const bool defaultOnly = ctx.settings.getBool("Options", "ExtrasCheckBoxDefaultStoreOnly");
  const double limit = LimitInMegabytes(ctx);
  Ref<safe::RDOSession> session = StartRDOSession(ctx);
  if (!session) return;

  std::string message;
  long count = 0;
  Ref<safe::RDOStores> stores;
  IgnoringErrors([&] { stores = session->Stores(); });
  long storeCount = 0;
  if (stores) IgnoringErrors([&] { storeCount = stores->Count(); });
  for (long i = 1; i <= storeCount; ++i) {
    try {
      Ref<safe::RDOStore> store = stores->Item(i);
      if (defaultOnly && !store->Default()) continue;
      const std::string file = DataFile(store);
      if (file.empty()) continue;
      std::optional<std::uintmax_t> bytes = StoreSize(file);
      if (!bytes) continue;  // a store that cannot be measured is left out
      // Bytes are converted to megabytes and rounded to two decimals: 157286400 bytes gives 150.
      const double size = std::round(static_cast<double>(*bytes) / 1024 / 1024 * 100) / 100;
      // Only sizes strictly above the limit count, so a store exactly at the limit is not listed.
      if (!(size > limit)) continue;
      ++count;
      // Over-limit stores are numbered Store1, Store2 and so on in that section, and "Stores"
      // holds their count.
      ctx.settings.set(section, "Store" + std::to_string(count), store->EntryID());
      if (!message.empty()) message += "\r\n\r\n";
      const std::string limitText = FormatNumber(ctx, limit, 2);
      const std::string sizeText = FormatNumber(ctx, size, 2);
      message += ">> " + store->Name() + " <<\r\n(" + file + ")\r\n" +
                 (ctx.state.german()
                      ? "hat die Größe von " + limitText +
                            " MB überschritten (Aktuell: " + sizeText + " MB)"
                      : "is bigger than " + limitText + " MB (Actual: " + sizeText + " MB)");
    } catch (const std::exception&) {
    }
  }
  if (message.empty()) return;  // nothing stored: the check runs again at the next start
  // The next check day is stored only when a warning is shown, so the check waits kRestDays before
  // running again.
  ctx.settings.set("General", "LastStoreWarning", std::to_string(today + kRestDays));
  ctx.settings.set("General", "StoreWarningMessage", message);
  ctx.settings.set(section, "Stores", std::to_string(count));
  if (ctx.commands.ShowStoreWarning) ctx.commands.ShowStoreWarning(ctx);
}

void DeleteItems(const Ref<safe::RDOFolder>& folder) {
  Ref<safe::RDOItems> items = folder->Items();
  // Items are removed from the last index down, so each removal leaves the indexes still to be
  // visited unchanged. Each failure is ignored.
  for (long i = items->Count(); i >= 1; --i) IgnoringErrors([&] { items->Remove(i); });
}

void DeleteFolders(const Ref<safe::RDOFolders>& folders, const std::string& keepName) {
  for (long i = folders->Count(); i >= 1; --i) {
    IgnoringErrors([&] {
      Ref<safe::RDOFolder> folder = folders->Item(i);
      // A sub-folder with the default Deleted Items folder's name is kept, and every other one is
      // deleted, from the last index down.
      if (folder->Name() != keepName) folder->Delete();
    });
  }
}

void ExtrasEmptyTrash(AddinContext& ctx, const Ref<ol::Folder>& folder) {
  IgnoringErrors([&] {
    Ref<ol::Folder> deletedItems =
        ctx.application->Session()->GetDefaultFolder(ol::olFolderDeletedItems);
    // The folder passed in takes precedence, and the default Deleted Items folder is used when
    // none is given.
    Ref<ol::Folder> trash = folder ? folder : deletedItems;
    if (!trash) return;
    Ref<safe::RDOSession> session = StartRDOSession(ctx);
    if (!session) return;
    Ref<safe::RDOFolder> rdo;
    try {
      // The lookup with the store ID is tried first, and the lookup by entry ID alone is the
      // fallback.
      rdo = session->GetFolderFromID(trash->EntryID(), trash->StoreID());
    } catch (const std::exception&) {
      IgnoringErrors([&] { rdo = session->GetFolderFromID(trash->EntryID()); });
    }
    if (!rdo) return;
    IgnoringErrors([&] { DeleteItems(rdo); });
    IgnoringErrors([&] { DeleteFolders(rdo->Folders(), deletedItems->Name()); });
  });
}

void ExtrasOpenPstManagement(AddinContext& ctx) {
  IgnoringErrors([&] {
    Ref<ol::Explorer> explorer = ctx.application->ActiveExplorer();
    if (explorer) {
      Ref<ol::CommandBar> menu;
      IgnoringErrors([&] { menu = explorer->CommandBars()->Item("Menu Bar"); });
      Ref<ol::CommandBarControl> file;
      if (menu) IgnoringErrors([&] { file = menu->FindControl(ol::msoControlPopup, kMenuFile); });
      if (file) {
        Ref<ol::CommandBarControls> controls = file->Controls();
        for (long i = 1; i <= controls->Count(); ++i) {
          Ref<ol::CommandBarControl> control = controls->Item(i);
          // The File popup is looked up by kMenuFile and its entry by kDataFileManagement. The
          // first match is run, and the fallback is skipped.
          if (control->Id() == kDataFileManagement) {
            control->Execute();
            return;
          }
        }
      }
    }
    // A host without that menu command: its data files are the store folders, so the default
    // store's folder is opened in the file manager.
    Ref<safe::RDOSession> session = StartRDOSession(ctx);
    if (!session) return;
    Ref<safe::RDOStores> stores = session->Stores();
    for (long i = 1; i <= stores->Count(); ++i) {
      Ref<safe::RDOStore> store = stores->Item(i);
      if (!store->Default()) continue;
      const std::string path = DataFile(store);
      if (!path.empty()) ctx.platform.shell.open(path);
      // The loop returns at the first default store even when it has no data path, so nothing is
      // opened then.
      return;
    }
  });
}

void ExtrasWarnEmptySubject(AddinContext& ctx) {
  if (ctx.state.hostMajorVersion < 13) return;
  // The option is set to off before the question, and the default button is No, so only an
  // explicit Yes turns Outlook's warning on.
  ctx.settings.setBool("Options", "UseOutlookNoSubjectWarning", false);
  int answer = MsgBox(ctx,
                      ctx.text("Möchten Sie stattdessen lieber die Warnmeldung von Outlook "
                               "verwenden?",
                               "Do you want to use the Outlook warning message instead?"),
                      forms::vbYesNo + forms::vbQuestion + forms::vbDefaultButton2, "Quillbox");
  if (answer == forms::vbYes) ctx.settings.setBool("Options", "UseOutlookNoSubjectWarning", true);
}

}  // namespace qb
