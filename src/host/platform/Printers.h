#pragma once

#include <string>
#include <vector>

namespace qb {

// The printers the user can print on. Printing names its printer, so the user's default
// printer is never switched to print somewhere else.
class Printers {
 public:
  virtual ~Printers() = default;

  // Names of every printer, in the order the print system gives them; empty when there are
  // none or the print system cannot be reached.
  virtual std::vector<std::string> names() = 0;

  // The user's default printer; "" when there is none.
  virtual std::string defaultPrinter() = 0;

  // The printer this program takes when it is told to use the default one: the printer last
  // chosen with setCurrentPrinter, else the user's default. The choice lasts as long as the
  // process and never touches the user's default, which other programs share and which a crash
  // would otherwise leave changed.
  virtual std::string currentPrinter() = 0;
  // Chooses the printer; choosing the user's default forgets the choice, so the program
  // follows the desktop's default again. Throws PlatformError when there is no such printer.
  virtual void setCurrentPrinter(const std::string& name) = 0;

  // Sends a file to the named printer, which converts it by the print action registered for
  // its type. Returns an identifier of the print job. Throws PlatformError when the printer is
  // unknown, the file cannot be read, or the type cannot be printed.
  virtual int printFile(const std::string& path, const std::string& printer) = 0;
};

}  // namespace qb
