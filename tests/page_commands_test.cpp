/*
 * Sends the page's commands through dispatch_command by name and JSON text, and checks the answer,
 * the files written and the calls made on a fake window. The Dispatcher fixture owns a worker
 * pool, a store and the context that ties them together; its call() turns the asynchronous answer
 * into a plain result. Two further fixtures build on it and plug settings, alerts or the history
 * log into the same context. The tests that need several workers or a throwing window set up a
 * context of their own.
 */
#include "host/page_calls/page_commands.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <fstream>
#include <future>

#include "fake_shell.h"
#include "state/file_system.h"
#include "temp_dir.h"
#include "test_support.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;
using testing::FakeWindow;

class Dispatcher : public testing::TempDirTest {
 protected:
  // The context holds either a store or the failure to report in its place. It starts with the
  // failure, and a working store is put in here.
  void SetUp() override {
    TempDirTest::SetUp();
    store_.emplace(posix_file_system(), state_dir());
    context_.store = &*store_;
  }

  // Dispatches one call and waits for its answer, checking it comes once.
  Result<std::string> call(const std::string& name, const Json& args) {
    // Shared with the callback, which holds its own references, so an answer that came after this
    // function returned would still find them alive.
    auto answered = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto answer = promise->get_future();
    ::testing::internal::CaptureStdout();
    dispatch_command(context_, name, args.dump(), window_,
                     [answered, promise](Result<std::string> result) {
                       // Only the first answer fills the promise, as a second set_value would
                       // throw. Later ones are just counted, for the check below.
                       if (answered->fetch_add(1) == 0) promise->set_value(std::move(result));
                     });
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The command's task has ended once a task posted after it runs on the
    // single worker: a second answer would have arrived by then.
    std::promise<void> drained;
    asio::post(pool_, [&drained] { drained.set_value(); });
    drained.get_future().wait();
    // Taken after the worker has drained, so it holds what the command printed up to its very end.
    out_ = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(answered->load(), 1) << name;
    return answer.get();
  }

  // A valid document whose task also has a color key the state doesn't know, so that a save can be
  // seen to drop it.
  static Json state_argument() {
    return Json::parse(testing::minimal_document(R"(,"color":"red")"));
  }

  // One worker, because the draining in call() relies on tasks running one after another. Declared
  // before context_, whose initializer takes its executor, since members are built in the order
  // they are declared.
  asio::thread_pool pool_{1};
  std::optional<StateStore> store_;
  CommandContext context_{pool_.get_executor(), asio::make_strand(pool_.get_executor()),
                          Failure{"no store", ""}};
  FakeWindow window_;
  // What the latest call printed; the next call replaces it.
  std::string out_;
};

// A different case, a trailing space and an empty name all miss. The name is echoed as it came, so
// the empty one gives two spaces in a row: "command  not found".
TEST_F(Dispatcher, UnknownNamesAreRefusedByExactMatch) {
  for (const char* name : {"Load_State", "", "load_state ", "nope"}) {
    Result<std::string> result = call(name, Json::object());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().text, std::string("command ") + name + " not found");
  }
  EXPECT_TRUE(window_.calls.empty());
}

// The state here would be refused by save_state, but load_state takes no such argument and doesn't
// look at it. With nothing saved yet, it answers with a state without tasks.
TEST_F(Dispatcher, LoadStateIgnoresExtraArguments) {
  Result<std::string> result = call("load_state", Json{{"state", 5}});
  ASSERT_TRUE(result) << result.failure().text;
  const Json state = Json::parse(result.value());
  EXPECT_EQ(state["meta"]["appVersion"], "1.0.0");
  EXPECT_TRUE(state["tasks"].empty());
}

TEST_F(Dispatcher, SaveStateAnswersWithTheStampedCopyWithoutUnknownKeys) {
  Result<std::string> result = call("save_state", Json{{"other", 1}, {"state", state_argument()}});
  ASSERT_TRUE(result) << result.failure().text;
  const Json saved = Json::parse(result.value());
  Json expected = state_argument();
  expected["tasks"][0].erase("color");
  // The time in meta is set during the save and can't be known beforehand, so meta is copied over
  // for the comparison and checked on its own below.
  expected["meta"] = saved["meta"];
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(saved["meta"]["appVersion"], "1.0.0");
  EXPECT_TRUE(saved["meta"]["lastSavedAt"].get<std::string>().ends_with("+00:00"));
  EXPECT_EQ(testing::read_file(state_file()), result.value());
  EXPECT_EQ(out_, "State saved successfully\n");
}

