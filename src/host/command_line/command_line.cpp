/*
 * Turns the words typed after the program name into a CommandLine, and page commands into the JSON
 * request the running copy receives. parse_command_line picks the verb, takes off a leading
 * request id where the command changes tasks, and leaves status and sync to parsers of their own.
 * page_request writes the request; read_page_request checks one that arrives as text and builds it
 * anew through page_request. One table of names and verbs serves both directions, and bad input
 * comes back as a Failure, not as a message printed here.
 */
#include "host/command_line/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "contract.h"
#include "host/command_line/page_command_lines.h"
#include "host/command_line/title_text.h"
#include "i18n/translations.h"
#include "sync/device_identity.h"

namespace quorvelle {
namespace {

// The commands the running copy's page answers, as typed. All but add and
// status take no arguments.
constexpr std::array<std::pair<std::string_view, Verb>, 8> kPageCommands{{
    {"add", Verb::kAdd},
    {"complete", Verb::kComplete},
    {"pause", Verb::kPause},
    {"resume", Verb::kResume},
    {"spotlight", Verb::kSpotlight},
    {"focus", Verb::kFocus},
    {"status", Verb::kStatus},
    {"sync", Verb::kSync},
}};

// A verb outside the table, such as kHistory, gives an empty view; is_page_command and
// changes_tasks rely on that. The view points into the constant table, so it stays valid after the
// call.
std::string_view page_command_name(Verb verb) {
  for (const auto& [name, candidate] : kPageCommands) {
    if (candidate == verb) return name;
  }
  return "";
}

// The page command typed as `name`, or kStart when there is none.
Verb page_command_verb(std::string_view name) {
  for (const auto& [typed, verb] : kPageCommands) {
    if (typed == name) return verb;
  }
  // No table entry may use kStart: parse_command_line and read_page_request take it to mean that
  // the name is no page command.
  return Verb::kStart;
}

constexpr std::size_t kMaxStatusWidth = 1000;
constexpr const char* kStatusOptions =
    N_("status takes --json, --format text|json|waybar, --follow and --max-width N");

// "--name value" or "--name=value": the value, taken from `args` at `i`.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& i,
                                        std::string_view name) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) return std::nullopt;
    // Leaves `i` on the value, so that the caller's own step goes past it: for {"--format",
    // "json"} `i` goes from 0 to 1 here. The "=" form leaves `i` alone, and "--format=" gives an
    // empty value, not nullopt.
    return args[++i];
  }
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    return arg.substr(name.size() + 1);
  }
  return std::nullopt;
}

// Lets a caller choose its branch before option_value moves `i`. "--format=json" matches
// "--format", but "--formats" doesn't: the next character must be '='.
bool is_option(std::string_view arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                         arg[name.size()] == '=');
}

// Takes the options in any order, each at most once: a branch closes when its option has been
// seen, so a repeat falls to the last else and fails. --json and --format share one flag, so
// `--json --format text` is refused too.
Result<CommandLine> parse_status_options(const std::vector<std::string>& args) {
  CommandLine read{Verb::kStatus, {}, false, false};
  bool format_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--follow" && !read.follow) {
      read.follow = true;
    } else if ((arg == "--json" || is_option(arg, "--format")) && !format_given) {
      format_given = true;
      // A missing value is nullopt, which equals none of the three names and so fails like an
      // unknown format.
      const std::optional<std::string> format =
          arg == "--json" ? std::optional<std::string>("json") : option_value(args, i, "--format");
      if (format == "text") {
        read.format = StatusFormat::kText;
      } else if (format == "json") {
        read.format = StatusFormat::kJson;
      } else if (format == "waybar") {
        read.format = StatusFormat::kWaybar;
      } else {
        return Failure{tr("--format takes text, json or waybar"), ""};
      }
    } else if (is_option(arg, "--max-width") && !read.maxWidth) {
      const std::optional<std::string> width = option_value(args, i, "--max-width");
      std::size_t parsed = 0;
      std::size_t used = 0;
      try {
        // Digits only: stoul alone would skip leading blanks and take a sign.
        if (width && !width->empty() && std::isdigit(static_cast<unsigned char>(width->front()))) {
          parsed = std::stoul(*width, &used);
        }
      } catch (const std::exception&) {
        // A number too big for stoul lands here; zero characters used can't match a value that
        // isn't empty, so the check below refuses it.
        used = 0;
      }
      // The whole value must be the number: "12a" parses as 12 but uses 2 of 3 characters. An
      // empty or signed value never reaches stoul, so `parsed` stays 0 and is refused.
      if (!width || used != width->size() || parsed < 1 || parsed > kMaxStatusWidth) {
        return Failure{text_format(tr("--max-width takes a number of characters from 1 to %d"),
                                   static_cast<int>(kMaxStatusWidth)),
                       ""};
      }
      read.maxWidth = parsed;
    } else {
      return Failure{tr(kStatusOptions), ""};
    }
  }
  // Checked after the loop, so that --max-width may come before --format waybar.
  if (read.maxWidth && read.format != StatusFormat::kWaybar) {
    return Failure{tr("--max-width goes with --format waybar"), ""};
  }
  // page_request sends `json` and not the format, so text and waybar both go out as false.
  read.json = read.format == StatusFormat::kJson;
  return read;
}

