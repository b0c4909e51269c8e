/*
 * Runs the window operations that the page asks for by name. A request's arguments are parsed once
 * into a JSON object, then the name is looked up in a fixed table of functions that act on the GTK
 * window directly. Queries answer with a JSON value and changes with null. Bad arguments are
 * thrown as an error from inside an operation and turned into a failure at the single entry point,
 * so no exception of that kind reaches the caller.
 */
#include "window_channel.h"

#include <cmath>
#include <map>

#include "strict_json.h"

namespace quorvelle::shell::gtk {
namespace {

// Carries only the reason. run_window_operation puts the operation's name in front, giving for
// example "window.set_size: expected a finite number `width`".
struct OperationError {
  std::string message;
};

using Operation = Json (*)(MainWindow& window, const Json& args);

// Integers and fractions both pass; a missing key, a numeric string or null throws. Callers can
// round the result without checking for NaN or infinity.
double number_argument(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_number() || !std::isfinite(found->get<double>())) {
    throw OperationError{std::string("expected a finite number `") + key + "`"};
  }
  return found->get<double>();
}

// Nothing is converted: 1 or "true" is refused just as a missing key is.
bool boolean_argument(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_boolean()) {
    throw OperationError{std::string("expected a boolean `") + key + "`"};
  }
  return found->get<bool>();
}

// No monitor becomes JSON null, while a monitor without a name keeps its other fields and has only
// `name` null.
Json monitor_json(const std::optional<Monitor>& monitor) {
  if (!monitor) return nullptr;
  return Json{{"name", monitor->name ? Json(*monitor->name) : Json(nullptr)},
              {"size", {{"width", monitor->width}, {"height", monitor->height}}},
              {"position", {{"x", monitor->x}, {"y", monitor->y}}},
              {"scaleFactor", monitor->scaleFactor}};
}

// A GTK window has no GdkWindow until it is realized. The empty state then makes the fullscreen
// and minimized queries answer false.
GdkWindowState state_of(MainWindow& w) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w.gtk_window()));
  return gdk_window != nullptr ? gdk_window_get_state(gdk_window) : GdkWindowState{};
}

Json position_of(MainWindow& w) {
  int x = 0, y = 0;
  gtk_window_get_position(w.gtk_window(), &x, &y);
  return Json{{"x", x}, {"y", y}};
}

Json size_of(MainWindow& w) {
  int width = 0, height = 0;
  gtk_window_get_size(w.gtk_window(), &width, &height);
  return Json{{"width", width}, {"height", height}};
}

// Keeps the display's own index order, and gives an empty array rather than null when there are no
// monitors.
Json all_monitors(MainWindow& w) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.gtk_window()));
  Json monitors = Json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(monitor_json(monitor_record(gdk_display_get_monitor(display, i))));
  }
  return monitors;
}

// GDK returns null when no primary monitor is set, so that case is answered before a record is
// made.
Json primary_monitor(MainWindow& w) {
  GdkMonitor* primary =
      gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(w.gtk_window())));
  return primary != nullptr ? monitor_json(monitor_record(primary)) : Json(nullptr);
}

