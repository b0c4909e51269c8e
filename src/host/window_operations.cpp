/*
 * Looks a requested name up in a fixed table and runs the handler found there on the window with
 * the parsed arguments. Handlers return JSON and report trouble by throwing `OperationError`,
 * which `run_window_operation` turns into a `Failure`, so that exception stays inside this file.
 * Queries read a fresh window state on each call, while changes pass through `done`, which answers
 * null. "exit" has no table entry, because it needs the caller's `exit_with` rather than the
 * window.
 */
#include "host/window_operations.h"

#include <cmath>
#include <map>

#include "state/strict_json.h"

namespace quorvelle {
namespace {

// A bad argument or a shell failure; answered as "window.NAME: REASON".
struct OperationError {
  std::string reason;
};

using Operation = std::function<Json(shell::Window& window, const Json& args)>;

// Bridges the shell's returned errors to the exceptions used here: a failure's text becomes the
// thrown reason, while its `cause` is dropped. The value is moved out and returned by value, so it
// doesn't depend on the `Result` passed in.
template <typename T>
T checked(Result<T> result) {
  if (!result) throw OperationError{result.failure().text};
  return std::move(result.value());
}

// Gives a change its answer: JSON null on success, or a throw from `checked` on failure.
Json done(const Status& status) {
  checked(status);
  return nullptr;
}

double number_argument(const Json& args, const char* key) {
  const auto found = args.find(key);
  // The order of the tests matters: the iterator is dereferenced only once the key is known to
  // exist, and converted only once it is known to be a number.
  if (found == args.end() || !found->is_number() || !std::isfinite(found->get<double>())) {
    throw OperationError{std::string("expected a finite number `") + key + "`"};
  }
  return found->get<double>();
}

double extent_argument(const Json& args, const char* key) {
  const double value = number_argument(args, key);
  // Both bounds are inclusive: 1 and 16384 pass, 0.5 and 16385 are refused. NaN, which would slip
  // through both comparisons, has already been refused by `number_argument`.
  if (value < 1 || value > kMaxWindowExtent) {
    throw OperationError{std::string("`") + key + "` must be from 1 to " +
                         std::to_string(static_cast<int>(kMaxWindowExtent))};
  }
  return value;
}

bool boolean_argument(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_boolean()) {
    throw OperationError{std::string("expected a boolean `") + key + "`"};
  }
  return found->get<bool>();
}

Json monitor_json(const std::optional<shell::Monitor>& monitor) {
  // No monitor is a valid answer, given as null rather than as an error. A monitor without a name
  // likewise keeps its `name` key, with null as the value.
  if (!monitor) return nullptr;
  return Json{{"name", monitor->name ? Json(*monitor->name) : Json(nullptr)},
              {"size", {{"width", monitor->width}, {"height", monitor->height}}},
              {"position", {{"x", monitor->x}, {"y", monitor->y}}},
              {"scaleFactor", monitor->scaleFactor}};
}

Json point_json(shell::Point point) { return Json{{"x", point.x}, {"y", point.y}}; }
Json size_json(shell::Size size) { return Json{{"width", size.width}, {"height", size.height}}; }

// A query answered from the window's current state.
Operation query(Json (*read)(const shell::WindowState& state)) {
  // The state is read when the operation runs, not when the table is built. `read` is a plain
  // function pointer, so the table's lambdas must capture nothing and return exactly `Json`.
  return [read](shell::Window& window, const Json&) { return read(checked(window.state())); };
}

// Asks for the opposite of the current maximised state. If the state can't be read, `checked`
// throws before anything is changed.
Json toggle_maximize(shell::Window& window, const Json&) {
  return done(window.set_maximized(!checked(window.state()).maximized));
}

const std::map<std::string, Operation, std::less<>>& operations() {
  using State = shell::WindowState;
  // Built on the first call and kept for the rest of the process. A name added here becomes
  // callable by the page at once, so the list in the header has to change with it.
  static const std::map<std::string, Operation, std::less<>> table = {
      {"scale_factor", query([](const State& s) -> Json { return s.scaleFactor; })},
      {"inner_position", query([](const State& s) { return point_json(s.innerPosition); })},
      {"outer_position", query([](const State& s) { return point_json(s.outerPosition); })},
      {"inner_size", query([](const State& s) { return size_json(s.innerSize); })},
      {"outer_size", query([](const State& s) { return size_json(s.outerSize); })},
      {"is_fullscreen", query([](const State& s) -> Json { return s.fullscreen; })},
      {"is_minimized", query([](const State& s) -> Json { return s.minimized; })},
      {"is_maximized", query([](const State& s) -> Json { return s.maximized; })},
      {"is_focused", query([](const State& s) -> Json { return s.focused; })},
      {"is_decorated", query([](const State& s) -> Json { return s.decorated; })},
      {"is_resizable", query([](const State& s) -> Json { return s.resizable; })},
      {"is_maximizable", query([](const State& s) -> Json { return s.resizable; })},
      {"is_minimizable", [](shell::Window&, const Json&) -> Json { return true; }},
      {"is_closable", query([](const State& s) -> Json { return s.closable; })},
      {"is_visible", query([](const State& s) -> Json { return s.visible; })},
      {"title", query([](const State& s) -> Json { return s.title; })},
      {"current_monitor",
       [](shell::Window& w, const Json&) { return monitor_json(checked(w.current_monitor())); }},
      {"primary_monitor",
       [](shell::Window& w, const Json&) { return monitor_json(checked(w.primary_monitor())); }},
      {"available_monitors",
       [](shell::Window& w, const Json&) {
         Json monitors = Json::array();
         // `checked` returns the list by value, so the loop keeps it alive until its end; a
         // reference into the temporary `Result` would dangle.
         for (const shell::Monitor& monitor : checked(w.available_monitors())) {
           monitors.push_back(monitor_json(monitor));
         }
         return monitors;
       }},
      // The window follows the desktop's theme; there is none to report.
      {"theme", [](shell::Window&, const Json&) -> Json { return nullptr; }},
      {"center", [](shell::Window& w, const Json&) { return done(w.center()); }},
      {"maximize", [](shell::Window& w, const Json&) { return done(w.set_maximized(true)); }},
      {"unmaximize", [](shell::Window& w, const Json&) { return done(w.set_maximized(false)); }},
      {"toggle_maximize", toggle_maximize},
      {"internal_toggle_maximize", toggle_maximize},
      {"minimize", [](shell::Window& w, const Json&) { return done(w.set_minimized(true)); }},
      {"unminimize", [](shell::Window& w, const Json&) { return done(w.set_minimized(false)); }},
      {"show", [](shell::Window& w, const Json&) { return done(w.set_visible(true)); }},
      {"hide", [](shell::Window& w, const Json&) { return done(w.set_visible(false)); }},
      {"close", [](shell::Window& w, const Json&) { return done(w.close()); }},
      {"set_always_on_top",
       [](shell::Window& w, const Json& args) {
         return done(w.set_always_on_top(boolean_argument(args, "enabled")));
       }},
      {"set_size",
       [](shell::Window& w, const Json& args) {
         // Read into a local first because C++ leaves the evaluation order of call arguments open.
         // With both extents bad, the error therefore names `width` every time; `set_position`
         // does the same with `x`.
         const double width = extent_argument(args, "width");
         return done(w.set_size(width, extent_argument(args, "height")));
       }},
      {"set_position",
       [](shell::Window& w, const Json& args) {
         const double x = number_argument(args, "x");
         return done(w.set_position(x, number_argument(args, "y")));
       }},
      {"start_dragging", [](shell::Window& w, const Json&) { return done(w.begin_move_drag()); }},
  };
  return table;
}

}  // namespace

