// The bridge's envelope and its answer-exactly-once rule, and the host's
// half of the contract with the page.
#include "bridge/page_call.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "contract.h"
#include "host/window/window_operations.h"

namespace quorvelle::bridge {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

TEST(PageCall, EnvelopeCarriesTheResultAsItIsOrTheFailureAsText) {
  struct Case {
    Result<std::string> result;
    std::string envelope;
  };
  // A result goes into the envelope unchanged, so it must already be JSON. A failure is plain text
  // and gets escaped, with a byte that isn't UTF-8 replaced by U+FFFD.
  const std::vector<Case> cases = {
      {std::string("null"), R"({"ok":null})"},
      {std::string(R"({"tasks":[]})"), R"({"ok":{"tasks":[]}})"},
      {Failure{"Failed to save state: disk full", ""},
       R"({"error":"Failed to save state: disk full"})"},
      {Failure{"quote \" and\nline", ""}, R"({"error":"quote \" and\nline"})"},
      // A failure text that isn't UTF-8 still makes JSON the page can parse.
      {Failure{"bad \xff byte", ""}, "{\"error\":\"bad \xef\xbf\xbd byte\"}"},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_envelope(c.result), c.envelope);
}

TEST(PageCall, ReadsOnlyCommandsAndWindowOperationsWithEveryPart) {
  struct Case {
    std::optional<std::string> kind, name, args;
    std::optional<CallKind> read;
  };
  // The kind is matched exactly, so "Command" is refused, and leaving out any one of the three
  // parts refuses the call.
  const std::vector<Case> cases = {
      {"command", "load_state", "{}", CallKind::kCommand},
      {"window", "minimize", "{}", CallKind::kWindowOperation},
      {"script", "load_state", "{}", std::nullopt},
      {"Command", "load_state", "{}", std::nullopt},
      {std::nullopt, "load_state", "{}", std::nullopt},
      {"command", std::nullopt, "{}", std::nullopt},
      {"command", "load_state", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<PageCall> call = read_page_call(c.kind, c.name, c.args);
    // Stops the test on a mismatch, so `c.read` holds a value wherever a call was read below.
    ASSERT_EQ(call.has_value(), c.read.has_value()) << c.kind.value_or("(none)");
    if (call) {
      EXPECT_EQ(call->kind, *c.read);
    }
  }
  EXPECT_EQ(call_label(CallKind::kCommand, "x"), "command x");
  EXPECT_EQ(call_label(CallKind::kWindowOperation, "x"), "window.x");
}

TEST(PageCall, AnswersOnceAndADroppedCallIsAnsweredWithAFailure) {
  std::vector<std::string> sent;
  auto record = [&sent](std::string envelope) { sent.push_back(std::move(envelope)); };
  {
    // The first answer wins and the later ones, the failure included, are dropped silently. When
    // the block ends, an answered call must not send the dropped-call failure as well.
    auto once = AnswerOnce::create(record);
    once->answer(std::string("1"));
    once->answer(std::string("2"));
    once->answer(Failure{"late", ""});
  }
  { auto dropped = AnswerOnce::create(record); }
  EXPECT_THAT(sent, ElementsAre(R"({"ok":1})",
                                R"({"error":"the host dropped the call without an answer"})"));
}

TEST(PageCall, AnswersOnceWhenThreadsRace) {
  // Atomic because the winning send may run on any of the threads.
  std::atomic<int> sends{0};
  auto once = AnswerOnce::create([&sends](std::string) { ++sends; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Each thread holds its own copy of the shared handle, so the call stays alive until the last
    // of them is done.
    threads.emplace_back([once, i] { once->answer(std::to_string(i)); });
  }
  for (std::thread& thread : threads) thread.join();
  // Lets go of the last handle before counting, so a wrong extra answer at destruction would be
  // counted too.
  once.reset();
  EXPECT_EQ(sends.load(), 1);
}

TEST(PageCall, DeliversEveryEventThroughThePagesOneFunction) {
  // The check before the call makes delivery do nothing while the page hasn't defined its
  // function. The payload travels as JSON text and is parsed in the page.
  EXPECT_EQ(deliver_function(),
            "window.__QUORVELLE_DELIVER__ && window.__QUORVELLE_DELIVER__(event, "
            "JSON.parse(payload));");
}

// The page commands are checked against the contract where they are
// defined, at compile time; the window operations live in a table built at
// run time.
TEST(Contract, TheWindowOperationsAreExactlyTheContracts) {
  std::vector<std::string_view> named(contract::kWindowOperations.begin(),
                                      contract::kWindowOperations.end());
  // Order doesn't matter, but a name missing on either side fails the test.
  EXPECT_THAT(window_operation_names(), UnorderedElementsAreArray(named));
}

}  // namespace
}  // namespace quorvelle::bridge
