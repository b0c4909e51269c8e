/*
 * Follows history events from the page's JSON into the log file and out again as CSV. Page events
 * go through read_page_history_events, which takes the well-formed ones and gives reasons for the
 * rest; HistoryLog stamps and appends them as JSON lines and reads them back. The log tests share
 * a fixture whose clock they move by hand, and some write straight to the file between two appends
 * to play a crash or damage. Times, event checks and CSV output are tested without a log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "faulty_file_system.h"
#include "history/history_csv.h"
#include "history/history_log.h"
#include "history/history_time.h"
#include "temp_dir.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A valid completed event with the given keys replaced or added. A key can be set to null this way
// but not taken out.
Json page_event(Json changes = Json::object()) {
  Json event{{"taskId", "a"},       {"title", "Write the report"}, {"budgetSeconds", 1500},
             {"usedSeconds", 1320}, {"kind", "completed"},         {"addedSeconds", 300},
             {"scoreChange", 2}};
  for (const auto& [key, value] : changes.items()) event[key] = value;
  return event;
}

// Valid as it stands: 06:50 to 07:10 is 20 minutes, the 1200 seconds used. The caller's changes
// are laid on last, so they win.
Json away_event(Json changes = Json::object()) {
  Json event = page_event({{"kind", "away"},
                           {"scoreChange", 0},
                           {"usedSeconds", 1200},
                           {"from", "2026-12-17T06:50:00.123Z"},
                           {"until", "2026-12-17T07:10:00.123Z"},
                           {"cause", "sleep"},
                           {"givenBack", true}});
  for (const auto& [key, value] : changes.items()) event[key] = value;
  return event;
}

// Goes through read_page_history_events instead of filling the structs, so the items must be
// valid. A refused one fails the test, but the events taken are still returned.
std::vector<HistoryEvent> events_of(std::initializer_list<Json> items) {
  Json events = Json::array();
  for (const Json& item : items) events.push_back(item);
  PageHistoryEvents read = read_page_history_events(events);
  // The streamed reason is evaluated only when the check fails, so front() isn't called on an
  // empty list.
  EXPECT_TRUE(read.refused.empty()) << read.refused.front();
  return read.events;
}

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HistoryLogTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The clock reads now_ through this instead of copying it, so a test that moves now_ changes
    // the next stamp.
    log_.emplace(posix_file_system(), state_dir(), [this] { return now_; });
  }

  std::chrono::system_clock::time_point now_ =
      std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 6h + 50min + 123ms;
  std::optional<HistoryLog> log_;
};

TEST_F(HistoryLogTest, EventsAreAppendedStampedAndReadBack) {
  ASSERT_TRUE(log_->append(events_of({page_event(), page_event({{"kind", "ran_out"}})})));
  now_ += 24h;
  ASSERT_TRUE(
      log_->append(events_of({page_event({{"kind", "deleted"}, {"title", "Ünïcode, \"quoted\""}}),
                              away_event(), page_event({{"kind", "restored"}})})));
  EXPECT_TRUE(read(log_->path()).starts_with(R"({"at":"2026-12-17T06:50:00.123Z","taskId":"a")"));

  Result<HistoryRead> all = log_->read();
  ASSERT_TRUE(all) << all.failure().text;
  ASSERT_EQ(all.value().events.size(), 5u);
  EXPECT_EQ(all.value().events[4].kind, HistoryEventKind::kRestored);
  // The interval comes from the event, not the clock: this one was stamped on the 18th but still
  // lies on the 17th.
  EXPECT_EQ(all.value().events[3].away,
            (AwayInterval{"2026-12-17T06:50:00.123Z", "2026-12-17T07:10:00.123Z", AwayCause::kSleep,
                          true}));
  EXPECT_EQ(all.value().events[1].kind, HistoryEventKind::kRanOut);
  EXPECT_EQ(all.value().events[1].usedSeconds, 1320);
  EXPECT_EQ(all.value().events[2].at, "2026-12-18T06:50:00.123Z");
  EXPECT_EQ(all.value().events[2].title, "Ünïcode, \"quoted\"");

  // The bound falls between the two appends, so the first two events drop out and the deleted one
  // moves from position 2 to 0.
  Result<HistoryRead> recent = log_->read("2026-12-18T00:00:00.000Z");
  ASSERT_EQ(recent.value().events.size(), 3u);
  EXPECT_EQ(recent.value().events[0].kind, HistoryEventKind::kDeleted);
}

// An event sent with a device and a syncRecord keeps its own time, while one without them is
// stamped by the log's clock, even within the same append.
TEST_F(HistoryLogTest, WhatAnotherMachineDidKeepsItsNameAndItsTime) {
  ASSERT_TRUE(
      log_->append(events_of({page_event({{"device", "laptop"},
                                          {"syncRecord", "laptop0000000000:7"},
                                          {"at", "2026-12-16T20:00:00.000Z"}}),
                              page_event({{"kind", "edit_lost"}, {"title", "Draft v2"}})})));
  Result<HistoryRead> all = log_->read();
  ASSERT_TRUE(all);
  ASSERT_EQ(all.value().events.size(), 2u);
  EXPECT_EQ(all.value().events[0].at, "2026-12-16T20:00:00.000Z");
  EXPECT_EQ(all.value().events[0].device, "laptop");
  EXPECT_EQ(all.value().events[0].syncRecord, "laptop0000000000:7");
  EXPECT_EQ(all.value().events[1].at, "2026-12-17T06:50:00.123Z");
  EXPECT_EQ(all.value().events[1].kind, HistoryEventKind::kEditLost);
  EXPECT_EQ(history_event_json(all.value().events[1]).count("device"), 0u);
}

TEST_F(HistoryLogTest, DamagedLinesAreSkippedWithALineEachAndTheRestIsRead) {
  ASSERT_TRUE(log_->append(events_of({page_event()})));
  {
    std::ofstream out(log_->path(), std::ios::app);
    out << "{\"at\":\"2026-12-17T07:00:00.000Z\",\"taskId\":\"b\"\n"  // cut short
        << "\xff\xfe not even text\n"
        << "\n"
        << R"({"at":"yesterday","taskId":"c","title":"x","budgetSeconds":1,"usedSeconds":1,"kind":"completed","addedSeconds":0,"scoreChange":2})"
        << "\n";
  }
  ASSERT_TRUE(log_->append(events_of({page_event({{"taskId", "after"}})})));
  ::testing::internal::CaptureStderr();
  Result<HistoryRead> read = log_->read();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value().skipped, 3u);
  ASSERT_EQ(read.value().events.size(), 2u);
  EXPECT_EQ(read.value().events[1].taskId, "after");
  EXPECT_NE(err.find("Skipping line 2 of " + log_->path().string() + ": "), std::string::npos)
      << err;
  EXPECT_NE(err.find("Skipping line 5 of"), std::string::npos) << err;
  EXPECT_NE(err.find("at: not a time"), std::string::npos) << err;
}

// A line's time in any RFC 3339 form of UTC is read, and kept in the one
// form the log writes.
TEST(HistoryTime, ReadsAnyUtcFormAndKeepsTheLogsOwn) {
  // Each text with the form to keep, or nullopt where it must be refused. Fractions come out as
  // three digits, so .5 becomes .500. A second of 60 is allowed, and 29 February passes in 2028
  // but not in 2027. An offset of +01:00 is refused rather than converted.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"2026-12-23T19:00:00.123Z", "2026-12-23T19:00:00.123Z"},
      {"2026-12-23T19:00:00Z", "2026-12-23T19:00:00.000Z"},
      {"2026-12-23t19:00:00.5z", "2026-12-23T19:00:00.500Z"},
      {"2026-12-23 19:00:00.123456789+00:00", "2026-12-23T19:00:00.123Z"},
      {"2026-12-23T19:00:00-00:00", "2026-12-23T19:00:00.000Z"},
      {"2028-02-29T23:59:60Z", "2028-02-29T23:59:60.000Z"},
      {"2026-12-23T19:00:00+01:00", std::nullopt},
      {"2026-12-23T19:00:00", std::nullopt},
      {"2026-12-23T19:00:00.Z", std::nullopt},
      {"2027-02-29T10:00:00Z", std::nullopt},
      {"2026-13-01T10:00:00Z", std::nullopt},
      {"2026-12-23T24:00:00Z", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& [text, kept] : cases) EXPECT_EQ(history_time(text), kept) << text;
}

TEST_F(HistoryLogTest, ALineWithoutMillisecondsIsRead) {
  ASSERT_TRUE(log_->append(events_of({page_event()})));
  {
    std::ofstream out(log_->path(), std::ios::app);
    out << R"({"at":"2026-12-23T19:00:00Z","taskId":"c","title":"x","budgetSeconds":1,"usedSeconds":1,"kind":"completed","addedSeconds":0,"scoreChange":2})"
        << "\n";
  }
  Result<HistoryRead> read = log_->read();
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value().skipped, 0u);
  ASSERT_EQ(read.value().events.size(), 2u);
  EXPECT_EQ(read.value().events[1].at, "2026-12-23T19:00:00.000Z");
}

// Reading before anything was written succeeds with no events and must not create the file.
TEST_F(HistoryLogTest, NoFileIsNoHistoryAndAFailedAppendLeavesNoHalfLine) {
  Result<HistoryRead> empty = log_->read();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.value().events.empty());
  EXPECT_FALSE(fs::exists(log_->path()));

  testing::FaultyFileSystem files;
  HistoryLog faulty(files, state_dir());
  ASSERT_TRUE(faulty.append(events_of({page_event()})));
  // Names the operation and the file that fail from here on. One append has succeeded by now, so
  // there is an event on disk that the failed one could damage.
  files.failing = "append_to_file history.jsonl";
  Status failed = faulty.append(events_of({page_event()}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.failure().text, "Failed to write the history");
  EXPECT_EQ(failed.failure().cause, "No space left on device");
  EXPECT_EQ(faulty.read().value().events.size(), 1u);
}

// Each bad event sits between two good ones, so its reason must name position 1 and both
// neighbours must still be taken.
TEST(HistoryEvents, MalformedEventsAreLeftOutNamingTheFieldAndTheRestTaken) {
  // 1e12 is held as a floating-point number, so it is refused as not whole, not as out of range.
  // The keys allowed depend on the kind: cause is unknown on a completed event but known on an
  // away one. The away event with from alone lacks cause and givenBack too, yet one reason is
  // given per event.
  const std::pair<Json, const char*> cases[] = {
      {page_event({{"kind", "won"}}),
       "events[1].kind: expected \"completed\", \"ran_out\", \"time_added\", \"deleted\", "
       "\"away\", \"time_given_back\", \"edit_lost\" or \"restored\""},
      {page_event({{"usedSeconds", -5}}), "events[1].usedSeconds: out of range (0 to 2147483647)"},
      {page_event({{"budgetSeconds", 1e12}}), "events[1].budgetSeconds: expected a whole number"},
      {page_event({{"scoreChange", 3}}), "events[1].scoreChange: out of range (-1 to 2)"},
      {page_event({{"title", nullptr}}), "events[1].title: expected a string"},
      {page_event({{"at", "2020-01-01T00:00:00.000Z"}}),
       "events[1].at: only for what another machine did"},
      {page_event({{"device", "laptop"}}), "events[1].device: goes with syncRecord"},
      {page_event({{"device", ""}, {"syncRecord", "a:1"}}),
       "events[1].device: expected 1 to 200 bytes"},
      {page_event({{"device", "laptop"}, {"syncRecord", "a:1"}, {"at", "now"}}),
       "events[1].at: not a time"},
      {page_event({{"taskId", std::string(10001, 'x')}}), "events[1].taskId: too long"},
      {Json("completed"), "events[1].expected an object"},
      {page_event({{"cause", "idle"}}), "events[1].cause: not a history key"},
      {page_event({{"kind", "away"}, {"from", "2026-12-17T06:50:00.123Z"}}),
       "events[1].until: missing"},
      {away_event({{"until", "2026-12-17T06:00:00.000Z"}}), "events[1].until: before from"},
      {away_event({{"from", "yesterday"}}), "events[1].from: not a time"},
      {away_event({{"cause", "coffee"}}),
       "events[1].cause: expected \"sleep\", \"lock\", \"idle\" or \"clock\""},
      {away_event({{"strikeUndone", true}}), "events[1].strikeUndone: not a history key"},
      {page_event({{"kind", "time_given_back"}}), "events[1].strikeUndone: missing"},
  };
  for (const auto& [event, reason] : cases) {
    PageHistoryEvents read = read_page_history_events(
        {page_event({{"taskId", "before"}}), event, page_event({{"taskId", "after"}})});
    ASSERT_EQ(read.refused.size(), 1u) << reason;
    EXPECT_EQ(read.refused[0], reason);
    ASSERT_EQ(read.events.size(), 2u) << reason;
    EXPECT_EQ(read.events[1].taskId, "after");
  }
  EXPECT_EQ(read_page_history_events("all").refused,
            std::vector<std::string>{"events: expected an array"});
}

// A long title is cut and ended with an ellipsis, where a long taskId is refused. 4,999 times 2
// bytes plus 2 times 3 makes 10,004, just over the 10,000 that the last check finds kept whole.
TEST(HistoryEvents, ALongTitleIsShortenedAtACharacterNeverRefused) {
  // 4,999 two-byte characters and a three-byte one straddling the cut.
  std::string title;
  for (int i = 0; i < 4999; ++i) title += "\u00e9";
  title += "\u20ac\u20ac";
  // Json::array is spelled out because braces round a single value may be taken as that value
  // itself.
  PageHistoryEvents read = read_page_history_events(Json::array({page_event({{"title", title}})}));
  ASSERT_TRUE(read.refused.empty());
  const std::string& kept = read.events.at(0).title;
  EXPECT_LE(kept.size(), kMaxHistoryTextBytes);
  EXPECT_TRUE(kept.ends_with("\u00e9\u2026")) << kept.substr(kept.size() - 8);
  EXPECT_EQ(
      read_page_history_events(Json::array({page_event({{"title", std::string(10000, 'x')}})}))
          .events.at(0)
          .title.size(),
      10000u);
}

// A last line without its newline was never acknowledged (an append ends
// in one and is flushed before it is): it goes, and no broken line stays.
TEST_F(HistoryLogTest, ALineLeftUnfinishedIsCutOffBeforeTheNextEvent) {
  ASSERT_TRUE(log_->append(events_of({page_event()})));
  {
    std::ofstream out(log_->path(), std::ios::app);
    out << R"({"at":"2026-12-17T07:00:00.000Z","taskId":"b")";  // a crash mid-line
  }
  ASSERT_TRUE(log_->append(events_of({page_event({{"taskId", "next"}})})));
  Result<HistoryRead> read = log_->read();
  ASSERT_TRUE(read);
  // Zero because the second append removed the tail. Had it stayed with a newline after it, it
  // would count as a damaged line.
  EXPECT_EQ(read.value().skipped, 0u);
  ASSERT_EQ(read.value().events.size(), 2u);
  EXPECT_EQ(read.value().events[1].taskId, "next");
}

TEST_F(HistoryLogTest, AnOverlongLineIsSkippedWithoutHoldingIt) {
  ASSERT_TRUE(log_->append(events_of({page_event()})));
  {
    std::ofstream out(log_->path(), std::ios::app);
    const std::string block(1 << 20, 'x');
    // This is 64 times the 131,072 bytes the message names. The newline after it makes it a
    // finished line, which the next append leaves in place.
    for (int i = 0; i < 8; ++i) out << block;  // 8 MiB on one line
    out << "\n";
  }
  ASSERT_TRUE(log_->append(events_of({page_event({{"taskId", "after"}})})));
  ::testing::internal::CaptureStderr();
  Result<HistoryRead> read = log_->read();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value().skipped, 1u);
  ASSERT_EQ(read.value().events.size(), 2u);
  EXPECT_EQ(read.value().events[1].taskId, "after");
  EXPECT_NE(err.find("Skipping line 2 of " + log_->path().string() + ": longer than 131072 bytes"),
            std::string::npos)
      << err;
}

// A comma, quote or newline puts the field in quotes, with inner quotes doubled. Text starting
// with =, +, -, @ or a tab gets an apostrophe, so a spreadsheet shows it instead of computing it.
// Plain numbers such as -1 are left alone.
TEST(HistoryCsv, FieldsAreQuotedAsCsvNeedsAndFormulasMadeInert) {
  // The string with control characters is given its length, 18, because the zero byte inside would
  // otherwise end it after Before.
  const std::pair<std::string, std::string> cases[] = {
      {"Write the report", "Write the report"},
      {std::string("Before\0After\x7f\x1b[31m", 18), "BeforeAfter[31m"},
      {"Lunch, then calls", "\"Lunch, then calls\""},
      {"The \"big\" one", "\"The \"\"big\"\" one\""},
      {"Two\nlines", "\"Two\nlines\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1 call", "'+1 call"},
      {"-rf", "'-rf"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTabbed", "'\tTabbed"},
      {"-1", "-1"},
      {"2.5", "2.5"},
      {"", ""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

// Rows carry local time, so the zone is fixed. Berlin is an hour ahead of UTC in December: 23:30
// on the 17th becomes 00:30 on the 18th.
TEST(HistoryCsv, OneRowPerEventInLocalTime) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  std::vector<HistoryEvent> events = events_of(
      {page_event(
           {{"title", "=cmd|' /C calc'!A0"}, {"budgetSeconds", 1500}, {"usedSeconds", 1530}}),
       page_event({{"kind", "time_added"}, {"scoreChange", -1}, {"usedSeconds", 90}}), away_event(),
       page_event({{"kind", "time_given_back"},
                   {"scoreChange", -1},
                   {"usedSeconds", 300},
                   {"strikeUndone", true}})});
  // Stamped by hand, because these events didn't pass through a log and the page may not send at
  // for its own.
  events[0].at = "2026-12-17T23:30:00.000Z";  // after midnight in Berlin
  events[1].at = "2026-12-17T06:50:00.123Z";
  events[2].at = events[3].at = "2026-12-17T07:10:05.000Z";
  // Seconds become minutes with decimals only where needed: 1530 / 60 is 25.5, 1500 / 60 is 25.
  // The last column also tells when time given back undid a run-out.
  EXPECT_EQ(history_csv(events),
            "date,time,title,budget minutes,used minutes,outcome,score change,away from,away "
            "until,away cause,given back\r\n"
            "2026-12-18,00:30,'=cmd|' /C calc'!A0,25,25.5,completed,2,,,,\r\n"
            "2026-12-17,07:50,Write the report,25,1.5,time added,-1,,,,\r\n"
            "2026-12-17,08:10,Write the report,25,20,away,0,2026-12-17 07:50,2026-12-17 "
            "08:10,sleep,yes\r\n"
            "2026-12-17,08:10,Write the report,25,5,time given back,-1,,,,run-out undone\r\n");
  // Reached even when the comparison fails, as EXPECT_EQ carries on, so later tests don't run in
  // Berlin time.
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace quorvelle
