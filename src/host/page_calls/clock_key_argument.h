// The spotlight's running time on its key, as the page describes it:
// {clock: {x, y, width, height}, changes: {...}, behind: {x, y},
// color: [red, green, blue]}, in the page's CSS pixels.
#pragma once

#include "result.h"
#include "shell/clock_key.h"
#include "state/strict_json.h"

namespace quorvelle {

// The key, or why it is refused.
Result<shell::ClockKey> clock_key_of(const Json& given);

}  // namespace quorvelle
