/*
 * Runs window operations by name with JSON text as arguments against a fake window, and checks
 * what each run leaves behind: the answer or failure text, the calls recorded by the fake, and the
 * exit code. Queries are prepared by filling window_state and must record no call, while changes
 * are judged by the calls they record. Refused runs must leave both the call list and the exit
 * code untouched. The test framework builds a new fixture for each test, so recorded calls need
 * clearing only between cases within one test.
 */
#include "host/window/window_operations.h"

#include <gtest/gtest.h>

#include <optional>

#include "fake_shell.h"
#include "state/strict_json.h"

namespace quorvelle {
namespace {

using testing::FakeWindow;

class WindowOperations : public ::testing::Test {
 protected:
  Result<std::string> run(const std::string& operation, const std::string& args = "{}") {
    // The callback only stores the code, so the test process survives an exit. An empty exit_code_
    // then proves that the callback never ran.
    return run_window_operation(window_, operation, args, [this](int code) { exit_code_ = code; });
  }
  // A failed run is reported here and yields JSON null. A query expected to answer null therefore
  // still fails its test when the run itself failed, although the values compare equal.
  Json json(const std::string& operation) {
    Result<std::string> result = run(operation);
    EXPECT_TRUE(result) << operation << ": " << result.failure().text;
    return result ? Json::parse(result.value()) : Json();
  }

  FakeWindow window_;
  std::optional<int> exit_code_;
};

TEST_F(WindowOperations, OnlyTheAllowedNamesRunAndEveryOtherIsRefusedByName) {
  // Names must match exactly: a different case, an empty name or a trailing space is refused, so
  // "exit " must not reach exit. The refused name is repeated unchanged, which makes the empty one
  // "window. not allowed".
  for (const char* name :
       {"set_title", "set_min_size", "set_max_size", "set_resizable", "set_decorations",
        "set_fullscreen", "set_focus", "set_icon", "set_cursor_icon", "Set_Size", "", "exit "}) {
    Result<std::string> result = run(name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.failure().text, std::string("window.") + name + " not allowed");
  }
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_FALSE(exit_code_);
}

TEST_F(WindowOperations, QueriesReadTheWindowState) {
  window_.window_state.title = "Quorvelle";
  window_.window_state.scaleFactor = 2;
  window_.window_state.innerPosition = {10, 20};
  window_.window_state.outerPosition = {8, 12};
  window_.window_state.innerSize = {400, 600};
  window_.window_state.outerSize = {404, 610};
  window_.window_state.maximized = true;
  window_.window_state.resizable = true;
  window_.monitor = shell::Monitor{"DP-1", 1920, 1080, 0, 0, 1.0};

  EXPECT_EQ(json("title"), "Quorvelle");
  EXPECT_EQ(json("scale_factor"), 2.0);
  EXPECT_EQ(json("inner_position"), (Json{{"x", 10}, {"y", 20}}));
  EXPECT_EQ(json("outer_position"), (Json{{"x", 8}, {"y", 12}}));
  EXPECT_EQ(json("inner_size"), (Json{{"width", 400}, {"height", 600}}));
  EXPECT_EQ(json("outer_size"), (Json{{"width", 404}, {"height", 610}}));
  EXPECT_EQ(json("is_maximized"), true);
  EXPECT_EQ(json("is_minimized"), false);
  EXPECT_EQ(json("is_maximizable"), true);
  // No theme is set above, and that is answered with null, not with a failure.
  EXPECT_EQ(json("theme"), nullptr);
  const Json monitor = {{"name", "DP-1"},
                        {"size", {{"width", 1920}, {"height", 1080}}},
                        {"position", {{"x", 0}, {"y", 0}}},
                        {"scaleFactor", 1.0}};
  EXPECT_EQ(json("current_monitor"), monitor);
  EXPECT_EQ(json("primary_monitor"), monitor);
  // The fake's single monitor is expected twice, so equal entries must not be merged.
  EXPECT_EQ(json("available_monitors"), Json::array({monitor, monitor}));
  window_.monitor.reset();
  EXPECT_EQ(json("current_monitor"), nullptr);
  EXPECT_TRUE(window_.calls.empty());
}

TEST_F(WindowOperations, ChangesReachTheWindowAndAnswerNull) {
  struct Case {
    const char* operation;
    const char* args;
    const char* call;
  };
  // Fractions and negative numbers must pass through unchanged: a height of 240.4 is not rounded,
  // and an x of -20 is a valid position.
  for (const Case& c : std::vector<Case>{
           {"center", "{}", "center"},
           {"maximize", "{}", "maximized true"},
           {"unmaximize", "{}", "maximized false"},
           {"minimize", "{}", "minimized true"},
           {"unminimize", "{}", "minimized false"},
           {"show", "{}", "visible true"},
           {"hide", "{}", "visible false"},
           {"close", "{}", "close"},
           {"start_dragging", "{}", "begin_move_drag"},
           {"set_always_on_top", R"({"enabled":false})", "always_on_top false"},
           {"set_size", R"({"width":340,"height":240.4})", "size 340x240.4"},
           {"set_position", R"({"x":-20,"y":0})", "position -20,0"},
       }) {
    // Without this, calls from earlier cases would remain and the comparison with a one-element
    // list would fail.
    window_.calls.clear();
    Result<std::string> result = run(c.operation, c.args);
    ASSERT_TRUE(result) << c.operation << ": " << result.failure().text;
    EXPECT_EQ(result.value(), "null");
    EXPECT_EQ(window_.calls, std::vector<std::string>{c.call}) << c.operation;
  }
}

TEST_F(WindowOperations, ToggleMaximizeFlipsTheCurrentState) {
  for (const char* operation : {"toggle_maximize", "internal_toggle_maximize"}) {
    window_.calls.clear();
    // The state is set by hand before each run, so the test does not rely on the fake updating it.
    // From false the operation must ask for true, and from true for false.
    window_.window_state.maximized = false;
    ASSERT_TRUE(run(operation));
    window_.window_state.maximized = true;
    ASSERT_TRUE(run(operation));
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"maximized true", "maximized false"}));
  }
}

