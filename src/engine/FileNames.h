#pragma once

#include <string>

// Cleaning and taking apart the names and paths of filed attachments. Paths use the platform's
// separator ("/"); a folder path that the add-in joins a name to ends with it.
namespace qb {

// The lower-case text after the last "." of the last path component; "" when there is no dot,
// when that text holds "?", "&" or "=", or when it is longer than 10 characters.
std::string GetExtension(const std::string& name);
// The text before the last "." of the last path component; "" when there is no dot.
std::string GetName(const std::string& name);
// The text after the last separator (all of it when there is none), and the text up to and
// including it ("" when there is none).
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);

// Cleans a file name in place; true when it held an invalid character or was an unsafe name.
// Any of "/", "\", ":", "<", ">", "|", "#", ";", the double quote or a control character (with
// `wildcardsInvalid` also "?" and "*") turns all of them, "?" and "*" included, into "_"; so with
// `wildcardsInvalid` false a name whose only invalid characters are "?" or "*" stays as it is.
// Names from a mail must also stay inside their folder and copy to any file system: a name of
// only dots and blanks gets "_" for each, a leading "." becomes "_", and a device name that
// Windows reserves (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without extension) gets a
// leading "_".
bool InvalidFileName(std::string& name, bool wildcardsInvalid);
// The character rules of InvalidFileName alone, for parts that are joined into a name later
// (a prefix, a separator, a rule's name pattern), where a lone "." or a leading dot is fine.
bool InvalidNamePart(std::string& part, bool wildcardsInvalid);
// Cleans a folder path in place: "?", "<", ">", "|", the double quote, "*", ":", "\", ";" and
// control characters become "_", apostrophes go; the separator stays. A level named like a reserved
// device gets a leading "_".
void InvalidPath(std::string& path);

}  // namespace qb
