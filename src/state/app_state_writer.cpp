// The state document's pretty text, written straight from the records (no
// intermediate document tree): two-space indentation, `"key": value`, commas
// at line ends, `[]` when empty, plain UTF-8 with only the escapes JSON
// requires, no final line break. The same text as the JSON library's own
// two-space dump of that document.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/utf8.h"

namespace quorvelle {
namespace {

class PrettyWriter {
 public:
  explicit PrettyWriter(std::string& out) : out_(out) {}

  void open(char bracket) {
    out_ += bracket;
    ++depth_;
    first_ = true;
  }

  void close(char bracket) {
    --depth_;
    if (!first_) newline();
    out_ += bracket;
    first_ = false;
  }

  // The empty array, which stays on its key's line.
  void empty_array(std::string_view key) {
    member(key);
    out_ += "[]";
  }

  void member(std::string_view key) {
    element();
    text_value(key);
    out_ += ": ";
  }

  void element() {
    if (!first_) out_ += ',';
    first_ = false;
    newline();
  }

  void text(std::string_view key, std::string_view value) {
    member(key);
    text_value(value);
  }

  void integer(std::string_view key, std::int32_t value) {
    member(key);
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
  }

  void boolean(std::string_view key, bool value) {
    member(key);
    out_ += value ? "true" : "false";
  }

  template <typename T>
  void optional(std::string_view key, const std::optional<T>& value) {
    if (!value) return;
    if constexpr (std::is_same_v<T, std::string>) text(key, *value);
    if constexpr (std::is_same_v<T, std::int32_t>) integer(key, *value);
    if constexpr (std::is_same_v<T, bool>) boolean(key, *value);
  }

 private:
  void newline() {
    out_ += '\n';
    out_.append(2 * depth_, ' ');
  }

  // Escapes the quotation mark, the backslash and control characters only.
  void text_value(std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (const char c : value) {
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            out_ += "\\u00";
            out_ += kHex[(c >> 4) & 0xF];
            out_ += kHex[c & 0xF];
          } else {
            out_ += c;
          }
      }
    }
    out_ += '"';
  }

  std::string& out_;
  std::size_t depth_ = 0;
  bool first_ = true;
};

void write_task(PrettyWriter& w, const Task& task) {
  w.element();
  w.open('{');
  w.text("id", task.id);
  w.text("title", task.title);
  w.text("createdAt", task.createdAt);
  w.text("updatedAt", task.updatedAt);
  w.optional("completedAt", task.completedAt);
  w.optional("timeAssignedSeconds", task.timeAssignedSeconds);
  w.optional("remainingSeconds", task.remainingSeconds);
  w.text("status", task.status);
  w.optional("isPaused", task.isPaused);
  if (task.history.empty()) {
    w.empty_array("history");
  } else {
    w.member("history");
    w.open('[');
    for (const TaskHistoryEntry& entry : task.history) {
      w.element();
      w.open('{');
      w.text("type", entry.type);
      w.optional("amountSeconds", entry.amountSeconds);
      w.text("at", entry.at);
      w.close('}');
    }
    w.close(']');
  }
  w.close('}');
}

bool all_text_is_utf8(const AppState& state) {
  auto valid = [](std::string_view text) { return is_valid_utf8(text); };
  for (const Task& task : state.tasks) {
    if (!valid(task.id) || !valid(task.title) || !valid(task.createdAt) || !valid(task.updatedAt) ||
        !valid(task.completedAt.value_or("")) || !valid(task.status)) {
      return false;
    }
    for (const TaskHistoryEntry& entry : task.history) {
      if (!valid(entry.type) || !valid(entry.at)) return false;
    }
  }
  return valid(state.stats.lastCompletionDate) && valid(state.meta.lastSavedAt) &&
         valid(state.meta.appVersion);
}

}  // namespace

Result<std::string> serialize_app_state(const AppState& state) {
  if (!all_text_is_utf8(state)) return Failure{"a text is not valid UTF-8", ""};
  std::string out;
  out.reserve(256 + state.tasks.size() * 512);
  PrettyWriter w(out);
  w.open('{');
  w.integer("score", state.score);
  if (state.tasks.empty()) {
    w.empty_array("tasks");
  } else {
    w.member("tasks");
    w.open('[');
    for (const Task& task : state.tasks) write_task(w, task);
    w.close(']');
  }
  w.member("stats");
  w.open('{');
  w.integer("totalCompleted", state.stats.totalCompleted);
  w.integer("todayCompleted", state.stats.todayCompleted);
  w.text("lastCompletionDate", state.stats.lastCompletionDate);
  w.close('}');
  w.member("meta");
  w.open('{');
  w.text("lastSavedAt", state.meta.lastSavedAt);
  w.text("appVersion", state.meta.appVersion);
  w.close('}');
  w.member("preferences");
  w.open('{');
  w.boolean("alwaysOnTop", state.preferences.alwaysOnTop);
  w.close('}');
  w.close('}');
  return out;
}

}  // namespace quorvelle