TEST_F(WindowOperations, BadArgumentsAreRefusedAndNothingChanges) {
  struct Case {
    const char* operation;
    const char* args;
    const char* text;
  };
  // The cases go from text that is no JSON object, through wrong types and missing keys, to values
  // out of range. Nothing is converted: "400" is no number and 1 is no boolean. 3e9 is too large
  // for a 32-bit int and must be refused by the range check, not wrapped. A valid width of 400
  // beside a height of 20000 must not be applied on its own.
  for (const Case& c : std::vector<Case>{
           {"set_size", "[]", "window.set_size: invalid arguments: not a JSON object"},
           {"set_size", "{",
            "window.set_size: invalid arguments: not valid JSON: parse error at line 1, column 2: "
            "syntax error while parsing object key - unexpected end of input; expected string "
            "literal"},
           {"set_size", R"({"width":"400","height":600})",
            "window.set_size: invalid argument `width`: expected a finite number"},
           {"set_size", R"({"width":0,"height":600})",
            "window.set_size: invalid argument `width`: must be from 1 to 16384"},
           {"set_size", R"({"width":400,"height":20000})",
            "window.set_size: invalid argument `height`: must be from 1 to 16384"},
           {"set_size", R"({"width":3e9,"height":600})",
            "window.set_size: invalid argument `width`: must be from 1 to 16384"},
           {"set_position", R"({"x":1})",
            "window.set_position: invalid argument `y`: missing required key"},
           {"set_always_on_top", R"({"enabled":1})",
            "window.set_always_on_top: invalid argument `enabled`: expected a boolean"},
           {"exit", R"({"code":"0"})",
            "window.exit: invalid argument `code`: expected a whole number"},
       }) {
    Result<std::string> result = run(c.operation, c.args);
    ASSERT_FALSE(result) << c.args;
    // The whole text is compared, including the JSON parser's own wording, so a change in that
    // wording fails the test too.
    EXPECT_EQ(result.failure().text, c.text);
  }
  // The list is never cleared in the loop, so this one check covers all the cases.
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_FALSE(exit_code_);
}

TEST_F(WindowOperations, ShellFailuresAreAnsweredWithTheirText) {
  // Toggling has to read the state before it can choose a direction, so it fails along with the
  // plain query.
  window_.failing = "state";
  EXPECT_EQ(run("is_maximized").failure().text, "window.is_maximized: event loop closed");
  EXPECT_EQ(run("toggle_maximize").failure().text, "window.toggle_maximize: event loop closed");
  window_.failing = "close";
  EXPECT_EQ(run("close").failure().text, "window.close: event loop closed");
}

TEST_F(WindowOperations, ExitEndsWithTheRequestedCode) {
  ASSERT_EQ(run("exit", R"({"code":3})").value(), "null");
  // An empty optional never equals 3, so this also proves that the callback ran.
  EXPECT_EQ(exit_code_, 3);
}

}  // namespace
}  // namespace quorvelle
