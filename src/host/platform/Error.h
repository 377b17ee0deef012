#pragma once

#include <stdexcept>
#include <string>

namespace qb {

// The host's error numbers, each named once. The add-in's handlers look at these numbers as
// they would on Windows, so every layer throws and compares them by these names.
enum ErrorNumber : long {
  ErrInvalidProcedureCall = 5,       // "Invalid procedure call or argument"
  ErrSubscriptOutOfRange = 9,        // "Subscript out of range": no such item in a collection
  ErrTypeMismatch = 13,              // "Type mismatch": a value or object of the wrong kind
  ErrFileNotFound = 53,              // "File not found"
  ErrBadFileMode = 54,               // "Bad file mode": content that cannot be read as it should
  ErrFileExists = 58,                // "File already exists"
  ErrDiskFull = 61,                  // "Disk full", also a used-up disk quota
  ErrPermissionDenied = 70,          // "Permission denied", also a read-only file system
  ErrPathAccess = 75,                // "Path/File access error": any other file failure
  ErrPathNotFound = 76,              // "Path not found": a missing folder
  ErrObjectNotSet = 91,              // "Object variable or With block variable not set"
  ErrInvalidPropertyValue = 380,     // "Invalid property value"
  ErrInvalidPropertyIndex = 381,     // "Invalid property array index"
  ErrFormAlreadyShown = 400,         // "Form already displayed; can't show modally"
  ErrCannotCreateObject = 429,       // "ActiveX component can't create object"
  ErrNotSupported = 438,             // "Object doesn't support this property or method"
  ErrAutomation = 440,               // "Automation error": a failure inside a called object
  ErrPrinter = 482,                  // "Printer error"
  ErrMapiNotFound = -2147221233,     // 0x8004010F: the mail store has no such object
  ErrMapiLogonFailed = -2147221231,  // 0x80040111: no such profile, logon failed
  ErrMapiNotLoggedOn = -2147221219,  // 0x8004011D: the session is not logged on
  ErrInvalidArgument = -2147024809,  // 0x80070057: no such object by that name (E_INVALIDARG)
};

// The one error type of the platform layer. The number is one of the host's numbers above where
// the add-in looks at it; the description is the text ErrHandler reports.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(long number, const std::string& description)
      : std::runtime_error(description), number_(number) {}

  long number() const { return number_; }
  std::string description() const { return what(); }

 private:
  long number_;
};

}  // namespace qb