// sync FOLDER (made absolute here, where the caller's directory is known),
// --off or --status.
Result<CommandLine> parse_sync(const std::vector<std::string>& args) {
  CommandLine read{Verb::kSync, {}, false, false};
  if (args.size() == 2 && args.front() == "--name") {
    // What is kept is device_name's result, not the text as typed; read_page_request accepts only
    // a name that device_name gives back unchanged.
    Result<std::string> name = device_name(title_text(args.back()));
    if (!name) return Failure{tr("--name takes a name of 1 to 64 bytes"), ""};
    read.deviceName = name.value();
    return read;
  }
  if (args.size() != 1) return Failure{tr("sync takes a folder, --off or --status"), ""};
  const std::string& arg = args.front();
  if (arg == "--status") return read;
  if (arg == "--off") {
    // One empty line means off, while no lines at all means status; page_request sends the first
    // as [""] and leaves the second out.
    read.lines = {""};
    return read;
  }
  // A mistyped option must not pass for a folder; one whose name starts with '-' can be given as
  // ./-name. A NUL would cut the path short in system calls, so another folder would be checked.
  if (arg.empty() || arg.front() == '-' || arg.find('\0') != std::string::npos)
    return Failure{tr("sync takes a folder, --off or --status"), ""};
  std::error_code error;
  // Resolved by text alone, without following links: from /home/u, "../x/" becomes "/home/x/".
  const std::filesystem::path folder = std::filesystem::absolute(arg, error).lexically_normal();
  if (error || !std::filesystem::is_directory(folder, error)) {
    return Failure{
        text_format(tr("sync needs a folder that exists: %s"), printable_text(arg).c_str()), ""};
  }
  std::string path = folder.string();
  // "/home/x/" and "/home/x" become the same text; the size test keeps the root "/" whole.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  read.lines = {path};
  return read;
}

constexpr std::size_t kMaxRequestId = 64;

// A leading --request-id ID (or --request-id=ID) taken off `args` into
// `command`.
Status take_request_id(std::vector<std::string>& args, CommandLine& command) {
  // Only the first argument is looked at: in `add Tea --request-id a1` all three words are task
  // lines.
  if (args.empty() || !is_option(args.front(), "--request-id")) return success();
  std::size_t i = 0;
  const std::optional<std::string> id = option_value(args, i, "--request-id");
  if (!id || !is_request_id(*id)) {
    return Failure{text_format(tr("--request-id takes 1 to %d letters, digits and . _ : -"),
                               static_cast<int>(kMaxRequestId)),
                   ""};
  }
  command.requestId = *id;
  // `i` is 1 after "--request-id a1" and 0 after "--request-id=a1", so two arguments go or one.
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i + 1));
  return success();
}

}  // namespace

bool changes_tasks(std::string_view command_line) {
  return std::find(contract::kChangingCommandLines.begin(), contract::kChangingCommandLines.end(),
                   command_line) != contract::kChangingCommandLines.end();
}

