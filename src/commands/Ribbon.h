#pragma once

#include <string>

#include "host/AddinContext.h"
#include "host/platform/OutlookUi.h"

namespace qb {

// The ribbon markup of a window kind ("Microsoft.Outlook.Explorer", "Microsoft.Outlook.Mail.Read",
// "Microsoft.Outlook.Mail.Compose") in the current language; "" for any other.
std::string GetCustomUI(AddinContext& ctx, const std::string& ribbonId);
// A click on a ribbon button or context-menu entry. Errors are ignored.
void RibbonHandler(AddinContext& ctx, const Ref<ol::RibbonControl>& control);
// The image bytes of a ribbon control; "" when it has none or its file cannot be loaded.
std::string ImageHandler(AddinContext& ctx, const Ref<ol::RibbonControl>& control);
// The bytes of a PNG image file; error 5 "Cannot load file" when it is missing or no PNG.
std::string LoadPicturePlus(const std::string& path);

}  // namespace qb