// Arguments are checked before the command starts, so a refusal leaves no state directory, no
// window call and no output. A fault deep in the state is named by its full path, as in
// state.tasks[0].history.
TEST_F(Dispatcher, BadArgumentsNameCommandAndKeyAndRunNoBody) {
  Json no_history = state_argument();
  no_history["tasks"][0].erase("history");
  struct Case {
    const char* name;
    Json args;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"save_state", Json::object(),
       "invalid argument `state` for command `save_state`: state: missing required key"},
      {"save_state", Json{{"state", no_history}},
       "invalid argument `state` for command `save_state`: state.tasks[0].history: missing "
       "required key"},
      {"set_always_on_top", Json{{"enabled", "true"}},
       "invalid argument `enabled` for command `set_always_on_top`: expected a boolean"},
      {"set_always_on_top", Json::array(),
       "invalid arguments for command `set_always_on_top`: not a JSON object"},
  };
  for (const Case& c : cases) {
    Result<std::string> result = call(c.name, c.args);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.failure().text, c.text);
  }
  EXPECT_FALSE(fs::exists(state_dir()));
  EXPECT_TRUE(window_.calls.empty());
  EXPECT_EQ(out_, "");
}

TEST_F(Dispatcher, StateFailuresCarryTheCommandPrefixTheStepAndTheOsReason) {
  // A plain file where the directory should be makes creating it fail, for root too, which a
  // permission change wouldn't.
  testing::write_file(state_dir(), "not a directory");
  Result<std::string> loaded = call("load_state", Json::object());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.failure().text,
            "Failed to load state: Failed to create app data directory: Not a directory");
  Result<std::string> saved = call("save_state", Json{{"state", state_argument()}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text,
            "Failed to save state: Failed to create app data directory: Not a directory");

  // With no cause given, the text ends after the step, without a colon and an empty reason.
  context_.store = Failure{"Failed to get app data directory", ""};
  EXPECT_EQ(call("load_state", Json::object()).failure().text,
            "Failed to load state: Failed to get app data directory");
}

// With four workers it is the context's strand that keeps the saves apart and in order. The forty
// calls are sent without waiting; the file must end with score 40 and the backup with the save
// before it, 39. Saves that overtook one another could leave other numbers.
TEST_F(Dispatcher, StateFileCommandsRunOneAtATimeInArrivalOrder) {
  asio::thread_pool pool(4);
  CommandContext context{pool.get_executor(), asio::make_strand(pool.get_executor()), &*store_};
  std::atomic<int> answered = 0;
  ::testing::internal::CaptureStdout();
  for (int score = 1; score <= 40; ++score) {
    Json state = state_argument();
    state["score"] = score;
    dispatch_command(context, "save_state", Json{{"state", state}}.dump(), window_,
                     [&answered](Result<std::string> result) {
                       EXPECT_TRUE(result);
                       ++answered;
                     });
  }
  // Waits for the queued saves to finish. Until then the callbacks still use answered, and the
  // files may still change.
  pool.join();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(answered.load(), 40);
  EXPECT_EQ(Json::parse(testing::read_file(state_file()))["score"], 40);
  EXPECT_EQ(Json::parse(testing::read_file(backup_file()))["score"], 39);
}

TEST_F(Dispatcher, WindowCommandsAnswerNullOrTheirFailureText) {
  Result<std::string> pinned = call("set_always_on_top", Json{{"enabled", false}});
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned.value(), "null");
  EXPECT_EQ(call("enable_focus_mode", Json::object()).value(), "null");
  // The arguments become the text null here, which a command that needs none accepts, while
  // set_always_on_top refuses an array.
  EXPECT_EQ(call("disable_focus_mode", nullptr).value(), "null");
  // Forgets the calls made so far, so that the list below holds just those of the next two
  // commands.
  window_.calls.clear();
  EXPECT_EQ(call("set_see_through", Json{{"enabled", true}}).value(), "null");
  EXPECT_EQ(call("shrink_to_corner", Json::object()).value(), "null");
  EXPECT_EQ(window_.calls, (std::vector<std::string>{"see_through true", "size 340x240"}));
  EXPECT_EQ(call("set_see_through", Json::object()).failure().text,
            "invalid argument `enabled` for command `set_see_through`: missing required key");

  // Makes the fake window's centering fail, a step of disable_focus_mode, to see its reason passed
  // on to the page.
  window_.failing = "center";
  Result<std::string> failed = call("disable_focus_mode", Json::object());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.failure().text, "Failed to center window: event loop closed");
}

