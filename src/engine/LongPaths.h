#pragma once

#include <string>

#include "host/AddinContext.h"

// Paths longer than the 255 characters every filed path keeps to.
namespace qb {

inline constexpr std::size_t kMaxPathLength = 255;

// Asks for shorter names while folder + name + extension is too long; the proposal always fits,
// so taking it files the item. False when the user gives none (the cancel flag is set), or when
// the folder alone leaves no room for a name (an error line is added). name and path follow the
// answer.
bool ShortenLongPath(AddinContext& ctx, const std::string& folder, std::string& name,
                     std::string& path);

}  // namespace qb
