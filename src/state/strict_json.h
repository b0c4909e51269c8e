// JSON text to a document, refusing what the plain reader lets through.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "result.h"

namespace quorvelle {

using Json = nlohmann::ordered_json;

// Parses one JSON document. Refuses, with a one-line reason: syntax errors,
// anything but white space after the document, and a key that occurs twice
// in one object (the plain reader would silently keep one of them).
Result<Json> parse_strict_json(std::string_view text);

}  // namespace quorvelle
