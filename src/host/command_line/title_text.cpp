#include "host/command_line/title_text.h"

#include <array>

#include "state/utf8.h"

namespace quorvelle {

namespace {

// The line breaks besides CR and LF: NEL and the Unicode line and paragraph
// separators, as UTF-8.
constexpr std::array<std::string_view, 3> kWideBreaks = {"\xC2\x85", "\xE2\x80\xA8",
                                                         "\xE2\x80\xA9"};

std::size_t break_length(std::string_view text) {
  if (text.starts_with("\r\n")) return 2;
  if (text.front() == '\t' || text.front() == '\n' || text.front() == '\r') return 1;
  for (std::string_view wide : kWideBreaks)
    if (text.starts_with(wide)) return wide.size();
  return 0;
}

}  // namespace

std::string title_text(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (const std::size_t length = break_length(line.substr(i))) {
      kept += ' ';
      i += length - 1;
    } else if (const std::size_t control = control_length(line.substr(i))) {
      i += control - 1;
    } else {
      kept += line[i];
    }
  }
  return kept;
}

}  // namespace quorvelle
