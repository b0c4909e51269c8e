#include "state/strict_json.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "contract.h"

namespace quorvelle {
namespace {

using ParseEvent = Json::parse_event_t;

// Thrown from the reader's callback to stop at the first level past
// kMaxJsonDepth, before a deeper value is built.
struct TooDeep {};

// The reader merges a repeated key into one member, so an object that saw
// more key events than it ended up with members had a duplicate. Counting
// keeps the common path cheap; naming the key takes a second, slower pass.
class DuplicateCounter {
 public:
  bool operator()(int depth, ParseEvent event, Json& parsed) {
    switch (event) {
      case ParseEvent::object_start:
        if (static_cast<std::size_t>(depth) >= kMaxJsonDepth) throw TooDeep{};
        key_counts_.push_back(0);
        break;
      case ParseEvent::array_start:
        if (static_cast<std::size_t>(depth) >= kMaxJsonDepth) throw TooDeep{};
        break;
      case ParseEvent::key:
        ++key_counts_.back();
        break;
      case ParseEvent::object_end:
        if (key_counts_.back() != parsed.size()) found_ = true;
        key_counts_.pop_back();
        break;
      default:
        break;
    }
    return true;
  }
  bool found() const { return found_; }

 private:
  std::vector<std::size_t> key_counts_;
  bool found_ = false;
};

class DuplicateNamer {
 public:
  bool operator()(int, ParseEvent event, Json& parsed) {
    switch (event) {
      case ParseEvent::object_start:
        keys_.emplace_back();
        break;
      case ParseEvent::key:
        if (!keys_.back().insert(parsed.get<std::string>()).second && name_.empty()) {
          name_ = parsed.get<std::string>();
        }
        break;
      case ParseEvent::object_end:
        keys_.pop_back();
        break;
      default:
        break;
    }
    return true;
  }
  const std::string& name() const { return name_; }

 private:
  std::vector<std::unordered_set<std::string>> keys_;
  std::string name_;
};

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
std::string reader_message(const Json::exception& error) {
  std::string message = error.what();
  if (!message.empty() && message.front() == '[') {
    const auto end = message.find("] ");
    if (end != std::string::npos) message.erase(0, end + 2);
  }
  return message;
}

}  // namespace

Result<Json> parse_strict_json(std::string_view text) {
  if (text.size() > kMaxStateFileBytes) {
    return Failure{"larger than " + std::to_string(kMaxStateFileBytes >> 20) + " MiB", ""};
  }
  // The lexer would take a NUL byte for the end of the text.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return Failure{"a NUL byte at offset " + std::to_string(nul), ""};
  }
  try {
    DuplicateCounter counter;
    Json document = Json::parse(text, std::ref(counter));
    if (!counter.found()) return document;
    DuplicateNamer namer;
    [[maybe_unused]] const Json second_pass = Json::parse(text, std::ref(namer));
    return Failure{"duplicate key `" + namer.name() + "`", ""};
  } catch (const TooDeep&) {
    return Failure{"nested deeper than " + std::to_string(kMaxJsonDepth) + " levels", ""};
  } catch (const Json::exception& error) {
    return Failure{reader_message(error), ""};
  }
}

}  // namespace quorvelle
