// Whether WebKitWebDriver may drive the web view: only in the test build,
// which links the variant of automation.cpp compiled to allow it.
#pragma once

namespace quorvelle::shell::gtk {

bool automation_allowed();

}  // namespace quorvelle::shell::gtk