TEST_F(Dispatcher, TheSpotlightsKeyReachesTheWindowOrIsRefusedWithWhy) {
  const Json rect{{"x", 144.5}, {"y", 290.25}, {"width", 112}, {"height", 42}};
  // Nested braces become an object when every item is a pair starting with a string, and an array
  // otherwise: behind is an object, color an array.
  const Json key{{"clock", rect},
                 {"changes", rect},
                 {"behind", {{"x", 132}, {"y", 311.5}}},
                 {"color", {255, 107, 107}}};
  EXPECT_EQ(call("key_see_through_clock", Json{{"key", key}}).value(), "null");
  EXPECT_EQ(call("key_see_through_clock", Json{{"key", nullptr}}).value(), "null");
  EXPECT_EQ(window_.calls, (std::vector<std::string>{
                               "clock_key 144.5,290.25 112x42 rgb 255,107,107", "clock_key none"}));
  const std::string refused = "invalid argument `key` for command `key_see_through_clock`: ";
  struct Case {
    const char* what;
    Json key;
    std::string text;
  };
  // Each copy below spoils one part of the valid key, so the refusal can come from that part
  // alone.
  Json no_color = key;
  no_color.erase("color");
  Json bright = key;
  bright["color"] = {256, 0, 0};
  Json inside_out = key;
  inside_out["clock"]["width"] = -1;
  Json far = key;
  far["behind"]["y"] = 1e9;
  const Case cases[] = {
      {"no colour", no_color, refused + "expected `color` as [red, green, blue]"},
      {"a channel past 255", bright,
       refused + "expected `color` as [red, green, blue], each 0 to 255"},
      {"a negative width", inside_out, refused + "clock: `width` is out of range"},
      {"a point far off", far, refused + "behind: `y` is out of range"},
      {"not an object", Json("here"), refused + "expected an object or null"},
  };
  for (const Case& each : cases) {
    Result<std::string> answer = call("key_see_through_clock", Json{{"key", each.key}});
    ASSERT_FALSE(answer) << each.what;
    EXPECT_EQ(answer.failure().text, each.text) << each.what;
  }
  // Still the two calls from the start of the test: no refused key reached the window.
  EXPECT_EQ(window_.calls.size(), 2U);
}

// A window whose operation throws: the call must still be answered.
class ThrowingWindow : public FakeWindow {
  // Throws instead of returning a failed Status, so the error takes a path that the failing
  // setting of FakeWindow doesn't.
  Status set_size(double, double) override { throw std::runtime_error("boom"); }
};

TEST(DispatcherFailure, ACommandThatThrowsIsAnsweredWithAFailureText) {
  asio::thread_pool pool(1);
  ThrowingWindow window;
  CommandContext context{pool.get_executor(), asio::make_strand(pool.get_executor()),
                         Failure{"no store", ""}};
  std::promise<Result<std::string>> promise;
  dispatch_command(
      context, "enable_focus_mode", "{}", window,
      [&promise](Result<std::string> result) { promise.set_value(std::move(result)); });
  Result<std::string> result = promise.get_future().get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.failure().text, "command enable_focus_mode failed: boom");
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

// Adds a settings store and callbacks that note what they are given and report success, so a test
// can see what would have been shown, played or withdrawn.
class AlertAndSettingsCommands : public Dispatcher {
 protected:
  void SetUp() override {
    Dispatcher::SetUp();
    settings_.emplace(posix_file_system(), root_ / "config" / "settings.json");
    context_.settings = &*settings_;
    context_.notify = [this](const shell::Notification& notification) {
      shown_.push_back(notification.title);
      return success();
    };
    context_.playSound = [this](std::string_view event, std::string_view) {
      sounds_.emplace_back(event);
      return success();
    };
    context_.withdrawNotification = [this](const std::string& id) {
      withdrawn_.push_back(id);
      return success();
    };
    context_.addTimeOffer = &offer_;
  }

  AddTimeOffer offer_;
  std::vector<std::string> withdrawn_;
  std::optional<SettingsStore> settings_;
  std::vector<std::string> shown_;
  std::vector<std::string> sounds_;
};

TEST_F(AlertAndSettingsCommands, AnAlertShowsAndSoundsAsTheSavedSettingsSay) {
  const Json time_up{
      {"kind", "time-up"}, {"taskId", "a"}, {"title", "Write"}, {"count", 1}, {"next", nullptr}};
  EXPECT_EQ(call("show_alert", time_up).value(), R"({"shown":true,"sounded":true})");
  EXPECT_EQ(shown_, std::vector<std::string>{"Time's up: Write"});
  EXPECT_EQ(sounds_, std::vector<std::string>{"complete"});

  // The whole set is loaded, changed in one place and sent back, because save_settings refuses a
  // set with a key missing. The sound has its own switch and goes on playing.
  Json switches = Json::parse(call("load_settings", Json::object()).value());
  EXPECT_EQ(switches["alertWhenTimeRunsOut"], true);
  switches["alertWhenTimeRunsOut"] = false;
  ASSERT_TRUE(call("save_settings", Json{{"settings", switches}}));
  EXPECT_EQ(call("show_alert", time_up).value(), R"({"shown":false,"sounded":true})");
  EXPECT_EQ(shown_.size(), 1u);
  // Saved for the next run, too.
  EXPECT_FALSE(
      SettingsStore(posix_file_system(), settings_->path()).current().alertWhenTimeRunsOut);
}

