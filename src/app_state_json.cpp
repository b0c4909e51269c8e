// Reading and writing the state document. Reading walks the parsed JSON with
// a path ("tasks[2].history") so that a refusal says exactly where it is.
#include <cstdint>
#include <limits>
#include <string>

#include "app_state.h"

namespace quorvelle {
namespace {

// Raised inside the reader only; app_state_from_json turns it into a Failure.
struct ShapeError {
  // The complete text, path included, such as "tasks[2].title: missing required key".
  std::string message;
};

// Both integer kinds read the same in a message, since the library's split between signed and
// unsigned means nothing to the reader. A whole value written 1500.0 or 1e3 is stored as a float
// and is described as such.
const char* type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number with a fraction or exponent";
    default: return "an unsupported value";
  }
}

// The root has an empty path, so its keys get no leading dot: "" and "score" give "score", while
// "tasks[2]" and "title" give "tasks[2].title".
std::string join(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

// Being noreturn, this lets as_int32 end on a refusal without a return statement after it.
[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
  throw ShapeError{(path.empty() ? std::string("document") : path) + ": " + reason};
}

[[noreturn]] void refuse_type(const std::string& path, const char* expected,
                              const Json& found) {
  refuse(path, std::string("expected ") + expected + ", found " + type_name(found));
}

// One JSON object being read; `path` names it in messages.
class ObjectReader {
 public:
  // Refusing anything but an object here means that the lookups below can rely on having one.
  ObjectReader(const Json& value, std::string path)
      : object_(value), path_(std::move(path)) {
    if (!value.is_object()) refuse_type(path_, "an object", value);
  }

  // Hands out a reference into the document, not a copy. A key present with null counts as found
  // here; the type check that follows then refuses it with "found null".
  const Json& required(const char* key) const {
    const auto member = object_.find(key);
    if (member == object_.end()) refuse(join(path_, key), "missing required key");
    return *member;
  }

  // Missing and null both mean absent.
  const Json* optional(const char* key) const {
    const auto member = object_.find(key);
    if (member == object_.end() || member->is_null()) return nullptr;
    return &*member;
  }

  std::string path(const char* key) const { return join(path_, key); }

  std::string text(const char* key) const { return as_text(required(key), path(key)); }
  std::int32_t int32(const char* key) const { return as_int32(required(key), path(key)); }
  bool boolean(const char* key) const { return as_boolean(required(key), path(key)); }

  // Only a missing or null value gives nullopt. A value of the wrong type is still refused, so a
  // damaged optional field is reported and not silently dropped.
  std::optional<std::string> optional_text(const char* key) const {
    const Json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    return as_text(*value, path(key));
  }
  std::optional<std::int32_t> optional_int32(const char* key) const {
    const Json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    return as_int32(*value, path(key));
  }
  std::optional<bool> optional_boolean(const char* key) const {
    const Json* value = optional(key);
    if (value == nullptr) return std::nullopt;
    return as_boolean(*value, path(key));
  }

  static std::string as_text(const Json& value, const std::string& path) {
    if (!value.is_string()) refuse_type(path, "text", value);
    return value.get<std::string>();
  }

  static bool as_boolean(const Json& value, const std::string& path) {
    if (!value.is_boolean()) refuse_type(path, "a boolean", value);
    return value.get<bool>();
  }

  // Range checks are done in 64 bits, before the narrowing cast: 3000000000 is above 2147483647
  // and is refused, where a bare cast would have changed its value.
  static std::int32_t as_int32(const Json& value, const std::string& path) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Must come before the is_number_integer test, which is true for unsigned values too. The
    // parser stores non-negative integers as unsigned, and one above the signed 64-bit maximum
    // would turn negative if read as int64.
    if (value.is_number_unsigned()) {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(kMax)) {
        refuse(path, "integer " + std::to_string(number) +
                         " is outside the signed 32-bit range");
      }
      return static_cast<std::int32_t>(number);
    }
    if (value.is_number_integer()) {
      const auto number = value.get<std::int64_t>();
      if (number < kMin || number > kMax) {
        refuse(path, "integer " + std::to_string(number) +
                         " is outside the signed 32-bit range");
      }
      return static_cast<std::int32_t>(number);
    }
    // Floats end up here, so 1500.0 is refused even though its value is whole.
    refuse_type(path, "a signed 32-bit integer", value);
  }

 private:
  // Borrowed, not owned: the JSON value must outlive this reader.
  const Json& object_;
  std::string path_;
};

TaskHistoryEntry read_history_entry(const Json& value, std::string path) {
  const ObjectReader entry(value, std::move(path));
  return TaskHistoryEntry{
      .type = entry.text("type"),
      .amountSeconds = entry.optional_int32("amountSeconds"),
      .at = entry.text("at"),
  };
}

