/*
 * Parses the JSON text of one page call once, then reads single keys out of the kept object, each
 * as a value or a refusal. The readers of keys that must be there start from `required`, so a
 * missing key is told apart from one of the wrong type. Refusals of a key are worded in
 * `argument_refusal`, which callers without a parsed object can use too.
 */
#include "host/page_calls/call_arguments.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvelle {

Result<CallArguments> CallArguments::read(std::string call, std::string_view json) {
  Result<Json> parsed = parse_strict_json(json);
  // Put together while `call` still holds its text, since the last line moves it away. An empty
  // `call` leaves just "invalid arguments".
  const std::string refused = "invalid arguments" + (call.empty() ? "" : " for " + call);
  if (!parsed) return Failure{refused, "not valid JSON: " + parsed.failure().text};
  if (!parsed.value().is_object()) return Failure{refused, "not a JSON object"};
  return CallArguments(std::move(call), std::move(parsed.value()));
}

Failure argument_refusal(std::string_view call, std::string_view key, std::string reason) {
  return Failure{"invalid argument `" + std::string(key) + "`" +
                     (call.empty() ? "" : " for " + std::string(call)),
                 std::move(reason)};
}

Failure CallArguments::refuse(std::string_view key, std::string reason) const {
  return argument_refusal(call_, key, std::move(reason));
}

// The pointer leads into `object_`, so it must not outlive this object. A key whose value is null
// counts as present, which lets a caller give null a meaning of its own.
Result<const Json*> CallArguments::required(std::string_view key) const {
  const auto found = object_.find(key);
  if (found == object_.end()) return refuse(key, "missing required key");
  return &*found;
}

Result<bool> CallArguments::boolean(std::string_view key) const {
  Result<const Json*> value = required(key);
  if (!value) return value.failure();
  if (!value.value()->is_boolean()) return refuse(key, "expected a boolean");
  return value.value()->get<bool>();
}

Result<double> CallArguments::finite_number(std::string_view key) const {
  Result<const Json*> value = required(key);
  if (!value) return value.failure();
  // The type test comes first because `get<double>` throws on a string or an object.
  if (!value.value()->is_number() || !std::isfinite(value.value()->get<double>())) {
    return refuse(key, "expected a finite number");
  }
  return value.value()->get<double>();
}

Result<double> CallArguments::number_within(std::string_view key, double low, double high) const {
  Result<double> value = finite_number(key);
  if (!value) return value;
  if (value.value() < low || value.value() > high) {
    // Bounds lose any fraction in the message only; the comparison uses them as given, both ends
    // allowed.
    auto whole = [](double n) { return std::to_string(static_cast<long long>(n)); };
    return refuse(key, "must be from " + whole(low) + " to " + whole(high));
  }
  return value;
}

Result<int> CallArguments::integer(std::string_view key) const {
  Result<const Json*> value = required(key);
  if (!value) return value.failure();
  const Json& number = *value.value();
  // A number written 5.0 is stored as floating point and refused. Unsigned values are compared as
  // 64-bit unsigned: read as signed, 18446744073709551615 would become -1 and pass.
  if (!number.is_number_integer() ||
      (number.is_number_unsigned() &&
       number.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) ||
      (!number.is_number_unsigned() &&
       (number.get<std::int64_t>() < std::numeric_limits<int>::min() ||
        number.get<std::int64_t>() > std::numeric_limits<int>::max()))) {
    return refuse(key, "expected a whole number");
  }
  return number.get<int>();
}

Result<std::optional<std::string>> CallArguments::optional_string(std::string_view key) const {
  const auto found = object_.find(key);
  // Only a missing key gives nullopt; a null value is refused below as not a string.
  if (found == object_.end()) return std::optional<std::string>();
  if (!found->is_string()) return refuse(key, "expected a string");
  return std::optional<std::string>(found->get<std::string>());
}

Result<std::vector<std::string>> CallArguments::strings(std::string_view key) const {
  Result<const Json*> found = required(key);
  if (!found) return found.failure();
  if (!found.value()->is_array()) return refuse(key, "expected a list of strings");
  std::vector<std::string> strings;
  // One item of another type refuses the whole list, while an empty list is accepted.
  for (const Json& item : *found.value()) {
    if (!item.is_string()) return refuse(key, "expected a list of strings");
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

}  // namespace quorvelle