// The table is the list of what the page may call: adding an entry exposes it. Entries are plain
// function pointers, so their lambdas can't capture and get everything from the window and the
// arguments. Each must return exactly Json, which is why those that return a bool, a number or
// nullptr spell out the return type.
const std::map<std::string, Operation, std::less<>>& operations() {
  static const std::map<std::string, Operation, std::less<>> table = {
      // Queries.
      {"scale_factor",
       [](MainWindow& w, const Json&) -> Json {
         return gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()));
       }},
      {"inner_position", [](MainWindow& w, const Json&) { return position_of(w); }},
      {"outer_position", [](MainWindow& w, const Json&) { return position_of(w); }},
      {"inner_size", [](MainWindow& w, const Json&) { return size_of(w); }},
      {"outer_size", [](MainWindow& w, const Json&) { return size_of(w); }},
      {"is_fullscreen",
       [](MainWindow& w, const Json&) -> Json {
         // The mask gives an integer; the comparison makes the answer a JSON boolean instead of
         // the flag's number.
         return (state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
       }},
      {"is_minimized",
       [](MainWindow& w, const Json&) -> Json {
         return (state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0;
       }},
      {"is_maximized", [](MainWindow& w, const Json&) -> Json { return w.is_maximized(); }},
      {"is_focused",
       [](MainWindow& w, const Json&) -> Json {
         // gboolean is an int, so without the comparison the page would get 1 or 0 instead of true
         // or false.
         return gtk_window_is_active(w.gtk_window()) != FALSE;
       }},
      {"is_decorated",
       [](MainWindow& w, const Json&) -> Json {
         return gtk_window_get_decorated(w.gtk_window()) != FALSE;
       }},
      {"is_resizable",
       [](MainWindow& w, const Json&) -> Json {
         return gtk_window_get_resizable(w.gtk_window()) != FALSE;
       }},
      {"is_maximizable", [](MainWindow&, const Json&) -> Json { return true; }},
      {"is_minimizable", [](MainWindow&, const Json&) -> Json { return true; }},
      {"is_closable",
       [](MainWindow& w, const Json&) -> Json {
         return gtk_window_get_deletable(w.gtk_window()) != FALSE;
       }},
      {"is_visible",
       [](MainWindow& w, const Json&) -> Json {
         return gtk_widget_get_visible(GTK_WIDGET(w.gtk_window())) != FALSE;
       }},
      {"title",
       [](MainWindow& w, const Json&) -> Json { return gtk_window_get_title(w.gtk_window()); }},
      {"current_monitor", [](MainWindow& w, const Json&) { return monitor_json(w.monitor_now()); }},
      {"primary_monitor", [](MainWindow& w, const Json&) { return primary_monitor(w); }},
      {"available_monitors", [](MainWindow& w, const Json&) { return all_monitors(w); }},
      {"theme", [](MainWindow&, const Json&) -> Json { return nullptr; }},  // follows the system
      // Changes.
      {"center",
       [](MainWindow& w, const Json&) -> Json {
         w.center_now();
         return nullptr;
       }},
      {"maximize",
       [](MainWindow& w, const Json&) -> Json {
         // This only asks the window manager, so the null answer means the request was made, not
         // that the window is maximized already.
         gtk_window_maximize(w.gtk_window());
         return nullptr;
       }},
      {"unmaximize",
       [](MainWindow& w, const Json&) -> Json {
         gtk_window_unmaximize(w.gtk_window());
         return nullptr;
       }},
      {"toggle_maximize",
       [](MainWindow& w, const Json&) -> Json {
         w.toggle_maximize();
         return nullptr;
       }},
      {"internal_toggle_maximize",
       [](MainWindow& w, const Json&) -> Json {
         w.toggle_maximize();
         return nullptr;
       }},
      {"minimize",
       [](MainWindow& w, const Json&) -> Json {
         gtk_window_iconify(w.gtk_window());
         return nullptr;
       }},
      {"unminimize",
       [](MainWindow& w, const Json&) -> Json {
         gtk_window_deiconify(w.gtk_window());
         return nullptr;
       }},
      {"show",
       [](MainWindow& w, const Json&) -> Json {
         gtk_widget_show(GTK_WIDGET(w.gtk_window()));
         return nullptr;
       }},
      {"hide",
       [](MainWindow& w, const Json&) -> Json {
         gtk_widget_hide(GTK_WIDGET(w.gtk_window()));
         return nullptr;
       }},
      {"close",
       [](MainWindow& w, const Json&) -> Json {
         // Asks for a close as the close button would, so handlers of the window's delete event
         // still have their say.
         gtk_window_close(w.gtk_window());
         return nullptr;
       }},
      {"set_always_on_top",
       [](MainWindow& w, const Json& args) -> Json {
         gtk_window_set_keep_above(w.gtk_window(), boolean_argument(args, "enabled"));
         return nullptr;
       }},
      {"set_size",
       [](MainWindow& w, const Json& args) -> Json {
         const double width = number_argument(args, "width"),
                      height = number_argument(args, "height");
         // Tested before rounding, so 0.6 is refused although it would round to 1. Both numbers
         // are read first, so a bad height leaves the size unchanged.
         if (width < 1 || height < 1) throw OperationError{"the size must be at least 1x1"};
         w.set_size_now(static_cast<int>(std::lround(width)),
                        static_cast<int>(std::lround(height)));
         return nullptr;
       }},
      {"set_position",
       [](MainWindow& w, const Json& args) -> Json {
         // Both coordinates are read before the move, so a bad one leaves the window where it is.
         // Negative values are accepted, and halves round away from zero: 10.5 becomes 11 and
         // -10.5 becomes -11.
         gtk_window_move(w.gtk_window(), static_cast<int>(std::lround(number_argument(args, "x"))),
                         static_cast<int>(std::lround(number_argument(args, "y"))));
         return nullptr;
       }},
      {"start_dragging",
       [](MainWindow& w, const Json&) -> Json {
         w.start_move_drag();
         return nullptr;
       }},
  };
  return table;
}

}  // namespace

Result<std::string> run_window_operation(MainWindow& window, const std::string& operation,
                                         const std::string& args_json,
                                         const std::function<void(int)>& exit_with) {
  Result<Json> args = parse_strict_json(args_json);
  // The argument helpers look keys up in an object, so arrays, null and bare values stop here. An
  // operation without arguments still needs "{}".
  if (!args || !args.value().is_object()) {
    return Failure{"window." + operation + ": the arguments are not a JSON object", ""};
  }
  // Handled ahead of the table because it needs `exit_with`, which table entries are not given.
  if (operation == "exit") {
    const auto code = args.value().find("code");
    // 3 passes, but 3.0 and "3" are refused.
    if (code == args.value().end() || !code->is_number_integer()) {
      return Failure{"window.exit: expected an integer `code`", ""};
    }
    exit_with(code->get<int>());
    return std::string("null");
  }
  const auto found = operations().find(operation);
  if (found == operations().end()) {
    return Failure{"window." + operation + " not allowed", ""};
  }
  try {
    // A change's nullptr is written out as the text "null", the same answer that "exit" gives.
    return found->second(window, args.value()).dump();
  } catch (const OperationError& error) {
    return Failure{"window." + operation + ": " + error.message, ""};
  }
}

}  // namespace quorvelle::shell::gtk
