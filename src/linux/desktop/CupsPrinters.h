#pragma once

#include <string>

#include "host/platform/Printers.h"

namespace qb::desktop {

// The printers of a CUPS server: the one the user's CUPS configuration names (CUPS_SERVER,
// client.conf, else the local scheduler) or the one given. Each call opens its own connection,
// so a scheduler restarted in between is no trouble. Queues only: printers that a browse would
// find on the network but that have no queue are not listed.
class CupsPrinters : public Printers {
 public:
  explicit CupsPrinters(std::string server = "");

  std::vector<std::string> names() override;
  std::string defaultPrinter() override;
  std::string currentPrinter() override;
  void setCurrentPrinter(const std::string& name) override;
  int printFile(const std::string& path, const std::string& printer) override;

 private:
  std::string server_;
  std::string current_;  // "" while the user's default is followed
};

}  // namespace qb::desktop
