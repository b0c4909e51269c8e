// The history as CSV, for spreadsheets:
//   date,time,title,budget minutes,used minutes,outcome,score change
// with the date and time in the user's local time zone.
#pragma once

#include <string>
#include <vector>

#include "history/history_event.h"

namespace quorvelle {

std::string history_csv(const std::vector<HistoryEvent>& events);

// One field: quoted when it holds a comma, a quote or a line break; a text
// that a spreadsheet would take for a formula (beginning with =, +, -, @,
// a tab or a carriage return) gets a leading apostrophe. Plain numbers,
// negative ones too, stay numbers.
std::string csv_field(std::string_view text);

}  // namespace quorvelle
