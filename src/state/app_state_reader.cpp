// Strict reading of the state document straight into records, driven by the
// JSON reader's event interface: no intermediate document tree, so a large
// queue costs little more than the lexing. Each open object or array is a
// frame; a frame for a record knows its fields (app_state_fields.h), which
// it has seen (to refuse repeats) and which it still lacks when it closes.
#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "state/app_state.h"
#include "state/app_state_fields.h"
#include "state/strict_json.h"

namespace quorvelle {
namespace {

using namespace state_fields;

const char* expected_name(Type type) {
  switch (type) {
    case Type::Int32:
      return "a signed 32-bit integer";
    case Type::Text:
      return "text";
    case Type::Boolean:
      return "a boolean";
    case Type::Object:
      return "an object";
    case Type::Array:
      return "an array";
  }
  return "";
}

constexpr int kNoField = -1;
constexpr int kUnknownField = -2;

struct Frame {
  Kind kind;
  void* target;                  // the record or vector this frame fills
  std::string name = {};         // path segment: a key, or "[i]" for elements
  bool is_object = true;         // Skip frames may be arrays
  std::bitset<16> seen = {};     // listed fields seen so far
  int pending = kNoField;        // the field whose value comes next
  std::string pending_key = {};  // the key of an unknown field, for paths
  std::unique_ptr<std::unordered_set<std::string>> other_keys = {};  // unlisted keys seen
  std::size_t elements = 0;
};

class StateReader final : public nlohmann::json_sax<Json> {
 public:
  StateReader(Kind root, void* target) : root_(root), target_(target) {}

  // The refusal, when parsing stopped.
  std::string message() const { return message_; }

  bool null() override {
    return scalar("null",
                  [](const Field& f, void*) { return f.required ? kWrongType : kAssigned; });
  }

  bool boolean(bool value) override {
    return scalar("a boolean", [value](const Field& f, void* target) {
      if (f.type != Type::Boolean) return kWrongType;
      f.set_boolean(target, value);
      return kAssigned;
    });
  }

  bool number_integer(number_integer_t value) override {
    return integer(value >= std::numeric_limits<std::int32_t>::min() &&
                       value <= std::numeric_limits<std::int32_t>::max(),
                   static_cast<std::int32_t>(value), [value] { return std::to_string(value); });
  }

  bool number_unsigned(number_unsigned_t value) override {
    return integer(
        value <= static_cast<number_unsigned_t>(std::numeric_limits<std::int32_t>::max()),
        static_cast<std::int32_t>(value), [value] { return std::to_string(value); });
  }

  bool number_float(number_float_t, const string_t&) override {
    return scalar("a number with a fraction or exponent",
                  [](const Field&, void*) { return kWrongType; });
  }

  bool string(string_t& value) override {
    return scalar("text", [&value](const Field& f, void* target) {
      if (f.type != Type::Text) return kWrongType;
      f.set_text(target, std::move(value));
      return kAssigned;
    });
  }

  bool binary(binary_t&) override { return refuse_here("unexpected binary value"); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }

  bool key(string_t& key) override {
    Frame& frame = stack_.back();
    const auto fields = fields_of(frame.kind);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != key) continue;
      if (frame.seen.test(i)) return refuse_here("duplicate key `" + key + "`");
      frame.seen.set(i);
      frame.pending = static_cast<int>(i);
      return true;
    }
    if (!frame.other_keys) frame.other_keys = std::make_unique<std::unordered_set<std::string>>();
    if (!frame.other_keys->insert(key).second) {
      return refuse_here("duplicate key `" + key + "`");
    }
    frame.pending = kUnknownField;
    frame.pending_key = key;
    return true;
  }

