// The program's command line: what a user or a script asked for.
//   quorvelle                     start, or bring the running window forward
//   quorvelle add [--request-id ID] LINE...   add tasks ("-" reads lines from stdin)
//   quorvelle complete|pause|resume [--request-id ID]
//   quorvelle spotlight|focus
//   quorvelle status [--json | --format text|json|waybar] [--follow] [--max-width N]
//   quorvelle sync FOLDER|--off|--status|--name NAME
//                                 sync through a folder, stop, say how it goes, or name
//                                 this machine
//   quorvelle history --csv       print the history log as CSV
//   quorvelle --help | --version
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "state/strict_json.h"

namespace quorvelle {

enum class Verb {
  kStart,
  kAdd,
  kComplete,
  kPause,
  kResume,
  kSpotlight,
  kFocus,
  kStatus,
  kSync,
  kHistory,
  kHelp,
  kVersion
};

// How `status` prints the status: the line, the JSON object, or waybar's
// JSON for a custom module.
enum class StatusFormat { kText, kJson, kWaybar };

struct CommandLine {
  Verb verb = Verb::kStart;
  // add: the task lines, "-" where standard input's lines go. sync: the
  // folder (absolute), "" for --off, or nothing for --status.
  std::vector<std::string> lines;
  // status: the answer as a JSON object.
  bool json = false;
  // history: as CSV (the only form so far).
  bool csv = false;
  // status: how it prints (kJson whenever `json` is set); with `follow`, a
  // line at each change until ended; waybar's text cut to `maxWidth`
  // characters.
  StatusFormat format = StatusFormat::kText;
  bool follow = false;
  std::optional<std::size_t> maxWidth = std::nullopt;
  // sync --name: what this machine is called on the user's other machines.
  std::string deviceName = {};
  // add, complete, pause, resume: the caller's id for this change, so that
  // sending it again applies it once ("" when none was given).
  std::string requestId = {};
};

// Whether the command changes the tasks (add, complete, pause, resume, as
// the contract's command lines say): it answers once saved, may carry a
// request id, and is "not confirmed" when its answer can't be known.
bool changes_tasks(Verb verb);
// The same for a command line by the name its request carries.
bool changes_tasks(std::string_view command_line);

// Whether `id` may be a request id: 1 to 64 ASCII letters, digits and . _ : -
bool is_request_id(std::string_view id);

// The arguments after the program name. A failure's text says what is
// wrong, for a line above the usage.
Result<CommandLine> parse_command_line(const std::vector<std::string>& args);

// The usage text, ending in a newline.
std::string usage_text();

// Whether the running copy's page answers this command.
bool is_page_command(Verb verb);

// The request the page receives for a page command: {command, lines?, json?,
// requestId?}.
// It is also what the calling process hands the running copy.
Json page_request(const CommandLine& command);

// A request that another process handed over, as JSON text, checked to be
// one that page_request makes.
Result<Json> read_page_request(std::string_view text);

// `lines` with every "-" replaced by the lines of `input` (a trailing line
// break ends the last line; a CR before it is dropped).
std::vector<std::string> expand_standard_input(const std::vector<std::string>& lines,
                                               std::string_view input);

}  // namespace quorvelle
