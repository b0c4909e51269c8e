// Serves the page's files, built into the program, under quorvelle://app/.
#pragma once

#include <webkit2/webkit2.h>

namespace quorvelle::shell::gtk {

inline constexpr const char* kPageScheme = "quorvelle";
inline constexpr const char* kPageOrigin = "quorvelle://app";

// Registers the scheme on `context` as secure (so the page counts as a secure
// context) and serves each built-in file with its MIME type and the
// Content-Security-Policy; anything else is answered "not found".
void register_page_scheme(WebKitWebContext* context);

}  // namespace quorvelle::shell::gtk
