#pragma once

#include <cstddef>
#include <string_view>

namespace quorvelle {

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The length in bytes of the control character that UTF-8 `text` starts
// with: C0 (U+0000 to U+001F, line breaks and tabs among them), DEL or C1
// (U+0080 to U+009F); 0 when it starts with anything else.
std::size_t control_length(std::string_view text);

// The same for a bidirectional control (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), which reorders the text after it on its line.
std::size_t bidi_control_length(std::string_view text);

}  // namespace quorvelle
