/*
 * Checks how a status travels between the page and those who show it. A read goes out as a command
 * line through PageCommandLines and comes back as a Result. In the other direction, publish takes
 * a status the page pushes and hands it on in two forms, and status-watch events tell the page
 * whether anyone follows.
 */
#include "host/panel/panel_status.h"

#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>
#include <future>

#include "host/command_line/page_command_lines.h"

namespace quorvelle {
namespace {

class PanelStatusTest : public ::testing::Test {
 protected:
  std::future<Result<std::string>> get() {
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto future = promise->get_future();
    panel_.get([promise](Result<std::string> status) { promise->set_value(std::move(status)); });
    return future;
  }

  asio::thread_pool pool_{1};
  // These lists come ahead of lines_ and panel_, whose callbacks write to them. panel_ is declared
  // after the lines_ it is given, so it is destroyed first.
  std::vector<Json> requests_;
  std::vector<std::pair<std::string, Json>> events_;
  std::vector<std::string> published_;
  std::vector<shell::TrayView> views_;
  PageCommandLines lines_{pool_.get_executor(),
                          [this](const Json& request) { requests_.push_back(request); }};
  PanelStatus panel_{lines_,
                     [this](std::string_view event, const Json& payload) {
                       events_.emplace_back(std::string(event), payload);
                     },
                     [this](const std::string& status, const shell::TrayView& view) {
                       published_.push_back(status);
                       views_.push_back(view);
                     }};
};

TEST_F(PanelStatusTest, AReadIsThePagesAnswerOrItsRefusal) {
  lines_.page_ready();
  auto read = get();
  auto refused = get();
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0], Json({{"command", "panel-status"}, {"id", 1}}));
  ASSERT_TRUE(
      lines_.answer({{"id", 1}, {"exitCode", 0}, {"output", "{\"line\":\"Write 24:13\"}"}}));
  ASSERT_TRUE(lines_.answer(
      {{"id", 2}, {"exitCode", 1}, {"output", "Quorvelle couldn't load your tasks: damaged"}}));
  // The page's text comes through as it is, without the line break a command line adds; exit code
  // 1 turns it into a failure.
  EXPECT_EQ(read.get().value(), "{\"line\":\"Write 24:13\"}");
  const Result<std::string> failed = refused.get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.failure().text, "Quorvelle couldn't load your tasks: damaged");
}

TEST_F(PanelStatusTest, ThePageIsToldWhileAnyoneFollowsAndToldAgainWhenItReloads) {
  panel_.page_ready();
  EXPECT_TRUE(events_.empty());
  // The second call changes nothing and sends nothing. A page that becomes ready is told again
  // just while someone follows, so the three events come from the first call, the reload and the
  // stop.
  panel_.set_following(true);
  panel_.set_following(true);
  panel_.page_ready();  // a page loaded again after its web process ended
  panel_.set_following(false);
  panel_.page_ready();
  const std::vector<std::pair<std::string, Json>> expected{
      {"status-watch", {{"on", true}}},
      {"status-watch", {{"on", true}}},
      {"status-watch", {{"on", false}}},
  };
  EXPECT_EQ(events_, expected);
}

TEST_F(PanelStatusTest, APushIsHandedOnAsJsonTextAndAsTheTraysView) {
  const Json pushed{{"line", "Write 24:12 (paused)"},
                    {"status", {{"title", "Write\x1b[2J"}, {"paused", true}}},
                    {"clock", "24:12"},
                    {"taskId", "t1"}};
  EXPECT_TRUE(panel_.publish({{"status", pushed}}));
  EXPECT_TRUE(
      panel_.publish({{"status", {{"line", "No active task"}, {"status", {{"title", nullptr}}}}}}));
  // A status that isn't an object, or a push that isn't one, is refused and reaches neither
  // callback, so two are counted below.
  EXPECT_FALSE(panel_.publish({{"status", "Write 24:12"}}));
  EXPECT_FALSE(panel_.publish(Json::array()));
  ASSERT_EQ(published_.size(), 2u);
  // The JSON text keeps the title's escape sequence, but the tray's view has it taken out and
  // shows Write. The null title of the second push becomes an empty text there.
  EXPECT_EQ(Json::parse(published_[0]), pushed);
  const std::vector<shell::TrayView> views{{true, true, "t1", "Write", "24:12", true},
                                           {true, false, "", "", "", false}};
  EXPECT_EQ(views_, views);
}

}  // namespace
}  // namespace quorvelle