// Withdrawing has two effects to check: the notification's id goes to the desktop, and no offer of
// more time is left to take for the task.
TEST_F(AlertAndSettingsCommands, AWithdrawnAlertGoesWithItsOffer) {
  const Json time_up{
      {"kind", "time-up"}, {"taskId", "a"}, {"title", "Write"}, {"count", 1}, {"next", "Read"}};
  ASSERT_TRUE(call("show_alert", time_up));
  ASSERT_TRUE(call("withdraw_alert", Json::object()));
  EXPECT_EQ(withdrawn_, std::vector<std::string>{kAlertNotificationId});
  // A "+5 min" pressed on a copy the desktop still shows adds nothing.
  EXPECT_FALSE(offer_.take("a"));
}

TEST_F(AlertAndSettingsCommands, MalformedAlertsAndSettingsAreRefusedAndChangeNothing) {
  // The alert's fields are the arguments themselves and not nested under a key, yet the failure
  // calls them `alert`.
  Result<std::string> alert = call("show_alert", Json{{"kind", "time-up"}});
  ASSERT_FALSE(alert);
  EXPECT_EQ(alert.failure().text,
            "invalid argument `alert` for command `show_alert`: taskId: missing required key");
  // A set with one key isn't merged into the settings in use: it is refused whole, so playSound
  // stays true and no file is written.
  Result<std::string> saved = call("save_settings", Json{{"settings", {{"playSound", false}}}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(
      saved.failure().text,
      "invalid argument `settings` for command `save_settings`: alertWhenTimeRunsOut: missing");
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(settings_->current().playSound);
  EXPECT_FALSE(fs::exists(settings_->path()));
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

// The log gets no clock of its own here, so the tests don't compare stamps; the since used below
// lies far enough back to let the new events through.
class HistoryCommands : public Dispatcher {
 protected:
  void SetUp() override {
    Dispatcher::SetUp();
    history_.emplace(posix_file_system(), state_dir());
    context_.history = &*history_;
  }
  std::optional<HistoryLog> history_;
};

TEST_F(HistoryCommands, AppendedEventsAreLoadedAndExportedWhereTheUserChose) {
  const Json event{{"taskId", "a"},      {"title", "Write"},    {"budgetSeconds", 600},
                   {"usedSeconds", 540}, {"kind", "completed"}, {"addedSeconds", 0},
                   {"scoreChange", 2}};
  ASSERT_TRUE(call("append_history", Json{{"events", {event, event}}}));
  const Json loaded =
      Json::parse(call("load_history", Json{{"since", "2000-01-01T00:00:00.000Z"}}).value());
  EXPECT_EQ(loaded["events"].size(), 2u);
  EXPECT_EQ(loaded["skipped"], 0);
  EXPECT_EQ(loaded["events"][0]["title"], "Write");

  // Plays the user's choice in the save dialog. The answer is that path as a JSON string, or null
  // once the choice is reset.
  window_.chosen_file = (root_ / "export.csv").string();
  EXPECT_EQ(Json::parse(call("export_history_csv", Json::object()).value()), *window_.chosen_file);
  std::ifstream csv(*window_.chosen_file);
  std::string header;
  // getline removes the line feed but not the carriage return before it, so the expected header
  // ends in one.
  std::getline(csv, header);
  EXPECT_EQ(header,
            "date,time,title,budget minutes,used minutes,outcome,score change,away from,away "
            "until,away cause,given back\r");
  window_.chosen_file.reset();  // cancelled
  EXPECT_EQ(call("export_history_csv", Json::object()).value(), "null");
}

// The event without a title comes first, so the reason names position 0 and the good one after it
// must still be written. The page learns of the refusal in a successful answer, and the same
// reason goes to stderr once.
TEST_F(HistoryCommands, AMalformedEventIsLeftOutOnceAndTheOthersWritten) {
  const Json good{{"taskId", "b"},      {"title", "Write"},    {"budgetSeconds", 600},
                  {"usedSeconds", 540}, {"kind", "completed"}, {"addedSeconds", 0},
                  {"scoreChange", 2}};
  ::testing::internal::CaptureStderr();
  Result<std::string> answered =
      call("append_history", Json{{"events", {{{"taskId", "a"}, {"kind", "completed"}}, good}}});
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(answered) << answered.failure().text;
  EXPECT_EQ(Json::parse(answered.value()),
            (Json{{"written", 1}, {"refused", {"events[0].title: missing"}}}));
  EXPECT_EQ(err, "History events left out: events[0].title: missing\n");
  const Json loaded = Json::parse(call("load_history", Json::object()).value());
  ASSERT_EQ(loaded["events"].size(), 1u);
  EXPECT_EQ(loaded["events"][0]["taskId"], "b");
}

}  // namespace
}  // namespace quorvelle
