#pragma once

#include <string>

// Cleaning and taking apart the names and paths of filed attachments. Paths use the platform's
// separator ("/"); a folder path that the add-in joins a name to ends with it.
namespace qb {

// The lower-case text after the last "."; "" when there is no dot, when that text holds "?",
// "&" or "=", or when it is longer than 10 characters.
std::string GetExtension(const std::string& name);
// The text before the last "."; "" when there is no dot.
std::string GetName(const std::string& name);
// The text after the last separator, and the text up to and including it.
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);

// Cleans a file name in place; true when it held an invalid character. With
// `wildcardsInvalid` false a name whose only invalid characters are "?" or "*" stays as it is.
bool InvalidFileName(std::string& name, bool wildcardsInvalid);
// Cleans a folder path in place.
void InvalidPath(std::string& path);

}  // namespace qb
