/*
 * Checks the queue between callers of the command line and the page that answers them. A test
 * plays both ends: the fixture's submit turns the answer callback into a future, the sender lambda
 * records what would go to the page, and answer or progress reports back by id. Ids count up from
 * 1, so the tests write them as literals. Requests are held until page_ready, and a limit of 300
 * ms ends those left unanswered. The last tests cover printable_text alone and
 * answer_forwarded_command_line, which sits in front of the same queue.
 */
#include "host/command_line/page_command_lines.h"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <future>
#include <thread>

#include "host/command_line/command_line.h"

namespace quorvelle {
namespace {

class PageCommandLinesTest : public ::testing::Test {
 protected:
  std::future<shell::CommandLineAnswer> submit(Json request) {
    // The callback outlives this function, so it shares ownership of the promise. It suits a line
    // with one answer: a second set_value would throw, which is why the progress test brings its
    // own callback.
    auto promise = std::make_shared<std::promise<shell::CommandLineAnswer>>();
    auto future = promise->get_future();
    lines_.submit(std::move(request),
                  [promise](shell::CommandLineAnswer answer) { promise->set_value(answer); });
    return future;
  }

  std::vector<Json> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

  // Members go in reverse order of declaration, so lines_ is destroyed first, while the executor,
  // the mutex and the vector its sender uses are still there.
  asio::thread_pool pool_{1};
  std::mutex mutex_;
  std::vector<Json> sent_;
  PageCommandLines lines_{pool_.get_executor(),
                          [this](const Json& request) {
                            std::lock_guard lock(mutex_);
                            sent_.push_back(request);
                          },
                          std::chrono::milliseconds(300)};
};

TEST_F(PageCommandLinesTest, RequestsWaitForThePageThenTheAnswerGoesToItsCaller) {
  auto status = submit({{"command", "status"}});
  auto complete = submit({{"command", "complete"}});
  EXPECT_TRUE(sent().empty());
  lines_.page_ready();
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[0], Json({{"command", "status"}, {"id", 1}}));
  EXPECT_EQ(sent()[1]["id"], 2);

  // Answered in the opposite order, to show that the id picks the caller and not the order of
  // arrival.
  ASSERT_TRUE(lines_.answer({{"id", 2}, {"exitCode", 1}, {"output", "No active task"}}));
  ASSERT_TRUE(lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "Write 24:13"}}));
  const shell::CommandLineAnswer failed = complete.get();
  EXPECT_EQ(failed.exitCode, 1);
  // Exit code 1 sends the output to err and 0 to out, with a line break added to either.
  EXPECT_EQ(failed.err, "No active task\n");
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(status.get().out, "Write 24:13\n");

  auto later = submit({{"command", "focus"}});
  EXPECT_EQ(sent().size(), 3u);  // sent at once now
  ASSERT_TRUE(lines_.answer({{"id", 3}, {"exitCode", 0}, {"output", ""}}));
  EXPECT_EQ(later.get().out, "");
}

TEST_F(PageCommandLinesTest, BadOrStrayAnswersAreRefusedAndLeaveTheCallerWaiting) {
  auto waiting = submit({{"command", "status"}});
  lines_.page_ready();
  // The waiting request has id 1, so id 9 is well formed but matches nothing. The other three
  // break one field's rule each.
  const std::pair<Json, const char*> cases[] = {
      {{{"id", 9}, {"exitCode", 0}, {"output", ""}}, "id: no command line waits for this answer"},
      {{{"id", -1}, {"exitCode", 0}, {"output", ""}}, "id: expected a whole number"},
      {{{"id", 1}, {"exitCode", 2}, {"output", ""}}, "exitCode: expected 0 or 1"},
      {{{"id", 1}, {"exitCode", 0}, {"output", 5}}, "output: expected a string"},
  };
  for (const auto& [answer, reason] : cases) {
    Status answered = lines_.answer(answer);
    ASSERT_FALSE(answered) << reason;
    EXPECT_EQ(answered.failure().text, reason);
  }
  // A wait of zero just looks at the future: timeout means that none of the refused answers used
  // up the request.
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  ASSERT_TRUE(lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "ok"}}));
  EXPECT_FALSE(lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "again"}}));
}

