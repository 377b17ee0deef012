/*
 * Lists CUPS queues and prints files on them, opening a new connection in each call through
 * openConnection. The server's destinations are read through Destinations, which frees them when
 * it leaves scope. A printer is named "name" or "name/instance": displayName builds that form and
 * printFile splits it back. The chosen printer is kept only as a name in current_, which is
 * checked against names() when set and left empty while it equals the default. While it is empty,
 * currentPrinter follows whatever the default is at the time of asking.
 */
#include "linux/desktop/CupsPrinters.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "host/platform/Error.h"

namespace qb::desktop {

namespace {

constexpr int kConnectTimeoutMs = 10000;

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

// The destinations of one request, freed together.
class Destinations {
 public:
  // dests_ is declared before count_, so its nullptr initializer runs first and does not overwrite
  // the list that cupsGetDests2 stores into it.
  explicit Destinations(http_t* http) : count_(cupsGetDests2(http, &dests_)) {}
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  cups_dest_t* begin() const { return dests_; }
  cups_dest_t* end() const { return dests_ + count_; }
  // The user's default: lpoptions, then LPDEST and PRINTER, then the server's default.
  cups_dest_t* byDefault() const { return cupsGetDest(nullptr, nullptr, count_, dests_); }
  cups_dest_t* byName(const std::string& name, const char* instance) const {
    return cupsGetDest(name.c_str(), instance, count_, dests_);
  }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_;
};

// "name/instance" for an lpoptions instance, as lpstat shows them.
std::string displayName(const cups_dest_t& dest) {
  std::string name = dest.name;
  if (dest.instance) name += std::string("/") + dest.instance;
  return name;
}

std::string baseName(const std::string& path) {
  // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole string comes
  // back. "/tmp/a.pdf" gives "a.pdf", and "a.pdf" stays "a.pdf".
  return path.substr(path.find_last_of('/') + 1);
}

Connection openConnection(const std::string& server) {
  // An empty server means the one cupsServer reports from the user's CUPS configuration.
  const char* host = server.empty() ? cupsServer() : server.c_str();
  return Connection(httpConnect2(host, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kConnectTimeoutMs, nullptr));
}

}  // namespace

CupsPrinters::CupsPrinters(std::string server) : server_(std::move(server)) {}

std::vector<std::string> CupsPrinters::names() {
  std::vector<std::string> names;
  Connection http = openConnection(server_);
  // An unreachable server gives an empty list, not an error.
  if (!http) return names;
  Destinations dests(http.get());
  for (const cups_dest_t& dest : dests) names.push_back(displayName(dest));
  return names;
}

std::string CupsPrinters::defaultPrinter() {
  Connection http = openConnection(server_);
  if (!http) return "";
  Destinations dests(http.get());
  cups_dest_t* dest = dests.byDefault();
  return dest ? displayName(*dest) : "";
}

std::string CupsPrinters::currentPrinter() {
  return current_.empty() ? defaultPrinter() : current_;
}

void CupsPrinters::setCurrentPrinter(const std::string& name) {
  std::vector<std::string> known = names();
  if (std::find(known.begin(), known.end(), name) == known.end())
    throw PlatformError(ErrPrinter, "There is no printer named '" + name + "'");
  // Choosing the default stores "", so later changes of the default are followed.
  current_ = name == defaultPrinter() ? "" : name;
}

int CupsPrinters::printFile(const std::string& path, const std::string& printer) {
  // Checked first: a job created for a file that then cannot be read would be left behind
  // cancelled in the user's job list.
  if (::access(path.c_str(), R_OK) != 0)
    throw PlatformError(ErrFileNotFound, "Cannot print '" + path + "': the file cannot be read");
  Connection http = openConnection(server_);
  if (!http) throw PlatformError(ErrPrinter, "The print system cannot be reached");
  Destinations dests(http.get());
  // "hp/draft" splits into name "hp" and instance "draft". A plain "hp" gives an empty instance,
  // passed as nullptr to get the queue's base destination.
  std::string name = printer.substr(0, printer.find('/'));
  std::string instance =
      printer.find('/') == std::string::npos ? "" : printer.substr(printer.find('/') + 1);
  cups_dest_t* dest = dests.byName(name, instance.empty() ? nullptr : instance.c_str());
  if (!dest) throw PlatformError(ErrPrinter, "There is no printer named '" + printer + "'");
  // The scheduler types the file itself and runs the filters the queue has for that type.
  int job = cupsPrintFile2(http.get(), dest->name, path.c_str(), baseName(path).c_str(),
                           dest->num_options, dest->options);
  // cupsPrintFile2 returns job id 0 on failure, and cupsLastErrorString holds the reason.
  if (job == 0)
    throw PlatformError(
        ErrPrinter, "Cannot print '" + path + "' on '" + printer + "': " + cupsLastErrorString());
  return job;
}

}  // namespace qb::desktop
