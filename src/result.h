// Errors as values: every fallible host step returns a Result (or a Status
// when there is no value). A Failure carries the one-line text that callers
// show and, where it wraps a lower-level error, that error's description.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quorvelle {

// What a caller may act on, beside the text it shows: most failures are
// only shown, and say kShown.
enum class FailureCode {
  kShown,
  // The running copy had the call but ended before it answered: the change
  // may have been applied.
  kCopyEndedMidCall,
};

struct Failure {
  // The outermost description: what a caller shows or prefixes.
  std::string text;
  // The wrapped error's own description, empty when nothing is wrapped.
  std::string cause;
  FailureCode code = FailureCode::kShown;
};

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}            // NOLINT: implicit by design
  Result(Failure failure) : value_(std::move(failure)) {}  // NOLINT

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(value_); }
  const T& value() const& { return std::get<T>(value_); }
  T&& value() && { return std::get<T>(std::move(value_)); }
  const Failure& failure() const { return std::get<Failure>(value_); }

 private:
  std::variant<T, Failure> value_;
};

struct Ok {};
using Status = Result<Ok>;

inline Status success() { return Ok{}; }

// `failure` as a caller shows it, under `prefix`, with its cause folded in:
// "Failed to save state: " + {"Failed to write temp state file", "No space
// left on device"} gives "Failed to save state: Failed to write temp state
// file: No space left on device".
inline Failure prefixed(std::string_view prefix, const Failure& failure) {
  std::string text = std::string(prefix) + failure.text;
  if (!failure.cause.empty()) text += ": " + failure.cause;
  return Failure{std::move(text), "", failure.code};
}

}  // namespace quorvelle
