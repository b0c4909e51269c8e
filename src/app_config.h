// Everything the program is configured with, fixed at build time.
#pragma once

#include <string_view>

#include "version.h"

namespace quorvelle {

struct AppIdentity {
  std::string_view productName = "Quorvelle";
  std::string_view version = kAppVersion;
  std::string_view identifier = "com.quorvelle.app";
};

// Sizes in logical units. The window has no maximum size and no position:
// it is centred on its monitor when created.
struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = "Quorvelle";
  std::string_view page = "index.html";
  int width = 400;
  int height = 600;
  int minWidth = 350;
  int minHeight = 250;
  bool decorations = false;
  bool transparent = true;
  bool alwaysOnTop = true;
};

struct AppConfig {
  AppIdentity identity;
  WindowConfig mainWindow;
};

}  // namespace quorvelle
