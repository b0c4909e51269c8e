// JSON text to a document, refusing what the plain reader lets through.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "result.h"

namespace quorvelle {

using Json = nlohmann::ordered_json;

// The deepest nesting any JSON the program reads may have. A document is
// copied and destroyed recursively, so a deeper one (a few hundred
// kilobytes of brackets) could overflow the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The one reader of every JSON text the program takes in: the state file,
// settings, History lines, the page's calls, the command line's requests.
// Refuses, with a one-line reason: a text longer than a state file may be,
// nesting deeper than kMaxJsonDepth (stopped at the first level past it),
// syntax errors, anything but white space after the document, and a key
// that occurs twice in one object (the plain reader would silently keep one
// of them).
Result<Json> parse_strict_json(std::string_view text);

}  // namespace quorvelle
