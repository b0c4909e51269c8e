/*
 * Runs window operations that the page asks for by name. A name is looked up in a fixed table, its
 * JSON arguments are read, and the entry found calls the window and answers with JSON, which goes
 * back as text. A name outside the table is refused, except for "exit", which is handled apart
 * because it acts on the program and not on a window. Entries return bare failures;
 * run_window_operation puts the operation's name in front of them.
 */
#include "host/window/window_operations.h"

#include <cmath>
#include <map>

#include "host/page_calls/call_arguments.h"

namespace quorvelle {
namespace {

// Ends the program with a code; not a window primitive, so not in the table.
constexpr std::string_view kExitOperation = "exit";

// An operation's answer, or why it failed: a refused argument or the
// shell's failure.
using Operation = std::function<Result<Json>(shell::Window& window, const CallArguments& args)>;

// For operations with nothing to report: success becomes JSON null, so that every operation has an
// answer.
Result<Json> done(const Status& status) {
  if (!status) return status.failure();
  return Json(nullptr);
}

Json monitor_json(const std::optional<shell::Monitor>& monitor) {
  // No monitor is an ordinary answer, given as null, and not a failure.
  if (!monitor) return nullptr;
  // The name is optional; its key stays with null as the value when there is none.
  return Json{{"name", monitor->name ? Json(*monitor->name) : Json(nullptr)},
              {"size", {{"width", monitor->width}, {"height", monitor->height}}},
              {"position", {{"x", monitor->x}, {"y", monitor->y}}},
              {"scaleFactor", monitor->scaleFactor}};
}

Json point_json(shell::Point point) { return Json{{"x", point.x}, {"y", point.y}}; }
Json size_json(shell::Size size) { return Json{{"width", size.width}, {"height", size.height}}; }

// A query answered from the window's current state.
Operation query(Json (*read)(const shell::WindowState& state)) {
  return [read](shell::Window& window, const CallArguments&) -> Result<Json> {
    // The state is asked for anew at each call, so an answer isn't kept from an earlier one. Only
    // the function pointer is captured, which is why the table's lambdas for it capture nothing.
    Result<shell::WindowState> state = window.state();
    if (!state) return state.failure();
    return read(state.value());
  };
}

// A query answered from what the window says about its monitors.
template <typename T>
Operation monitors(Result<T> (shell::Window::*ask)(), Json (*answer)(const T&)) {
  return [ask, answer](shell::Window& window, const CallArguments&) -> Result<Json> {
    // Takes a pointer to the window's method and one to the JSON writer, so that one template
    // serves both a single optional monitor and a list of them.
    Result<T> asked = (window.*ask)();
    if (!asked) return asked.failure();
    return answer(asked.value());
  };
}

Json monitor_list_json(const std::vector<shell::Monitor>& list) {
  // Starts as an array, so that an empty list is written as [] and not as null.
  Json json = Json::array();
  for (const shell::Monitor& monitor : list) json.push_back(monitor_json(monitor));
  return json;
}

Result<Json> toggle_maximize(shell::Window& window, const CallArguments&) {
  Result<shell::WindowState> state = window.state();
  if (!state) return state.failure();
  // Sets the opposite of the state just read; if the state can't be read, the window is left
  // alone.
  return done(window.set_maximized(!state.value().maximized));
}

Result<Json> set_size(shell::Window& window, const CallArguments& args) {
  // Both numbers are checked before the window is touched, so a bad height doesn't leave a new
  // width behind. The lower bound of 1 refuses zero and negative sizes.
  Result<double> width = args.number_within("width", 1, kMaxWindowExtent);
  if (!width) return width.failure();
  Result<double> height = args.number_within("height", 1, kMaxWindowExtent);
  if (!height) return height.failure();
  return done(window.set_size(width.value(), height.value()));
}

Result<Json> set_position(shell::Window& window, const CallArguments& args) {
  // No range is given here, unlike for a size, as a position may be negative, for instance on a
  // monitor left of the origin.
  Result<double> x = args.finite_number("x");
  if (!x) return x.failure();
  Result<double> y = args.finite_number("y");
  if (!y) return y.failure();
  return done(window.set_position(x.value(), y.value()));
}

Result<Json> set_always_on_top(shell::Window& window, const CallArguments& args) {
  Result<bool> enabled = args.boolean("enabled");
  if (!enabled) return enabled.failure();
  // Goes straight to the window: the host command of the same name also lifts the maximum size,
  // and this one doesn't.
  return done(window.set_always_on_top(enabled.value()));
}

const std::map<std::string, Operation, std::less<>>& operations() {
  using State = shell::WindowState;
  // Built once, at the first call, and not changed afterwards. C++ makes that first initialisation
  // safe between threads, and std::less<> allows a lookup by string_view without making a string.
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
      {"is_minimizable",
       [](shell::Window&, const CallArguments&) -> Result<Json> { return Json(true); }},
      {"is_closable", query([](const State& s) -> Json { return s.closable; })},
      {"is_visible", query([](const State& s) -> Json { return s.visible; })},
      {"can_keep_on_top", query([](const State& s) -> Json { return s.canKeepOnTop; })},
      {"title", query([](const State& s) -> Json { return s.title; })},
      {"current_monitor", monitors(&shell::Window::current_monitor, monitor_json)},
      {"primary_monitor", monitors(&shell::Window::primary_monitor, monitor_json)},
      {"available_monitors", monitors(&shell::Window::available_monitors, monitor_list_json)},
      // The window follows the desktop's theme; there is none to report.
      {"theme", [](shell::Window&, const CallArguments&) -> Result<Json> { return Json(nullptr); }},
      {"center",
       [](shell::Window& w, const CallArguments&) -> Result<Json> { return done(w.center()); }},
      {"maximize",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.set_maximized(true));
       }},
      {"unmaximize",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.set_maximized(false));
       }},
      {"toggle_maximize", toggle_maximize},
      {"internal_toggle_maximize", toggle_maximize},
      {"minimize",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.set_minimized(true));
       }},
      {"unminimize",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.set_minimized(false));
       }},
      {"show",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.set_visible(true));
       }},
      {"hide",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.set_visible(false));
       }},
      {"close",
       [](shell::Window& w, const CallArguments&) -> Result<Json> { return done(w.close()); }},
      {"set_always_on_top", set_always_on_top},
      {"set_size", set_size},
      {"set_position", set_position},
      {"start_dragging",
       [](shell::Window& w, const CallArguments&) -> Result<Json> {
         return done(w.begin_move_drag());
       }},
  };
  return table;
}

}  // namespace

