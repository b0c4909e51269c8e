// One call from the page, as it crosses the bridge: {kind, name, args as
// JSON text}, answered once with {"ok": result} or {"error": text} as JSON
// text, which the page parses. The shell only carries these texts.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace quorvelle::bridge {

// What the page asked for: a host command, or an operation on its window.
enum class CallKind { kCommand, kWindowOperation };

struct PageCall {
  CallKind kind;
  std::string name;
  std::string args;
};

// The call from its three properties as the page sent them (each absent
// when it wasn't text); nothing when the call isn't one.
std::optional<PageCall> read_page_call(const std::optional<std::string>& kind,
                                       std::optional<std::string> name,
                                       std::optional<std::string> args);

// What a call that isn't one is answered with.
inline constexpr std::string_view kMalformedCall =
    "malformed page call: expected {kind: \"command\" or \"window\", name: text, args: JSON "
    "text}";

// How a call is named in the answers that refuse it: "command NAME" or
// "window.NAME".
std::string call_label(CallKind kind, std::string_view name);

// The envelope the page's promise settles with: {"ok": RESULT} for a result
// (JSON text as the command gave it), {"error": "TEXT"} for a failure.
std::string answer_envelope(const Result<std::string>& result);

// The text of the one function that hands the page each event, with
// `event` (its name) and `payload` (JSON text) as its arguments: one text
// for every event, compiled once.
const std::string& deliver_function();

// Answers a call exactly once: the first answer's envelope goes to `send`;
// later ones are dropped; and a call whose last handle goes unanswered is
// answered "the host dropped the call without an answer". Thread-safe.
class AnswerOnce {
 public:
  using Send = std::function<void(std::string envelope)>;
  static std::shared_ptr<AnswerOnce> create(Send send);
  ~AnswerOnce();
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;

  void answer(const Result<std::string>& result);

 private:
  explicit AnswerOnce(Send send) : send_(std::move(send)) {}
  Send send_;
  std::once_flag once_;
};

}  // namespace quorvelle::bridge