  bool end_object() override {
    const Frame& frame = stack_.back();
    const auto fields = fields_of(frame.kind);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !frame.seen.test(i)) {
        return refuse(path_with(std::string(fields[i].key)), "missing required key");
      }
    }
    return close();
  }

  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    message_ = error.what();
    if (message_.starts_with('[')) message_.erase(0, message_.find("] ") + 2);
    return false;
  }

 private:
  enum Outcome { kAssigned, kWrongType, kOutOfRange };

  // A value for the pending field of an object, or an element of an array.
  static std::string not_a_number() { return {}; }

  // `number` gives the text of an integer value, for the range refusal.
  template <typename Assign, typename NumberText = std::string (*)()>
  bool scalar(const char* found, Assign assign, NumberText number = not_a_number) {
    if (stack_.empty()) return refuse("", std::string("expected an object, found ") + found);
    Frame& frame = stack_.back();
    if (frame.kind == Kind::Skip) return true;
    if (!frame.is_object) {
      return refuse(path_with("[" + std::to_string(frame.elements++) + "]"),
                    std::string("expected an object, found ") + found);
    }
    const int pending = std::exchange(frame.pending, kNoField);
    if (pending == kUnknownField) return true;
    const Field& field = fields_of(frame.kind)[pending];
    switch (assign(field, frame.target)) {
      case kAssigned:
        return true;
      case kOutOfRange:
        return refuse(path_with(std::string(field.key)),
                      "integer " + number() + " is outside the signed 32-bit range");
      case kWrongType:
        break;
    }
    return refuse(path_with(std::string(field.key)),
                  std::string("expected ") + expected_name(field.type) + ", found " + found);
  }

  template <typename NumberText>
  bool integer(bool fits, std::int32_t value, NumberText text) {
    return scalar(
        "an integer",
        [&](const Field& f, void* target) {
          if (f.type != Type::Int32) return kWrongType;
          if (!fits) return kOutOfRange;
          f.set_int32(target, value);
          return kAssigned;
        },
        text);
  }

  bool open(bool is_object) {
    const char* found = is_object ? "an object" : "an array";
    if (stack_.empty()) {
      if (!is_object) return refuse("", std::string("expected an object, found ") + found);
      stack_.push_back(Frame{.kind = root_, .target = target_});
      return true;
    }
    // Each level costs a frame here and in the lexer: a few hundred are
    // far more than any document needs, millions would take gigabytes.
    if (stack_.size() >= kMaxJsonDepth) {
      return refuse_here("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    Frame& parent = stack_.back();
    if (parent.kind == Kind::Skip) {
      return push_skip(is_object, parent.is_object ? parent.pending_key
                                                   : "[" + std::to_string(parent.elements++) + "]");
    }
    if (!parent.is_object) {  // an element of the task list or a history
      const std::string name = "[" + std::to_string(parent.elements++) + "]";
      if (!is_object)
        return refuse(path_with(name), std::string("expected an object, found ") + found);
      const List list = list_for(parent.kind);
      stack_.push_back(
          Frame{.kind = list.element, .target = list.append(parent.target), .name = name});
      return true;
    }
    const int pending = std::exchange(parent.pending, kNoField);
    if (pending == kUnknownField) return push_skip(is_object, parent.pending_key);
    const Field& field = fields_of(parent.kind)[pending];
    const Type type = is_object ? Type::Object : Type::Array;
    if (field.type != type) {
      return refuse(path_with(std::string(field.key)),
                    std::string("expected ") + expected_name(field.type) + ", found " + found);
    }
    stack_.push_back(Frame{.kind = field.child,
                           .target = field.child_of(parent.target),
                           .name = std::string(field.key),
                           .is_object = is_object});
    return true;
  }

  bool push_skip(bool is_object, std::string name) {
    stack_.push_back(Frame{
        .kind = Kind::Skip, .target = nullptr, .name = std::move(name), .is_object = is_object});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  // "tasks[2].history" for the current frame, then `last` appended.
  std::string path_with(const std::string& last) const {
    std::string path;
    for (const Frame& frame : stack_) append_segment(path, frame.name);
    append_segment(path, last);
    return path;
  }

  static void append_segment(std::string& path, const std::string& segment) {
    if (segment.empty()) return;
    if (!path.empty() && segment.front() != '[') path += '.';
    path += segment;
  }

  bool refuse_here(const std::string& reason) {
    std::string path = path_with("");
    return refuse(path, reason);
  }

  bool refuse(const std::string& path, const std::string& reason) {
    message_ = (path.empty() ? std::string("document") : path) + ": " + reason;
    return false;
  }

  Kind root_;
  void* target_;
  std::vector<Frame> stack_;
  std::string message_;
};

Result<AppState> read_state(std::string_view text, Kind root) {
  // The lexer takes a NUL byte for the end of the text: whatever follows
  // it would go unread. JSON allows none outside escapes.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return Failure{"document: a NUL byte at offset " + std::to_string(nul), ""};
  }
  AppState state;
  StateReader reader(root, &state);
  if (!Json::sax_parse(text, &reader)) return Failure{reader.message(), ""};
  return state;
}

}  // namespace

Result<AppState> parse_app_state(std::string_view text) { return read_state(text, Kind::State); }

Result<AppState> parse_state_argument(std::string_view arguments) {
  return read_state(arguments, Kind::Wrapper);
}

}  // namespace quorvelle