std::vector<std::string_view> window_operation_names() {
  std::vector<std::string_view> names;
  // The names come in the map's sorted order, with "exit" added last. The views point at keys of
  // the static table, so they stay valid after this returns.
  for (const auto& [name, operation] : operations()) names.push_back(name);
  names.push_back(kExitOperation);
  return names;
}

Result<std::string> run_window_operation(shell::Window& window, const std::string& operation,
                                         const std::string& args_json,
                                         const std::function<void(int)>& exit_with) {
  const auto found = operations().find(operation);
  // The name is checked before the arguments are read, so an unknown operation is refused as not
  // allowed whatever its arguments are.
  if (found == operations().end() && operation != kExitOperation) {
    return Failure{"window." + operation + " not allowed", ""};
  }
  // Put before each later failure, so one in set_size begins with "window.set_size: ".
  const std::string label = "window." + operation + ": ";
  Result<CallArguments> args = CallArguments::read("", args_json);
  if (!args) return prefixed(label, args.failure());
  // Only "exit" gets here without a table entry, as other unknown names were refused above. Its
  // code must be read successfully before exit_with is called.
  if (found == operations().end()) {
    Result<int> code = args.value().integer("code");
    if (!code) return prefixed(label, code.failure());
    exit_with(code.value());
    // Reached if exit_with returns, as it may when it only asks for the end; the page then gets
    // the same null as from other operations without a result.
    return std::string("null");
  }
  Result<Json> answer = found->second(window, args.value());
  if (!answer) return prefixed(label, answer.failure());
  return answer.value().dump();
}

}  // namespace quorvelle
