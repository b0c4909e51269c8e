// The lines `quorvelle status` prints, from the running copy's status (the
// page's panel status: {line, status: {...}, clock, budgetSeconds}), or
// from nothing when no copy runs (which only a follower prints).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/command_line/command_line.h"
#include "i18n/translations.h"
#include "result.h"
#include "state/strict_json.h"

namespace quorvelle {

inline constexpr const char* kNotRunningText = N_("Quorvelle is not running");
inline constexpr const char* kUnreachableText =
    N_("Quorvelle is running but can't be reached over the session bus");

struct StatusOutput {
  StatusFormat format = StatusFormat::kText;
  // Waybar's text, in characters; none cuts nothing.
  std::optional<std::size_t> maxWidth;
};

// The status as the running copy sent it, checked to have what the lines need.
Result<Json> read_status(const std::string& text);

// One line, without its line break, safe to print on a terminal: the
// status line; its fields as JSON with "running"; or waybar's {text,
// tooltip, class, percentage}, its texts escaped for Pango markup.
std::string status_output_line(const std::optional<Json>& status, const StatusOutput& output);

}  // namespace quorvelle
