// The host's log: plain lines without timestamps or levels, progress on
// stdout and unreturned failures on stderr. Safe from any thread; each line
// is written whole.
#pragma once

#include <string_view>

namespace quorvelle {

void log_info(std::string_view line);
void log_error(std::string_view line);

}  // namespace quorvelle
