// The web engine's context for the built-in page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace quorvelle::shell::gtk {

// A new context (the caller owns it): the engine set up for one small page
// (see the .cpp), no website data written to disk, the page's own scheme,
// and in the test build WebKitWebDriver allowed to drive `view` (asked for
// when a session starts).
WebKitWebContext* new_page_context(std::function<WebKitWebView*()> view);

}  // namespace quorvelle::shell::gtk
