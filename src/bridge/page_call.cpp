/*
 * Turns the page's raw properties into a typed call, and the call's result back into JSON text. An
 * answer goes through AnswerOnce, which wraps it with answer_envelope and passes it to the send
 * function it was created with. Events take a separate path, through the script text from
 * deliver_function.
 */
#include "bridge/page_call.h"

#include "contract.h"
#include "state/strict_json.h"

namespace quorvelle::bridge {

std::optional<PageCall> read_page_call(const std::optional<std::string>& kind,
                                       std::optional<std::string> name,
                                       std::optional<std::string> args) {
  if (!kind || !name || !args) return std::nullopt;
  if (*kind == "command") return PageCall{CallKind::kCommand, std::move(*name), std::move(*args)};
  if (*kind == "window") {
    return PageCall{CallKind::kWindowOperation, std::move(*name), std::move(*args)};
  }
  return std::nullopt;
}

std::string call_label(CallKind kind, std::string_view name) {
  return kind == CallKind::kCommand ? "command " + std::string(name)
                                    : "window." + std::string(name);
}

std::string answer_envelope(const Result<std::string>& result) {
  // Inserted without quoting or checking, so the result must already be valid JSON text.
  if (result) return "{\"ok\":" + result.value() + "}";
  // Invalid UTF-8 is replaced instead of throwing, so a failure text can still be delivered.
  return "{\"error\":" +
         Json(result.failure().text).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
}

const std::string& deliver_function() {
  // The && makes an event do nothing while the page hasn't defined the function.
  static const std::string text = "window." + std::string(kDeliverFunction) + " && window." +
                                  std::string(kDeliverFunction) + "(event, JSON.parse(payload));";
  return text;
}

std::shared_ptr<AnswerOnce> AnswerOnce::create(Send send) {
  // make_shared can't reach the private constructor.
  return std::shared_ptr<AnswerOnce>(new AnswerOnce(std::move(send)));
}

AnswerOnce::~AnswerOnce() { answer(Failure{"the host dropped the call without an answer", ""}); }

void AnswerOnce::answer(const Result<std::string>& result) {
  std::call_once(once_, [&] { send_(answer_envelope(result)); });
}

}  // namespace quorvelle::bridge
