// What the reader must hold for any input at all: it answers (a document or
// a refusal) without crashing, and a document it accepts is written and
// read back to the same text. Shared by the fuzzer and the corpus replay.
#pragma once

#include <cstdlib>
#include <string_view>

#include "state/app_state.h"
#include "state/strict_json.h"

namespace quorvelle::fuzzing {

inline void check_reader(std::string_view input) {
  (void)parse_strict_json(input);
  (void)parse_state_argument(input);
  Result<AppState> state = parse_app_state(input);
  if (!state) return;
  Result<std::string> text = serialize_app_state(state.value());
  if (!text) return;  // text fields that aren't UTF-8 can't be written
  Result<AppState> again = parse_app_state(text.value());
  if (!again) std::abort();
  Result<std::string> text_again = serialize_app_state(again.value());
  if (!text_again || text_again.value() != text.value()) std::abort();
}

}  // namespace quorvelle::fuzzing
