#include "host/title_text.h"

namespace quorvelle {

std::string title_text(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '\t') {
      kept += ' ';
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;
    // C1 controls, U+0080 to U+009F, are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    kept += line[i];
  }
  return kept;
}

}  // namespace quorvelle