Result<std::string> run_window_operation(shell::Window& window, const std::string& operation,
                                         const std::string& args_json,
                                         const std::function<void(int)>& exit_with) {
  const auto found = operations().find(operation);
  // The name is checked before the arguments are parsed, so an unknown name gets "not allowed"
  // even when its arguments are malformed.
  if (found == operations().end() && operation != "exit") {
    return Failure{"window." + operation + " not allowed", ""};
  }
  Result<Json> args = parse_strict_json(args_json);
  // Operations without arguments need an object too, such as `{}`. The handlers rely on this when
  // they look keys up.
  if (!args || !args.value().is_object()) {
    return Failure{"window." + operation + ": the arguments are not a JSON object", ""};
  }
  try {
    // Only "exit" gets this far without a table entry. Its code must be stored as a JSON integer:
    // 3 is accepted, while "3" in quotes is refused.
    if (found == operations().end()) {
      const auto code = args.value().find("code");
      if (code == args.value().end() || !code->is_number_integer()) {
        throw OperationError{"expected an integer `code`"};
      }
      exit_with(code->get<int>());
      // Reached only if `exit_with` returns; the answer is then the same null text that a
      // successful change gives.
      return std::string("null");
    }
    return found->second(window, args.value()).dump();
  } catch (const OperationError& error) {
    return Failure{"window." + operation + ": " + error.reason, ""};
  }
}

}  // namespace quorvelle
