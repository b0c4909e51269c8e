// The JSON arguments of one page call, checked where they come in. Every
// reader gives the value or a refusal: a Failure whose text names the
// argument (and the call, when given one) and whose cause says what is
// wrong with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "state/strict_json.h"

namespace quorvelle {

// The refusal of `key` in the arguments of `call`.
Failure argument_refusal(std::string_view call, std::string_view key, std::string reason);

class CallArguments {
 public:
  // `call` names the call in refusals ("command `save_state`"), or is
  // empty where the caller names it itself. Refused unless `json` is one
  // JSON object.
  static Result<CallArguments> read(std::string call, std::string_view json);

  const Json& object() const { return object_; }

  // A key that must be there, of any type.
  Result<const Json*> required(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<double> finite_number(std::string_view key) const;
  // A finite number from `low` to `high`.
  Result<double> number_within(std::string_view key, double low, double high) const;
  Result<int> integer(std::string_view key) const;
  // A string, or nullopt when the key is missing.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;

  // A list of strings that must be there.
  Result<std::vector<std::string>> strings(std::string_view key) const;

  // A refusal of `key` for a reason found elsewhere (a reader of its own).
  Failure refuse(std::string_view key, std::string reason) const;

 private:
  CallArguments(std::string call, Json object)
      : call_(std::move(call)), object_(std::move(object)) {}

  std::string call_;
  Json object_;
};

}  // namespace quorvelle