TEST_F(PageCommandLinesTest, APageThatNeverAnswersEndsTheCallWithAFailure) {
  // No page_ready here: the limit also runs while a request is still held. The five seconds only
  // bound the test, as the fixture's limit ends the call long before.
  auto unanswered = submit({{"command", "status"}});
  ASSERT_EQ(unanswered.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const shell::CommandLineAnswer answer = unanswered.get();
  EXPECT_EQ(answer.exitCode, 1);
  EXPECT_EQ(answer.err, "Quorvelle didn't answer in time\n");
}

// What a caller given up on hears is what happened: a change the page has
// may still be applied, one it never had never will be.
TEST_F(PageCommandLinesTest, ALateAnswerIsNotConfirmedOnlyWhereThePageMayStillApplyIt) {
  // Held past its limit, this change ends with plain 1 and not kNotConfirmedExit, since the page
  // hasn't seen it.
  auto never_sent = submit({{"command", "add"}, {"lines", {"Late probe"}}});
  ASSERT_EQ(never_sent.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(never_sent.get().exitCode, 1);
  lines_.page_ready();
  EXPECT_TRUE(sent().empty());  // withdrawn: the page never applies it

  // Both go to the page at once and time out alike, so the different exit codes come from the
  // commands: complete is a change, status just reads.
  auto change = submit({{"command", "complete"}});
  auto read = submit({{"command", "status"}});
  ASSERT_EQ(change.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const shell::CommandLineAnswer unconfirmed = change.get();
  EXPECT_EQ(unconfirmed.exitCode, kNotConfirmedExit);
  EXPECT_EQ(unconfirmed.err,
            "Quorvelle didn't confirm this in time; the change may still be applied\n");
  EXPECT_EQ(read.get().exitCode, 1);  // a read changes nothing
}

// A script that retries a change with the same request id applies it once:
// the retry waits for the first one's answer, or gets it again once given,
// even after the first caller was told "not confirmed".
TEST_F(PageCommandLinesTest, ARetriedRequestIdIsSentToThePageOnceAndGetsItsAnswer) {
  lines_.page_ready();
  const Json add{{"command", "add"}, {"lines", {"Late probe"}}, {"requestId", "probe-1"}};
  auto first = submit(add);
  ASSERT_EQ(first.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(first.get().exitCode, kNotConfirmedExit);
  // The first caller has timed out, but its request still counts as sent. The retry joins it,
  // while probe-2 is a change of its own despite the same command, so three submissions make two
  // sends.
  auto retry = submit(add);  // while the page still has the first
  auto other = submit({{"command", "add"}, {"lines", {"Other"}}, {"requestId", "probe-2"}});
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[0]["requestId"], "probe-1");

  ASSERT_TRUE(lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "Added 1 task"}}));
  EXPECT_EQ(retry.get().out, "Added 1 task\n");
  auto once_more = submit(add);  // answered now: the same answer, not sent
  EXPECT_EQ(once_more.get().out, "Added 1 task\n");
  EXPECT_EQ(sent().size(), 2u);

  // A read and a change without an id are sent each time.
  for (int i = 0; i < 2; ++i) {
    (void)submit({{"command", "status"}, {"requestId", "probe-1"}});
    (void)submit({{"command", "complete"}});
  }
  // Two earlier sends plus two in each of two rounds make six. The status line repeats probe-1 and
  // is sent anyway, as a request id matters for changes and not for reads.
  EXPECT_EQ(sent().size(), 6u);
  ASSERT_TRUE(lines_.answer({{"id", 2}, {"exitCode", 0}, {"output", "Added 1 task"}}));
  EXPECT_EQ(other.get().out, "Added 1 task\n");
}

TEST_F(PageCommandLinesTest, OnlyTheLastAnswersAreRememberedForRetries) {
  lines_.page_ready();
  const auto change = [](int n) {
    return Json{{"command", "pause"}, {"requestId", "r" + std::to_string(n)}};
  };
  // One more than the memory holds: storing the answer to the last request pushes out the one for
  // r1, the oldest.
  const int count = static_cast<int>(PageCommandLines::kRememberedAnswers) + 1;
  for (int n = 1; n <= count; ++n) {
    auto answered = submit(change(n));
    ASSERT_TRUE(lines_.answer({{"id", n}, {"exitCode", 0}, {"output", "Paused"}}));
    answered.get();
  }
  (void)submit(change(count));  // remembered
  EXPECT_EQ(sent().size(), static_cast<std::size_t>(count));
  (void)submit(change(1));  // forgotten: sent again
  EXPECT_EQ(sent().size(), static_cast<std::size_t>(count + 1));
}

TEST_F(PageCommandLinesTest, ProgressIsPrintedAndHoldsOffTheTimeLimitForEveryLine) {
  std::vector<shell::CommandLineAnswer> progress;
  std::mutex progress_mutex;
  auto done = std::make_shared<std::promise<shell::CommandLineAnswer>>();
  // Progress arrives through the same callback with final unset, so it's collected apart and the
  // promise is kept for the last answer.
  lines_.submit({{"command", "add"}}, [&, done](shell::CommandLineAnswer answer) {
    if (!answer.final) {
      std::lock_guard lock(progress_mutex);
      progress.push_back(answer);
      return;
    }
    done->set_value(answer);
  });
  // Gets no progress of its own: it shows that work on id 1 holds off the limit for the line
  // behind it as well.
  auto behind = submit({{"command", "status"}});
  lines_.page_ready();
  ASSERT_TRUE(lines_.progress({{"id", 1}, {"output", "Adding 80000 tasks\u2026"}}));
  // Well past the limit: a page at work isn't a page that never answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(behind.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  ASSERT_TRUE(lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "Added 80000 tasks"}}));
  EXPECT_EQ(done->get_future().get().out, "Added 80000 tasks\n");
  {
    std::lock_guard lock(progress_mutex);
    ASSERT_EQ(progress.size(), 1u);
    // Progress text goes to err, which leaves out to the final result.
    EXPECT_EQ(progress[0].err, "Adding 80000 tasks\u2026\n");
  }
  ASSERT_TRUE(lines_.answer({{"id", 2}, {"exitCode", 0}, {"output", "Write 24:13"}}));
  EXPECT_EQ(behind.get().out, "Write 24:13\n");
  EXPECT_FALSE(lines_.progress({{"id", 1}, {"output", "late"}}));
}

