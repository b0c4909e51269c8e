// The state document's shape, written once: for each record, its keys in
// the order the host writes them, their JSON types, whether each is
// required, and where in the record each value lives. The strict reader
// (app_state_reader.cpp) and the writer (app_state_writer.cpp) both walk
// these tables, so a new field is one line here and one member in
// app_state.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.h"

namespace quorvelle::state_fields {

// Records, the two lists, the wrapper of a `state` argument, and unknown
// values that are only checked for repeated keys.
enum class Kind { Wrapper, State, Task, Entry, Stats, Meta, Preferences, Tasks, History, Skip };
enum class Type { Int32, Text, Boolean, Object, Array };

// Where the writer puts a field's value (defined by the writer).
class FieldWriter;

using SetText = void (*)(void* record, std::string&& value);
using SetInt32 = void (*)(void* record, std::int32_t value);
using SetBoolean = void (*)(void* record, bool value);
// Writes the field's value under its key; an absent optional value not at all.
using WriteValue = void (*)(FieldWriter& writer, std::string_view key, const void* record);
// The record or list that an object or array field holds.
using Child = void* (*)(void* record);

struct Field {
  std::string_view key;
  Type type;
  bool required;
  Kind child = Kind::Skip;  // for objects and arrays
  SetText set_text = nullptr;
  SetInt32 set_int32 = nullptr;
  SetBoolean set_boolean = nullptr;
  WriteValue write = nullptr;
  Child child_of = nullptr;
};

// The writer's primitives, one per member type (see app_state_writer.cpp).
void write_value(FieldWriter& writer, std::string_view key, const std::string& value);
void write_value(FieldWriter& writer, std::string_view key, std::int32_t value);
void write_value(FieldWriter& writer, std::string_view key, bool value);
template <typename T>
void write_value(FieldWriter& writer, std::string_view key, const std::optional<T>& value) {
  if (value) write_value(writer, key, *value);
}

template <typename R, auto M>
constexpr WriteValue writer_of() {
  return [](FieldWriter& w, std::string_view key, const void* r) {
    write_value(w, key, static_cast<const R*>(r)->*M);
  };
}

// A field of record R kept in its member M.
template <typename R, auto M>
constexpr Field text_field(std::string_view key, bool required) {
  return Field{.key = key,
               .type = Type::Text,
               .required = required,
               .set_text = [](void* r, std::string&& v) { static_cast<R*>(r)->*M = std::move(v); },
               .write = writer_of<R, M>()};
}
template <typename R, auto M>
constexpr Field int32_field(std::string_view key, bool required) {
  return Field{.key = key,
               .type = Type::Int32,
               .required = required,
               .set_int32 = [](void* r, std::int32_t v) { static_cast<R*>(r)->*M = v; },
               .write = writer_of<R, M>()};
}
template <typename R, auto M>
constexpr Field boolean_field(std::string_view key, bool required) {
  return Field{.key = key,
               .type = Type::Boolean,
               .required = required,
               .set_boolean = [](void* r, bool v) { static_cast<R*>(r)->*M = v; },
               .write = writer_of<R, M>()};
}
template <typename R, auto M>
constexpr Field nested_field(std::string_view key, Type type, Kind child) {
  return Field{
      .key = key, .type = type, .required = true, .child = child, .child_of = [](void* r) -> void* {
        return &(static_cast<R*>(r)->*M);
      }};
}

// The wrapper's one field is the state itself.
inline constexpr std::array kWrapperFields{Field{.key = "state",
                                                 .type = Type::Object,
                                                 .required = true,
                                                 .child = Kind::State,
                                                 .child_of = [](void* r) { return r; }}};
inline constexpr std::array kStateFields{
    int32_field<AppState, &AppState::score>("score", true),
    nested_field<AppState, &AppState::tasks>("tasks", Type::Array, Kind::Tasks),
    nested_field<AppState, &AppState::stats>("stats", Type::Object, Kind::Stats),
    nested_field<AppState, &AppState::meta>("meta", Type::Object, Kind::Meta),
    nested_field<AppState, &AppState::preferences>("preferences", Type::Object, Kind::Preferences),
};
inline constexpr std::array kTaskFields{
    text_field<Task, &Task::id>("id", true),
    text_field<Task, &Task::title>("title", true),
    text_field<Task, &Task::createdAt>("createdAt", true),
    text_field<Task, &Task::updatedAt>("updatedAt", true),
    text_field<Task, &Task::completedAt>("completedAt", false),
    int32_field<Task, &Task::timeAssignedSeconds>("timeAssignedSeconds", false),
    int32_field<Task, &Task::remainingSeconds>("remainingSeconds", false),
    text_field<Task, &Task::status>("status", true),
    boolean_field<Task, &Task::isPaused>("isPaused", false),
    nested_field<Task, &Task::history>("history", Type::Array, Kind::History),
};
inline constexpr std::array kEntryFields{
    text_field<TaskHistoryEntry, &TaskHistoryEntry::type>("type", true),
    int32_field<TaskHistoryEntry, &TaskHistoryEntry::amountSeconds>("amountSeconds", false),
    text_field<TaskHistoryEntry, &TaskHistoryEntry::at>("at", true),
};
inline constexpr std::array kStatsFields{
    int32_field<Stats, &Stats::totalCompleted>("totalCompleted", true),
    int32_field<Stats, &Stats::todayCompleted>("todayCompleted", true),
    text_field<Stats, &Stats::lastCompletionDate>("lastCompletionDate", true),
};
inline constexpr std::array kMetaFields{
    text_field<Meta, &Meta::lastSavedAt>("lastSavedAt", true),
    text_field<Meta, &Meta::appVersion>("appVersion", true),
};
inline constexpr std::array kPreferencesFields{
    boolean_field<Preferences, &Preferences::alwaysOnTop>("alwaysOnTop", true)};

inline std::span<const Field> fields_of(Kind kind) {
  switch (kind) {
    case Kind::Wrapper:
      return kWrapperFields;
    case Kind::State:
      return kStateFields;
    case Kind::Task:
      return kTaskFields;
    case Kind::Entry:
      return kEntryFields;
    case Kind::Stats:
      return kStatsFields;
    case Kind::Meta:
      return kMetaFields;
    case Kind::Preferences:
      return kPreferencesFields;
    default:
      return {};
  }
}

// A list of records: the kind of its elements, and how to add and visit them.
struct List {
  Kind element;
  void* (*append)(void* list);
  std::size_t (*size)(const void* list);
  const void* (*at)(const void* list, std::size_t index);
};

template <typename R>
constexpr List list_of(Kind element) {
  using Items = std::vector<R>;
  return List{
      .element = element,
      .append = [](void* list) -> void* { return &static_cast<Items*>(list)->emplace_back(); },
      .size = [](const void* list) { return static_cast<const Items*>(list)->size(); },
      .at = [](const void* list, std::size_t i) -> const void* {
        return &(*static_cast<const Items*>(list))[i];
      }};
}

// The list kinds: the task queue and a task's history.
inline List list_for(Kind kind) {
  return kind == Kind::Tasks ? list_of<Task>(Kind::Task) : list_of<TaskHistoryEntry>(Kind::Entry);
}

}  // namespace quorvelle::state_fields