// The contract lists names, not verbs, so the verb is turned into its name first; verbs without
// one change nothing.
bool changes_tasks(Verb verb) {
  const std::string_view name = page_command_name(verb);
  return !name.empty() && changes_tasks(name);
}

// Emptiness needs its own test, since all_of is true for an empty range. The cast matters as well:
// isalnum must not be given a negative char.
bool is_request_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxRequestId && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == ':' ||
           c == '-';
  });
}

Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
  // The only successful way to kStart: any other word without a command of its own ends as unknown
  // below.
  if (args.empty()) return CommandLine{};
  const std::string& first = args.front();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  CommandLine command{page_command_verb(first), {}, false, false};
  // Done before the commands' own checks, so that `pause --request-id a1` has no arguments left
  // and `add --request-id a1` fails for want of a line.
  if (changes_tasks(command.verb)) {
    if (Status taken = take_request_id(rest, command); !taken) return taken.failure();
  }
  if (first == "--help" || first == "-h" || first == "help") {
    if (!rest.empty()) return Failure{tr("--help takes no arguments"), ""};
    return CommandLine{Verb::kHelp, {}, false, false};
  }
  if (first == "--version") {
    if (!rest.empty()) return Failure{tr("--version takes no arguments"), ""};
    return CommandLine{Verb::kVersion, {}, false, false};
  }
  if (first == "add") {
    if (rest.empty())
      return Failure{tr("add needs at least one line, or - to read standard input"), ""};
    // Fills `command` rather than a new CommandLine, which would lose the request id.
    command.lines = std::move(rest);
    return command;
  }
  if (first == "history") {
    if (rest.size() == 1 && rest.front() == "--csv")
      return CommandLine{Verb::kHistory, {}, false, true};
    return Failure{tr("history takes --csv"), ""};
  }
  if (first == "status") return parse_status_options(rest);
  if (first == "sync") return parse_sync(rest);
  if (command.verb != Verb::kStart) {
    if (!rest.empty()) {
      return Failure{changes_tasks(command.verb)
                         ? text_format(tr("%s takes only --request-id ID"), first.c_str())
                         : text_format(tr("%s takes no arguments"), first.c_str()),
                     ""};
    }
    return command;
  }
  return Failure{text_format(tr("unknown command: %s"), printable_text(first).c_str()), ""};
}

// Nothing ties this text to the parsers above: a command or option added there has to be added
// here by hand.
std::string usage_text() {
  return tr(
      "Usage: quorvelle [COMMAND]\n"
      "\n"
      "Without a command, starts Quorvelle or brings its window to the front.\n"
      "\n"
      "Commands (to the running Quorvelle):\n"
      "  add LINE...      add tasks, one per line: \"Title; 30 mins\", \"Title [MM:SS]\"\n"
      "                   or \"Title\"; - reads lines from standard input; starts\n"
      "                   Quorvelle when it isn't running\n"
      "  complete         complete the active task\n"
      "  pause            pause the active task's countdown\n"
      "  resume           resume the active task's countdown\n"
      "  spotlight        show the focus spotlight\n"
      "  focus            enter focus mode\n"
      "  status [--json]  print the active task and its time left; --follow\n"
      "                   prints a line at each change until ended; --format\n"
      "                   waybar prints a waybar module's JSON, its text cut to\n"
      "                   --max-width N characters\n"
      "\n"
      "  sync FOLDER      keep the tasks in step with your other machines through\n"
      "                   FOLDER, which Syncthing or another sync tool shares\n"
      "  sync --off       stop; the tasks stay on this machine\n"
      "  sync --status    say which folder, and the other machines' last change\n"
      "  sync --name NAME what the other machines call this one\n"
      "\n"
      "  history --csv    print the history of finished tasks as CSV (needs no\n"
      "                   running Quorvelle)\n"
      "\n"
      "Options:\n"
      "  --help           print this help\n"
      "  --version        print the version\n"
      "  --request-id ID  after add, complete, pause or resume: the same ID sent\n"
      "                   again applies the change once (for scripts that retry)\n"
      "\n"
      "Exit status: 0 done, 1 failed or not running, 2 bad usage, 3 not\n"
      "confirmed in time (the change may still be applied).\n");
}

