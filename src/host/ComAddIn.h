#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/AddinContext.h"

namespace qb {

class clsApplication;
class clsKeeper;
class clsInspWraps;

// The add-in object the host creates. The host calls the connection interface in this order:
// OnConnection, OnStartupComplete, ..., OnBeginShutdown, OnDisconnection.
class ComAddIn {
 public:
  explicit ComAddIn(PlatformServices& services);
  ~ComAddIn();
  ComAddIn(const ComAddIn&) = delete;
  ComAddIn& operator=(const ComAddIn&) = delete;

  void OnConnection(Ref<ol::Application> application, int connectMode = 0,
                    const std::vector<std::string>& custom = {});
  void OnStartupComplete(const std::vector<std::string>& custom = {});
  void OnBeginShutdown(const std::vector<std::string>& custom = {});
  void OnDisconnection(int removeMode = 0, const std::vector<std::string>& custom = {});
  void OnAddInsUpdate(const std::vector<std::string>& custom = {});

  // The ribbon's callbacks: the markup of a window kind, a click, a button's image bytes.
  std::string GetCustomUI(const std::string& ribbonId);
  void RibbonHandler(const Ref<ol::RibbonControl>& control);
  std::string ImageHandler(const Ref<ol::RibbonControl>& control);

  // Stores the language, switches to it and re-labels the beginner dialog.
  void CallSetLanguage(const std::string& language);

  AddinContext& context() { return ctx_; }
  clsApplication* application() { return application_.get(); }
  clsKeeper* keeper() { return keeper_.get(); }
  void setKeeper(std::unique_ptr<clsKeeper> keeper);
  // The item-window wrappers, made on first need and released at wind-down.
  clsInspWraps& inspWraps();
  void releaseInspWraps();

 private:
  AddinContext ctx_;
  std::unique_ptr<clsApplication> application_;
  std::unique_ptr<clsKeeper> keeper_;
  std::unique_ptr<clsInspWraps> inspWraps_;
};

}  // namespace qb
