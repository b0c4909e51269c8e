// What a task's title may hold, whatever it came from: text, not control
// codes. Typed lines, imported files and the command line all pass through
// here (the page keeps the same rule for what it is given directly).
#pragma once

#include <string>
#include <string_view>

namespace quorvelle {

// `line` on one line without NUL and the other control characters (C0, DEL,
// C1): a line break (CR LF, CR, LF, NEL, U+2028, U+2029) or a tab becomes one
// space. The bytes must be valid UTF-8 (see is_valid_utf8).
std::string title_text(std::string_view line);

}  // namespace quorvelle