Task read_task(const Json& value, std::string path) {
  const ObjectReader task(value, std::move(path));
  // Braced initialisers run in the order written, so with several bad fields the first one listed
  // is reported. Keys not named here are ignored, and as task_to_json doesn't know them either,
  // they are gone after the next write.
  Task result{
      .id = task.text("id"),
      .title = task.text("title"),
      .createdAt = task.text("createdAt"),
      .updatedAt = task.text("updatedAt"),
      .completedAt = task.optional_text("completedAt"),
      .timeAssignedSeconds = task.optional_int32("timeAssignedSeconds"),
      .remainingSeconds = task.optional_int32("remainingSeconds"),
      .status = task.text("status"),
      .isPaused = task.optional_boolean("isPaused"),
      .history = {},
  };
  // The key must be present even for a task without entries; an empty array is accepted.
  const Json& history = task.required("history");
  if (!history.is_array()) refuse_type(task.path("history"), "an array", history);
  result.history.reserve(history.size());
  for (std::size_t i = 0; i < history.size(); ++i) {
    // The index goes into the path, so a bad entry is reported as, for example,
    // "tasks[2].history[0].at".
    result.history.push_back(read_history_entry(
        history[i], task.path("history") + "[" + std::to_string(i) + "]"));
  }
  return result;
}

// Stops at the first refusal by exception, which discards the half-filled state: the caller gets a
// complete AppState or none.
AppState read_app_state(const Json& document) {
  const ObjectReader root(document, "");
  AppState state;
  state.score = root.int32("score");

  const Json& tasks = root.required("tasks");
  if (!tasks.is_array()) refuse_type("tasks", "an array", tasks);
  state.tasks.reserve(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    state.tasks.push_back(read_task(tasks[i], "tasks[" + std::to_string(i) + "]"));
  }

  const ObjectReader stats(root.required("stats"), "stats");
  state.stats = Stats{
      .totalCompleted = stats.int32("totalCompleted"),
      .todayCompleted = stats.int32("todayCompleted"),
      .lastCompletionDate = stats.text("lastCompletionDate"),
  };

  // Sections are read in a fixed order, each through a reader of its own, so messages carry
  // prefixes such as "meta.appVersion".
  const ObjectReader meta(root.required("meta"), "meta");
  state.meta = Meta{
      .lastSavedAt = meta.text("lastSavedAt"),
      .appVersion = meta.text("appVersion"),
  };

  const ObjectReader preferences(root.required("preferences"), "preferences");
  state.preferences.alwaysOnTop = preferences.boolean("alwaysOnTop");
  return state;
}

template <typename T>
void put_optional(Json& object, const char* key, const std::optional<T>& value) {
  // An absent value leaves its key out instead of writing null. The reader takes both as absent,
  // so nullopt survives a round trip.
  if (value) object[key] = *value;
}

// Key names must match those in read_task and read_history_entry, or a saved document would be
// refused or lose fields on the next load.
Json task_to_json(const Task& task) {
  Json history = Json::array();
  for (const TaskHistoryEntry& entry : task.history) {
    Json item = Json::object();
    item["type"] = entry.type;
    put_optional(item, "amountSeconds", entry.amountSeconds);
    item["at"] = entry.at;
    history.push_back(std::move(item));
  }

  Json object = Json::object();
  object["id"] = task.id;
  object["title"] = task.title;
  object["createdAt"] = task.createdAt;
  object["updatedAt"] = task.updatedAt;
  put_optional(object, "completedAt", task.completedAt);
  put_optional(object, "timeAssignedSeconds", task.timeAssignedSeconds);
  put_optional(object, "remainingSeconds", task.remainingSeconds);
  object["status"] = task.status;
  put_optional(object, "isPaused", task.isPaused);
  // Written even when empty, because read_task requires the key.
  object["history"] = std::move(history);
  return object;
}

}  // namespace

// Catches ShapeError alone; other exceptions, such as running out of memory, pass on to the
// caller.
Result<AppState> app_state_from_json(const Json& document) {
  try {
    return read_app_state(document);
  } catch (const ShapeError& error) {
    return Failure{error.message, ""};
  }
}

// Two stages can fail: text that doesn't parse returns the parser's failure unchanged, and JSON of
// the wrong shape returns a message that starts with a path.
Result<AppState> parse_app_state(std::string_view text) {
  Result<Json> document = parse_strict_json(text);
  if (!document) return document.failure();
  return app_state_from_json(document.value());
}

Json app_state_to_json(const AppState& state) {
  Json tasks = Json::array();
  for (const Task& task : state.tasks) tasks.push_back(task_to_json(task));

  Json document = Json::object();
  document["score"] = state.score;
  document["tasks"] = std::move(tasks);
  // A braced list whose elements are all pairs starting with text becomes a JSON object, not an
  // array.
  document["stats"] = Json{
      {"totalCompleted", state.stats.totalCompleted},
      {"todayCompleted", state.stats.todayCompleted},
      {"lastCompletionDate", state.stats.lastCompletionDate},
  };
  document["meta"] = Json{
      {"lastSavedAt", state.meta.lastSavedAt},
      {"appVersion", state.meta.appVersion},
  };
  document["preferences"] = Json{{"alwaysOnTop", state.preferences.alwaysOnTop}};
  return document;
}

Result<std::string> serialize_app_state(const AppState& state) {
  try {
    // Indents by two spaces and keeps non-ASCII characters as UTF-8 instead of escaping them. The
    // strict handler throws on invalid UTF-8, so such text gives a Failure and isn't quietly
    // altered.
    return app_state_to_json(state).dump(2, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception& error) {
    return Failure{error.what(), ""};
  }
}

}  // namespace quorvelle
