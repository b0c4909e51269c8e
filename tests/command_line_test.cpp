/*
 * Follows a command line along its whole path: arguments are parsed into a verb with options,
 * turned into a JSON request, and read again the way a receiving copy reads it. Tables of
 * arguments pin the accepted forms and the exact refusal texts. Later tests take `add` through the
 * client, which cleans its text or refuses it, and then let a fake copy end mid-call to pin exit
 * codes and messages. The last table lists which verbs change tasks, the same distinction those
 * exit codes draw.
 */
#include "host/command_line/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/command_line/command_line_client.h"
#include "host/command_line/page_command_lines.h"
#include "state/instance_lock.h"

namespace quorvelle {
namespace {

using Args = std::vector<std::string>;

// After `add`, words that look like options are ordinary lines, so `--json` there lands in lines
// and json stays false. Sync folders come out normalised: `/tmp/` and `/tmp/../tmp/.` both give
// `/tmp`. Those rows need /tmp to exist, since sync refuses a folder that doesn't.
TEST(CommandLineParsing, EachCommandAndItsArguments) {
  struct Case {
    Args args;
    Verb verb;
    Args lines;
    bool json;
  };
  const Case cases[] = {
      {{}, Verb::kStart, {}, false},
      {{"--help"}, Verb::kHelp, {}, false},
      {{"-h"}, Verb::kHelp, {}, false},
      {{"--version"}, Verb::kVersion, {}, false},
      {{"add", "Write [25:00]", "-", "--json"},
       Verb::kAdd,
       {"Write [25:00]", "-", "--json"},
       false},
      {{"complete"}, Verb::kComplete, {}, false},
      {{"pause"}, Verb::kPause, {}, false},
      {{"resume"}, Verb::kResume, {}, false},
      {{"spotlight"}, Verb::kSpotlight, {}, false},
      {{"focus"}, Verb::kFocus, {}, false},
      {{"status"}, Verb::kStatus, {}, false},
      {{"status", "--json"}, Verb::kStatus, {}, true},
      {{"history", "--csv"}, Verb::kHistory, {}, false},
      {{"sync", "--status"}, Verb::kSync, {}, false},
      {{"sync", "--off"}, Verb::kSync, {""}, false},
      {{"sync", "/tmp/"}, Verb::kSync, {"/tmp"}, false},
      {{"sync", "/tmp/../tmp/."}, Verb::kSync, {"/tmp"}, false},
      {{"sync", "--name", "Desk"}, Verb::kSync, {}, false},
  };
  for (const Case& c : cases) {
    Result<CommandLine> parsed = parse_command_line(c.args);
    ASSERT_TRUE(parsed) << parsed.failure().text;
    EXPECT_EQ(parsed.value().verb, c.verb);
    EXPECT_EQ(parsed.value().lines, c.lines);
    EXPECT_EQ(parsed.value().json, c.json);
  }
}

// A value may be the next argument or follow an equals sign. The width 1000 is the upper bound
// itself, so its row also pins that the limit is inclusive.
TEST(CommandLineParsing, StatusOptionsInAnyOrder) {
  struct Case {
    Args args;
    StatusFormat format;
    bool follow;
    // Empty when the option wasn't given. No number stands for that: 0 is refused, not read as "no
    // limit".
    std::optional<std::size_t> maxWidth;
  };
  const Case cases[] = {
      {{"status"}, StatusFormat::kText, false, std::nullopt},
      {{"status", "--follow"}, StatusFormat::kText, true, std::nullopt},
      {{"status", "--follow", "--json"}, StatusFormat::kJson, true, std::nullopt},
      {{"status", "--format", "text"}, StatusFormat::kText, false, std::nullopt},
      {{"status", "--format=json"}, StatusFormat::kJson, false, std::nullopt},
      {{"status", "--max-width", "30", "--follow", "--format", "waybar"},
       StatusFormat::kWaybar,
       true,
       30},
      {{"status", "--format", "waybar", "--max-width=1000"}, StatusFormat::kWaybar, false, 1000},
  };
  for (const Case& c : cases) {
    Result<CommandLine> parsed = parse_command_line(c.args);
    ASSERT_TRUE(parsed) << parsed.failure().text;
    EXPECT_EQ(parsed.value().format, c.format);
    // `--json` and `--format=json` have to set both fields alike, so json is derived from the
    // expected format and needs no column.
    EXPECT_EQ(parsed.value().json, c.format == StatusFormat::kJson);
    EXPECT_EQ(parsed.value().follow, c.follow);
    EXPECT_EQ(parsed.value().maxWidth, c.maxWidth);
  }
}

// Reasons are compared word for word, so new wording in the parser has to be repeated here.
// Arguments quoted back lose terminal control sequences and direction overrides first, which
// leaves just `x` in the second row. The 65-byte strings are one over the limit of 64; ` 30` and
// `12x` show that a number must fill the whole argument, and the long run of nines doesn't fit a
// 64-bit integer.
TEST(CommandLineParsing, BadUsageSaysWhat) {
  // A repeated status option is refused instead of letting the last one win. `add --request-id=k`
  // fails for want of a line, because the id is taken off first and doesn't count as one.
  const std::pair<Args, const char*> cases[] = {
      {{"frobnicate"}, "unknown command: frobnicate"},
      {{"\x1b]0;owned\x07x\u202e"}, "unknown command: x"},
      {{"status", "--format", "waybar", "--max-width", " 30"},
       "--max-width takes a number of characters from 1 to 1000"},
      {{"--verbose"}, "unknown command: --verbose"},
      {{"add"}, "add needs at least one line, or - to read standard input"},
      {{"complete", "now"}, "complete takes only --request-id ID"},
      {{"focus", "now"}, "focus takes no arguments"},
      {{"add", "--request-id"}, "--request-id takes 1 to 64 letters, digits and . _ : -"},
      {{"pause", "--request-id="}, "--request-id takes 1 to 64 letters, digits and . _ : -"},
      {{"add", "--request-id", "a b", "x"},
       "--request-id takes 1 to 64 letters, digits and . _ : -"},
      {{"add", "--request-id", std::string(65, 'k'), "x"},
       "--request-id takes 1 to 64 letters, digits and . _ : -"},
      {{"add", "--request-id=k"}, "add needs at least one line, or - to read standard input"},
      {{"resume", "--request-id=k", "--request-id=j"}, "resume takes only --request-id ID"},
      {{"spotlight", "--request-id=k"}, "spotlight takes no arguments"},
      {{"status", "--yaml"},
       "status takes --json, --format text|json|waybar, --follow and --max-width N"},
      {{"status", "--json", "--json"},
       "status takes --json, --format text|json|waybar, --follow and --max-width N"},
      {{"status", "--json", "--format", "waybar"},
       "status takes --json, --format text|json|waybar, --follow and --max-width N"},
      {{"status", "--follow", "--follow"},
       "status takes --json, --format text|json|waybar, --follow and --max-width N"},
      {{"status", "--format"}, "--format takes text, json or waybar"},
      {{"status", "--format=i3bar"}, "--format takes text, json or waybar"},
      {{"status", "--format", "waybar", "--max-width"},
       "--max-width takes a number of characters from 1 to 1000"},
      {{"status", "--format", "waybar", "--max-width", "0"},
       "--max-width takes a number of characters from 1 to 1000"},
      {{"status", "--format", "waybar", "--max-width", "-5"},
       "--max-width takes a number of characters from 1 to 1000"},
      {{"status", "--format", "waybar", "--max-width", "12x"},
       "--max-width takes a number of characters from 1 to 1000"},
      {{"status", "--format", "waybar", "--max-width", "99999999999999999999999"},
       "--max-width takes a number of characters from 1 to 1000"},
      {{"status", "--max-width", "20"}, "--max-width goes with --format waybar"},
      {{"--version", "x"}, "--version takes no arguments"},
      {{"history"}, "history takes --csv"},
      {{"sync"}, "sync takes a folder, --off or --status"},
      {{"sync", "--now"}, "sync takes a folder, --off or --status"},
      {{"sync", "/tmp", "/home"}, "sync takes a folder, --off or --status"},
      {{"sync", "--name", ""}, "--name takes a name of 1 to 64 bytes"},
      {{"sync", "--name", std::string(65, 'x')}, "--name takes a name of 1 to 64 bytes"},
      {{"sync", "/no/such/folder\x1b[2J"}, "sync needs a folder that exists: /no/such/folder"},
  };
  for (const auto& [args, reason] : cases) {
    Result<CommandLine> parsed = parse_command_line(args);
    ASSERT_FALSE(parsed) << reason;
    EXPECT_EQ(parsed.failure().text, reason);
  }
}

// Fields that don't apply are left out of a request instead of being sent empty or false: `sync
// --status` becomes a bare command, and `add` carries no json field.
TEST(CommandLineParsing, OnlyTheRunningCopysCommandsGoToThePage) {
  EXPECT_FALSE(is_page_command(Verb::kStart));
  EXPECT_FALSE(is_page_command(Verb::kHelp));
  EXPECT_FALSE(is_page_command(Verb::kHistory));  // read from the file, no copy needed
  EXPECT_TRUE(is_page_command(Verb::kFocus));
  EXPECT_EQ(page_request(parse_command_line({"add", "a", "b"}).value()),
            Json({{"command", "add"}, {"lines", {"a", "b"}}}));
  EXPECT_EQ(page_request(parse_command_line({"status", "--json"}).value()),
            Json({{"command", "status"}, {"json", true}}));
  EXPECT_EQ(page_request(parse_command_line({"sync", "--off"}).value()),
            Json({{"command", "sync"}, {"lines", {""}}}));
  EXPECT_EQ(page_request(parse_command_line({"sync", "--status"}).value()),
            Json({{"command", "sync"}}));
  // Another process's request: a folder is absolute and plain text, or none.
  EXPECT_TRUE(read_page_request(R"({"command":"sync","lines":["/home/u/Sync"]})"));
  EXPECT_FALSE(read_page_request(R"({"command":"sync","lines":["Sync"]})"));
  EXPECT_FALSE(read_page_request(R"({"command":"sync","lines":["/a","/b"]})"));
  // The control character arrives as a JSON escape, so it only appears once the text is decoded;
  // the check has to look at the decoded string.
  EXPECT_FALSE(read_page_request("{\"command\":\"sync\",\"lines\":[\"/a\\u0007\"]}"));
}

// For `add`, an id counts only directly after the verb. The first row therefore keeps the second
// `--request-id` and its `b` as two lines, and the third sends `--request-id=k` as text with no
// requestId.
TEST(CommandLineParsing, ARequestIdGoesWithTheChangeAndIsCheckedWhenForwarded) {
  const std::pair<Args, Json> cases[] = {
      {{"add", "--request-id", "nightly:2026-12-18_a.1", "--request-id", "b"},
       {{"command", "add"},
        {"lines", {"--request-id", "b"}},
        {"requestId", "nightly:2026-12-18_a.1"}}},
      {{"complete", "--request-id=k"}, {{"command", "complete"}, {"requestId", "k"}}},
      {{"add", "x", "--request-id=k"}, {{"command", "add"}, {"lines", {"x", "--request-id=k"}}}},
  };
  for (const auto& [args, request] : cases) {
    Result<CommandLine> parsed = parse_command_line(args);
    ASSERT_TRUE(parsed) << parsed.failure().text;
    EXPECT_EQ(page_request(parsed.value()), request);
    Result<Json> read = read_page_request(request.dump());
    ASSERT_TRUE(read) << read.failure().text;
    EXPECT_EQ(read.value(), request);
  }
  // Refused in turn: an id on a verb that changes nothing, an id with a slash, which is outside
  // the allowed characters, and an id that is a number instead of a string.
  for (const char* forged : {R"({"command":"status","requestId":"k"})",
                             R"({"command":"add","lines":["x"],"requestId":"../x"})",
                             R"({"command":"pause","requestId":7})"}) {
    EXPECT_FALSE(read_page_request(forged)) << forged;
  }
}

// `\r\n` counts as one break, and a final break ends the last line without opening another, so the
// first input gives two lines in the place of the dash. A blank line between two others is kept.
TEST(CommandLineParsing, StandardInputTakesThePlaceOfEachDash) {
  EXPECT_EQ(expand_standard_input({"first", "-", "last"}, "a [01:00]\r\nb\n"),
            Args({"first", "a [01:00]", "b", "last"}));
  EXPECT_EQ(expand_standard_input({"-"}, "no line break at the end"),
            Args({"no line break at the end"}));
  EXPECT_EQ(expand_standard_input({"-"}, "a\n\nb"), Args({"a", "", "b"}));
  EXPECT_EQ(expand_standard_input({"-"}, ""), Args({}));
}

// What the client sends the running copy for `add`: text lines, or a
// refusal that sends nothing.
TEST(CommandLineClient, AddSendsTitleTextAndRefusesWhatIsNone) {
  auto forwarded = [](Args lines, std::string input) {
    ClientEnvironment environment;
    environment.readStandardInput = [input] { return input; };
    lines.insert(lines.begin(), "add");
    return forwarded_arguments(parse_command_line(lines).value(), environment);
  };
  // For accepted input only, since value() needs a success. The first forwarded argument is the
  // JSON request; refusals are checked through `forwarded` directly.
  const auto sent = [&](Args lines, std::string input) {
    return Json::parse(forwarded(std::move(lines), std::move(input)).value().at(0))["lines"];
  };
  // The length is passed because a string built from the literal alone would stop at the NUL. The
  // 16 bytes include that NUL and the newline.
  EXPECT_EQ(sent({"-"}, std::string("Before\0After; 5\n", 16)), Json({"BeforeAfter; 5"}));
  // A tab becomes a space, but an escape byte is simply removed and the printable `[31m` after it
  // stays. Refusal texts differ here: they lose the whole sequence.
  EXPECT_EQ(sent({"Tab\there", "\x1b[31mred"}, ""), Json({"Tab here", "[31mred"}));
  // A line break inside one argument keeps the words apart.
  EXPECT_EQ(sent({"First line\nsecond", "a\r\nb\rc", "x\xE2\x80\xA8y  z"}, ""),
            Json({"First line second", "a b c", "x y  z"}));
  // Three NULs are still one line, though nothing is left of it after cleaning, so it is sent;
  // input without lines is refused.
  EXPECT_EQ(sent({"-"}, std::string("\0\0\0", 3)), Json({""}));  // the page adds no blank line
  EXPECT_EQ(forwarded({"-"}, "").failure().text,
            "quorvelle: standard input held no lines; nothing was added");
  // One bad line refuses the whole call, so the good line before it isn't added alone. The message
  // counts lines from 1.
  EXPECT_EQ(forwarded({"good", "bad \xff\xfe"}, "").failure().text,
            "quorvelle: line 2 is not valid UTF-8 text; nothing was added");
  // The running copy holds another process's request to the same rule.
  EXPECT_EQ(read_page_request(R"({"command":"add","lines":["a\u0000b\tc"]})").value()["lines"],
            Json({"ab c"}));
}

TEST(CommandLineClient, NoDataDirectoryYetMeansNoCopyRuns) {
  // A new user's first `add` starts the program rather than fail.
  EXPECT_EQ(running_copy_state("/nonexistent/quorvelle/quorvelle.lock"), CopyState::kNone);
}

// A copy that had the command line and ended before it answered may have
// saved the change: a change is "not confirmed", a read a plain failure.
TEST(CommandLineClient, ACopyThatEndsMidCommandLeavesAChangeNotConfirmed) {
  // Is there when asked, then fails the call itself, so the client can't tell whether the request
  // was carried out.
  class EndingCopy final : public shell::RunningCopy {
   public:
    bool wait_for(std::chrono::milliseconds) override { return true; }
    Result<int> forward(const std::vector<std::string>&) override {
      return Failure{shell::kCopyEndedMidCall, "", FailureCode::kCopyEndedMidCall};
    }
    Status start() override { return success(); }
  };
  const std::filesystem::path lock_file =
      std::filesystem::temp_directory_path() / ("quorvelle-client-" + std::to_string(::getpid()));
  // Has to stay in scope through the loop, so that the client finds the lock held. A successful
  // result may still contain no lock, hence both checks below.
  Result<std::optional<InstanceLock>> held = InstanceLock::take(lock_file);
  ASSERT_TRUE(held && held.value().has_value());  // a copy runs
  const std::pair<Args, int> cases[] = {
      {{"add", "x"}, kNotConfirmedExit},
      {{"complete", "--request-id=k"}, kNotConfirmedExit},
      {{"resume"}, kNotConfirmedExit},
      {{"focus"}, 1},
  };
  for (const auto& [args, code] : cases) {
    EndingCopy copy;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(send_to_running_copy(parse_command_line(args).value(), copy,
                                   {lock_file, [] { return std::string(); }}),
              code)
        << args[0];
    // Capturing starts and ends within each round, which ties a message to its row. EXPECT lets
    // the loop run on, so the lock file is removed even after a mismatch.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              code == 1 ? "Quorvelle ended before it answered\n"
                        : "Quorvelle ended before it confirmed this; the change may still be "
                          "applied\n");
  }
  std::filesystem::remove(lock_file);
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

// One list says which command lines change the tasks: the contract's.
TEST(CommandLineVerbs, TheChangesComeFromTheContract) {
  const std::vector<std::pair<Verb, bool>> verbs{
      {Verb::kAdd, true},     {Verb::kComplete, true},   {Verb::kPause, true},
      {Verb::kResume, true},  {Verb::kSpotlight, false}, {Verb::kFocus, false},
      {Verb::kStatus, false}, {Verb::kSync, false},      {Verb::kHistory, false},
      {Verb::kStart, false},
  };
  for (const auto& [verb, changes] : verbs) EXPECT_EQ(changes_tasks(verb), changes);
  // Commands are also looked up by name, and this name matches no verb in the table, so the string
  // overload needs its own checks.
  EXPECT_TRUE(changes_tasks(std::string_view("add-five-minutes")));  // the tray's
  EXPECT_FALSE(changes_tasks(std::string_view("panel-status")));
}

}  // namespace
}  // namespace quorvelle
