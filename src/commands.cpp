/*
 * Looks up a command by name in a fixed table and runs it against the window, turning its outcome
 * into a Result for the reply. dispatch_command posts a known command to the executor, where
 * run_command calls its body. A body reports a bad argument by throwing ArgumentError and a
 * failure of the work itself by returning a Failure; run_command turns the first, and other
 * exceptions, into a Failure as well.
 */
#include "commands.h"

#include <array>
#include <asio/post.hpp>
#include <exception>
#include <string_view>
#include <utility>

#include "app_state.h"
#include "state_store.h"
#include "window_commands.h"

namespace quorvelle {
namespace {

// An argument that is missing or of the wrong shape; the body must not run.
struct ArgumentError {
  std::string key;
  std::string reason;
};

using CommandBody = Result<Json> (*)(const Json& args, shell::Window& window);

// The reference points into args, so it is valid only while the caller keeps them.
const Json& argument(const Json& args, const char* key) {
  if (!args.is_object()) throw ArgumentError{key, "the arguments are not a JSON object"};
  const auto found = args.find(key);
  if (found == args.end()) throw ArgumentError{key, "missing required key"};
  return *found;
}

// Success carries no value, so it is answered with JSON null.
Result<Json> status_result(const Status& status) {
  if (!status) return status.failure();
  return Json(nullptr);
}

Result<Json> load_state(const Json&, shell::Window&) {
  Result<AppState> state = load_state_from_disk();
  if (!state) return Failure{"Failed to load state: " + state.failure().text, ""};
  return app_state_to_json(state.value());
}

Result<Json> save_state(const Json& args, shell::Window&) {
  Result<AppState> received = app_state_from_json(argument(args, "state"));
  // Thrown, not returned, so that the answer names the key and the command: "invalid argument
  // `state` for command `save_state`: score: missing required key". A failed write below gets its
  // own prefix instead.
  if (!received) throw ArgumentError{"state", received.failure().text};
  Result<AppState> saved = save_state_to_disk(received.value());
  if (!saved) return Failure{"Failed to save state: " + saved.failure().text, ""};
  // Answers with the state the store handed back, not the one received.
  return app_state_to_json(saved.value());
}

Result<Json> set_always_on_top_command(const Json& args, shell::Window& window) {
  const Json& enabled = argument(args, "enabled");
  if (!enabled.is_boolean()) throw ArgumentError{"enabled", "expected a boolean"};
  return status_result(set_always_on_top(window, enabled.get<bool>()));
}

Result<Json> enable_focus_mode_command(const Json&, shell::Window& window) {
  return status_result(enable_focus_mode(window));
}

Result<Json> disable_focus_mode_command(const Json&, shell::Window& window) {
  return status_result(disable_focus_mode(window));
}

struct Command {
  std::string_view name;
  CommandBody body;
};

// A new command needs an entry here to be reachable; the name must equal the page's text exactly.
constexpr std::array kCommands{
    Command{"load_state", load_state},
    Command{"save_state", save_state},
    Command{"set_always_on_top", set_always_on_top_command},
    Command{"enable_focus_mode", enable_focus_mode_command},
    Command{"disable_focus_mode", disable_focus_mode_command},
};

Result<Json> run_command(const Command& command, const Json& args, shell::Window& window) {
  try {
    return command.body(args, window);
  } catch (const ArgumentError& error) {
    return Failure{"invalid argument `" + error.key + "` for command `" +
                       std::string(command.name) + "`: " + error.reason,
                   ""};
  } catch (const std::exception& error) {
    return Failure{"command " + std::string(command.name) + " failed: " + error.what(), ""};
  } catch (...) {
    return Failure{"command " + std::string(command.name) + " failed", ""};
  }
}

}  // namespace

void dispatch_command(const asio::any_io_executor& executor, const std::string& name,
                      Json args, shell::Window& window, shell::Reply reply) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    // The arguments and the reply move into the task because this function returns before it runs.
    // The command can be held by reference, as the table is static; the window is held by
    // reference too and must outlive the queued task.
    asio::post(executor, [&command, args = std::move(args), &window,
                          reply = std::move(reply)]() mutable {
      reply(run_command(command, args, window));
    });
    return;
  }
  reply(Failure{"command " + name + " not found", ""});
}

}  // namespace quorvelle
