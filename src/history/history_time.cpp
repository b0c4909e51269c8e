/*
 * Turns a UTC time text into the log's one fixed form, or into nothing. The shape of the first 19
 * characters is checked before their ranges, because the helpers take digits and positions for
 * granted. The fraction and the offset are then read from what is left.
 */
#include "history/history_time.h"

#include <array>

namespace quorvelle {
namespace {

// Expects digits only; the longest text passed here has four, so the int can't overflow.
int number(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The date and the time of day are real ones (a leap second's 60 allowed,
// as RFC 3339 allows it).
bool in_range(std::string_view date_time) {
  static constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = number(date_time.substr(0, 4));
  const int month = number(date_time.substr(5, 2));
  const int day = number(date_time.substr(8, 2));
  // The month is checked before it indexes kDays. The table gives February 29 days, so 2025-02-29
  // passes here and is refused by the leap-year check below.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  if (month == 2 && day == 29 && !leap(year)) return false;
  return number(date_time.substr(11, 2)) <= 23 && number(date_time.substr(14, 2)) <= 59 &&
         number(date_time.substr(17, 2)) <= 60;
}

}  // namespace

std::optional<std::string> history_time(std::string_view text) {
  // "dddd-dd-ddTdd:dd:dd", then the fraction, then the offset.
  if (text.size() < 20) return std::nullopt;
  const std::string_view date_time = text.substr(0, 19);
  static constexpr std::string_view kShape = "dddd-dd-dd?dd:dd:dd";
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = date_time[i];
    const bool fits = kShape[i] == 'd'   ? c >= '0' && c <= '9'
                      : kShape[i] == '?' ? c == 'T' || c == 't' || c == ' '
                                         : c == kShape[i];
    if (!fits) return std::nullopt;
  }
  if (!in_range(date_time)) return std::nullopt;
  std::string_view rest = text.substr(19);
  std::string millis = "000";
  if (rest.front() == '.') {
    std::size_t end = 1;
    while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
    if (end == 1) return std::nullopt;  // a point with no digits after it
    const std::string_view fraction = rest.substr(1, end - 1);
    // Fills the zeros from the left and cuts, never rounds: ".5" gives "500", ".1239" gives "123".
    for (std::size_t i = 0; i < 3 && i < fraction.size(); ++i) millis[i] = fraction[i];
    rest.remove_prefix(end);
  }
  if (rest != "Z" && rest != "z" && rest != "+00:00" && rest != "-00:00") return std::nullopt;
  std::string kept(date_time);
  kept[10] = 'T';
  return kept + "." + millis + "Z";
}

}  // namespace quorvelle
