#pragma once

#include <string>

// Where a stored attachment path points after its folder moved.
namespace qb {

// Adds the separator when the folder text lacks one.
std::string WithTrailingSeparator(std::string folder);

// The stored path rewritten from below oldFolder to below newFolder; the path itself when its
// folder does not lie below oldFolder. Folders are compared without regard to letter case and
// end with the separator (added when missing), so "/att/" never matches "/attic/x.pdf".
// changed: whether the path was rewritten.
std::string RelinkPath(const std::string& path, const std::string& oldFolder,
                       const std::string& newFolder, bool& changed);

}  // namespace qb
