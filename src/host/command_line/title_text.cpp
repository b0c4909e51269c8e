/*
 * Copies a line into a new string byte by byte, with tabs tested first because the control check
 * would otherwise drop them.
 */
#include "host/command_line/title_text.h"

#include "state/utf8.h"

namespace quorvelle {

std::string title_text(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') {
      kept += ' ';
    } else if (const std::size_t length = control_length(line.substr(i))) {
      // The loop's ++i takes the last byte: a two-byte control adds 1 here and 1 there.
      i += length - 1;
    } else {
      kept += line[i];
    }
  }
  return kept;
}

}  // namespace quorvelle