TEST_F(PageCommandLinesTest, ALostPageFailsEveryWaitingLineAndTheNextPageTakesNewOnes) {
  lines_.page_ready();
  auto sent_change = submit({{"command", "complete"}});
  auto sent_read = submit({{"command", "status"}});
  // With false, another page may come: lines already sent end now, and the queue holds new ones as
  // it did before the first page_ready.
  lines_.page_lost(false);
  auto queued = submit({{"command", "status"}});
  // The view may have saved the change before it went.
  const shell::CommandLineAnswer lost = sent_change.get();
  EXPECT_EQ(lost.exitCode, kNotConfirmedExit);
  EXPECT_EQ(lost.err,
            "Quorvelle's view stopped before it confirmed this; the change may still be "
            "applied\n");
  EXPECT_EQ(sent_read.get().err, "Quorvelle's view stopped before it answered\n");
  EXPECT_EQ(sent().size(), 2u);  // the new one waits for the new page
  lines_.page_ready();
  ASSERT_EQ(sent().size(), 3u);
  // Ids carry on across pages: 1 and 2 went to the lost page, so this request has 3.
  ASSERT_TRUE(lines_.answer({{"id", 3}, {"exitCode", 0}, {"output", "ok"}}));
  EXPECT_EQ(queued.get().out, "ok\n");

  lines_.page_lost(true);  // no page will come again: refused at once
  EXPECT_EQ(submit({{"command", "status"}}).get().err,
            "Quorvelle's view has stopped: close Quorvelle and open it again\n");
}

TEST(PrintableText, EscapeSequencesAndControlsAreTakenOut) {
  // Whole escape sequences go, and so does an unfinished one. The lone C1 control is dropped but
  // the 2J after it stays. Line breaks, tabs and Hebrew or Arabic letters are kept, while
  // invisible direction marks are removed. The C1 literal is split in two because a hex escape
  // would take the following 2 as another digit.
  const std::pair<const char*, const char*> cases[] = {
      {"Write \x1b[31mred\x1b[0m report", "Write red report"},
      {"Title \x1b]0;pwned\x07 here", "Title  here"},
      {"Title \x1b]8;;http://x\x1b\\link", "Title link"},
      {"bell\x07 back\b null\x7f", "bell back null"},
      {"C1 \xc2\x9b"
       "2J csi",
       "C1 2J csi"},
      {"Line one\nLine\ttwo \u00e9\u2026", "Line one\nLine\ttwo \u00e9\u2026"},
      {"dangling \x1b[", "dangling "},
      {"Invoice \u202eexe.pdf\u202c \u2066x\u2069 \u200f\u061c", "Invoice exe.pdf x "},
      {"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627",
       "\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"},
  };
  for (const auto& [text, kept] : cases) EXPECT_EQ(printable_text(text), kept) << text;
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

TEST_F(PageCommandLinesTest, AForwardedLineIsRefusedSentToThePageOrShowsTheWindow) {
  int shown = 0;
  std::vector<shell::CommandLineAnswer> answers;
  const auto answer = [&answers](shell::CommandLineAnswer a) { answers.push_back(a); };
  const auto forward = [&](std::vector<std::string> args) {
    answer_forwarded_command_line(
        args, lines_, [&shown] { ++shown; }, answer);
  };
  forward({"status", "--json"});  // arguments, not a request
  forward({R"({"command":"dance"})"});
  forward({R"({"command":"add","lines":[]})"});
  forward({R"({"command":"pause","lines":["x"]})"});
  forward({});
  forward({page_request(parse_command_line({"status", "--json"}).value()).dump()});
  lines_.page_ready();
  // The first five calls are answered without waiting for a page: four refusals with exit code 2,
  // then the empty line, which shows the window and exits with 0. The sixth is a valid request and
  // still waits for its answer.
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(answers[0].err, "quorvelle: expected one request\n");
  EXPECT_EQ(answers[1].err, "quorvelle: unknown command: dance\n");
  EXPECT_EQ(answers[2].err, "quorvelle: unexpected `lines` for add\n");
  EXPECT_EQ(answers[3].err, "quorvelle: unexpected `lines` for pause\n");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(answers[i].exitCode, 2);
  EXPECT_EQ(answers[4].exitCode, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(sent(), std::vector<Json>({{{"command", "status"}, {"json", true}, {"id", 1}}}));
  ASSERT_TRUE(lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "{}"}}));
  EXPECT_EQ(answers.size(), 6u);
}

}  // namespace
}  // namespace quorvelle