bool is_page_command(Verb verb) { return !page_command_name(verb).empty(); }

// Writes a field only for a verb that has it, because read_page_request refuses a key that doesn't
// belong to the command.
Json page_request(const CommandLine& command) {
  Json request{{"command", page_command_name(command.verb)}};
  if (command.verb == Verb::kAdd) request["lines"] = command.lines;
  if (command.verb == Verb::kSync && !command.lines.empty()) request["lines"] = command.lines;
  if (command.verb == Verb::kSync && !command.deviceName.empty())
    request["name"] = command.deviceName;
  if (command.verb == Verb::kStatus) request["json"] = command.json;
  if (!command.requestId.empty()) request["requestId"] = command.requestId;
  return request;
}

// Copies the accepted fields into a CommandLine and returns what page_request makes of it, so the
// sender's own JSON is not passed on: {"command":"status"} comes back with "json" false added. A
// key of the wrong type or for another verb fails the whole request.
Result<Json> read_page_request(std::string_view text) {
  Result<Json> parsed = parse_strict_json(text);
  if (!parsed) return Failure{"the request is not valid JSON", parsed.failure().text};
  const Json& request = parsed.value();
  const auto command = request.is_object() ? request.find("command") : request.end();
  // The object test comes first, so `command` is looked into only when it was found.
  if (!request.is_object() || command == request.end() || !command->is_string()) {
    return Failure{"the request names no command", ""};
  }
  const std::string name = command->get<std::string>();
  const Verb verb = page_command_verb(name);
  if (verb == Verb::kStart) return Failure{"unknown command: " + name, ""};
  CommandLine read{verb, {}, false, false};
  for (const auto& [key, value] : request.items()) {
    if (key == "command") continue;
    if (key == "lines" && verb == Verb::kAdd && value.is_array() && !value.empty() &&
        std::all_of(value.begin(), value.end(),
                    [](const Json& line) { return line.is_string(); })) {
      read.lines = value.get<std::vector<std::string>>();
      // Another process's lines: held to the same rule as our own client's.
      for (std::string& line : read.lines) line = title_text(line);
    } else if (key == "lines" && verb == Verb::kSync && value.is_array() && value.size() == 1 &&
               value.front().is_string() &&
               (value.front().get<std::string>().empty() ||
                value.front().get<std::string>().front() == '/') &&
               title_text(value.front().get<std::string>()) == value.front().get<std::string>()) {
      // The folder must already be absolute, as the sender's current directory isn't known here;
      // "" is --off. A path that title_text would alter is refused, not altered, since it would
      // then name another folder.
      read.lines = value.get<std::vector<std::string>>();
    } else if (key == "name" && verb == Verb::kSync && value.is_string() &&
               device_name(value.get<std::string>()) &&
               device_name(value.get<std::string>()).value() == value.get<std::string>()) {
      read.deviceName = value.get<std::string>();
    } else if (key == "json" && verb == Verb::kStatus && value.is_boolean()) {
      read.json = value.get<bool>();
    } else if (key == "requestId" && changes_tasks(verb) && value.is_string() &&
               is_request_id(value.get<std::string>())) {
      read.requestId = value.get<std::string>();
    } else {
      return Failure{"unexpected `" + key + "` for " + name, ""};
    }
  }
  // Catches an add with no "lines" key; an empty array was already refused in the loop.
  if (verb == Verb::kAdd && read.lines.empty()) return Failure{"add needs at least one line", ""};
  return page_request(read);
}

// Splits the input once, then copies it in wherever "-" stands, so two "-" give its lines twice.
// "a\r\nb\n" gives "a" and "b" with no empty line after, while an empty line in the middle is
// kept.
std::vector<std::string> expand_standard_input(const std::vector<std::string>& lines,
                                               std::string_view input) {
  std::vector<std::string> read;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    read.emplace_back(line);
    start = end + 1;
  }
  std::vector<std::string> expanded;
  for (const std::string& line : lines) {
    if (line == "-") {
      expanded.insert(expanded.end(), read.begin(), read.end());
    } else {
      expanded.push_back(line);
    }
  }
  return expanded;
}

}  // namespace quorvelle
