/*
 * Checks the state document's reader and writer against each other, against a stored fixture and
 * against the JSON library. Accepting tests parse a document, look at chosen fields and often
 * write it out again to see what survives. Refusing tests run from one table, whose rows pair a
 * damaged document with part of the expected message. Most start from a minimal valid document and
 * change a single spot by text replacement, so the raw JSON stays under the test's control.
 */
#include "state/app_state.h"

#include <gtest/gtest.h>

#include "state/strict_json.h"
#include "test_support.h"

namespace quorvelle {
namespace {

using testing::fixture;
using testing::minimal_document;

// tests/fixtures/full_state.json holds every field of the document; the
// page's tests load and write it too (ui/engine/stateDocument.test.ts), so
// the two sides can't drift apart unnoticed.
TEST(AppStateJson, FullDocumentRoundTripsByteForByte) {
  // Kept unchanged to the end, where the written text must equal it down to white space and key
  // order.
  const std::string text = fixture("full_state.json");
  Result<AppState> state = parse_app_state(text);
  ASSERT_TRUE(state) << state.failure().text;

  const Task& done = state.value().tasks[0];
  EXPECT_EQ(done.title, "Write the report — ünïcode \"quoted\"\ttab");
  EXPECT_EQ(done.isPaused, false);
  EXPECT_EQ(done.history.at(1).amountSeconds, 120);
  const Task& untimed = state.value().tasks[1];
  // Absent optional fields must stay empty instead of turning into zero or false, or the writer
  // would add keys the fixture doesn't have.
  EXPECT_FALSE(untimed.timeAssignedSeconds || untimed.remainingSeconds || untimed.isPaused ||
               untimed.completedAt);
  // The edit works on a copy of the text. The 19 characters replaced are matched by 19 new ones,
  // the space at the end making up for the shorter word.
  Result<AppState> free_text = parse_app_state(std::string(text).replace(
      text.find("\"status\": \"pending\""), 19, "\"status\": \"paused\" "));
  ASSERT_TRUE(free_text) << free_text.failure().text;
  EXPECT_EQ(free_text.value().tasks[1].status, "paused");  // free text, kept as is

  Result<std::string> written = serialize_app_state(state.value());
  ASSERT_TRUE(written);
  EXPECT_EQ(written.value(), text);
}

TEST(AppStateJson, WritesTheSameTextAsTheJsonLibrarysPrettyDump) {
  AppState state = parse_app_state(fixture("full_state.json")).value();
  // Mixes characters that JSON must escape, such as control characters, the quote's neighbour the
  // backslash and line breaks, with ones that may stand as they are, such as the slash, DEL and
  // multi-byte letters.
  state.tasks[1].title = "controls \x01\x1f\b\f\n\r \\ / \x7f é 😀";
  const std::string written = serialize_app_state(state).value();
  // Reading the text and dumping it with an indent of 2 must give the same bytes, so any
  // difference in escaping, spacing or number format shows up here.
  EXPECT_EQ(written, Json::parse(written).dump(2));
  EXPECT_EQ(parse_app_state(written).value().tasks[1].title, state.tasks[1].title);
}

TEST(AppStateJson, NullOptionalsReadAsAbsentAndAreNotWritten) {
  // The first argument is spliced into the task and the second, used further down, into the root
  // object. Each fragment starts with a comma because it follows existing members.
  Result<AppState> state = parse_app_state(minimal_document(
      R"(,"isPaused":null,"completedAt":null,"timeAssignedSeconds":null,"remainingSeconds":null)"));
  ASSERT_TRUE(state) << state.failure().text;
  const std::string written = serialize_app_state(state.value()).value();
  EXPECT_EQ(written.find("null"), std::string::npos) << written;
  // The key has to be gone as well, not merely its null value.
  EXPECT_EQ(written.find("isPaused"), std::string::npos);
}

TEST(AppStateJson, HistoryEntryWithoutAmountIsAccepted) {
  std::string document = minimal_document();
  // The count of 12 is the length of the text searched for, so the empty list is swapped for one
  // holding a single entry.
  document.replace(document.find(R"("history":[])"), 12,
                   R"("history":[{"type":"manual_complete","at":"t"}])");
  Result<AppState> state = parse_app_state(document);
  ASSERT_TRUE(state) << state.failure().text;
  EXPECT_FALSE(state.value().tasks[0].history[0].amountSeconds);
}

TEST(AppStateJson, UnknownKeysAreIgnoredAtEveryLevelAndDropped) {
  // One unknown key goes into the task, one into the root and, below, one into the preferences.
  // The root's holds nested values, so skipping it means skipping a whole subtree.
  std::string document = minimal_document(R"(,"color":"red")", R"(,"extra":{"deep":[1,2]})");
  document.replace(document.find(R"("alwaysOnTop":true)"), 18,
                   R"("alwaysOnTop":true,"theme":"dark")");
  Result<AppState> state = parse_app_state(document);
  ASSERT_TRUE(state) << state.failure().text;
  const std::string written = serialize_app_state(state.value()).value();
  // The names occur nowhere else in the document, so finding one in the output would mean that the
  // unknown key was kept.
  for (const char* key : {"color", "extra", "theme"}) {
    EXPECT_EQ(written.find(key), std::string::npos) << key;
  }
}

TEST(AppStateJson, AcceptsAnyLayoutAndTrailingWhiteSpace) {
  EXPECT_TRUE(parse_app_state(minimal_document() + " \n\t\r\n"));
  EXPECT_TRUE(parse_app_state("\n  " + minimal_document()));
}

// One row of the table: the name becomes part of the test's name, and the message is compared as a
// substring, so a row can leave out wording it doesn't depend on.
struct Refusal {
  const char* name;
  std::string document;
  const char* message;  // a part of the refusal that names the key and reason
};

// GoogleTest finds this by its name and argument type, and prints the short name in place of the
// whole value.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class AppStateRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(AppStateRefusal, RefusesWholeDocumentNamingKeyAndReason) {
  Result<AppState> state = parse_app_state(GetParam().document);
  ASSERT_FALSE(state);
  // The full message is printed on a mismatch, since the row holds just a part of it.
  EXPECT_NE(state.failure().text.find(GetParam().message), std::string::npos)
      << state.failure().text;
}

// The member has to be there: when find fails, erase throws std::out_of_range, so a change to the
// minimal document can't quietly leave a row testing undamaged text. The comma belonging to the
// member is removed with it, to keep the rest valid JSON.
std::string without(std::string document, const std::string& member) {
  document.erase(document.find(member), member.size());
  return document;
}

// Replaces the first occurrence, and throws like the helper above when there is none.
std::string replaced(std::string document, const std::string& from, const std::string& to) {
  document.replace(document.find(from), from.size(), to);
  return document;
}

// The rows go from missing and duplicate keys through wrong number forms and types to text around
// the document. The range rows sit one step outside the limits: 2147483648 is one above the
// largest 32-bit integer. 1.0 and 1e3 are refused although their values are whole, because the
// written form counts. The NUL row gives its length, 5, since the string would otherwise end at
// its first byte. The last row nests 600 arrays, past the limit of 512.
INSTANTIATE_TEST_SUITE_P(
    Table, AppStateRefusal,
    ::testing::Values(
        Refusal{"MissingHistory", without(minimal_document(), R"(,"history":[])"),
                "tasks[0].history: missing required key"},
        Refusal{"MissingScore", without(minimal_document(), R"("score":0,)"),
                "score: missing required key"},
        Refusal{"MissingLastCompletionDate",
                without(minimal_document(), R"(,"lastCompletionDate":"")"),
                "stats.lastCompletionDate: missing required key"},
        Refusal{"MissingPreferences",
                without(minimal_document(), R"(,"preferences":{"alwaysOnTop":true})"),
                "preferences: missing required key"},
        Refusal{"DuplicateKeyInTask", minimal_document(R"(,"title":"again")"),
                "tasks[0]: duplicate key `title`"},
        Refusal{"DuplicateKeyInRoot", minimal_document("", R"(,"score":1)"),
                "document: duplicate key `score`"},
        Refusal{"DuplicateKeyInUnknownObject", minimal_document("", R"(,"extra":[{"a":1,"a":2}])"),
                "extra[0]: duplicate key `a`"},
        Refusal{"FractionalInteger", replaced(minimal_document(), R"("score":0)", R"("score":1.5)"),
                "score: expected a signed 32-bit integer"},
        Refusal{"IntegerWrittenWithPoint",
                replaced(minimal_document(), R"("score":0)", R"("score":1.0)"),
                "score: expected a signed 32-bit integer"},
        Refusal{"IntegerWrittenWithExponent",
                replaced(minimal_document(), R"("score":0)", R"("score":1e3)"),
                "score: expected a signed 32-bit integer"},
        Refusal{"AboveInt32", minimal_document(R"(,"remainingSeconds":2147483648)"),
                "tasks[0].remainingSeconds: integer 2147483648 is outside"},
        Refusal{"BelowInt32",
                replaced(minimal_document(), R"("score":0)", R"("score":-2147483649)"),
                "score: integer -2147483649 is outside"},
        Refusal{"TextForInteger",
                replaced(minimal_document(), R"("totalCompleted":0)", R"("totalCompleted":"0")"),
                "stats.totalCompleted: expected a signed 32-bit integer, found text"},
        Refusal{"TextForBoolean",
                replaced(minimal_document(), R"("alwaysOnTop":true)", R"("alwaysOnTop":"true")"),
                "preferences.alwaysOnTop: expected a boolean, found text"},
        Refusal{"NumberForText", replaced(minimal_document(), R"("title":"t")", R"("title":7)"),
                "tasks[0].title: expected text, found an integer"},
        Refusal{"NullForRequired", replaced(minimal_document(), R"("id":"a")", R"("id":null)"),
                "tasks[0].id: expected text, found null"},
        Refusal{"ObjectForTasks", replaced(minimal_document(), R"("tasks":[)", R"("tasks":{"x":)"),
                "expected"},
        Refusal{"HistoryEntryNotObject",
                replaced(minimal_document(), R"("history":[])", R"("history":[1])"),
                "tasks[0].history[0]: expected an object, found an integer"},
        Refusal{"RootArray", "[]", "document: expected an object, found an array"},
        Refusal{"TrailingText", minimal_document() + " x", "parse error"},
        Refusal{"SecondDocument", minimal_document() + minimal_document(), "parse error"},
        Refusal{"Empty", "", "parse error"},
        Refusal{"NulAfterTheDocument", minimal_document() + std::string("\0junk", 5),
                "document: a NUL byte at offset"},
        Refusal{"NestingLimitNamed",
                minimal_document("", R"(,"x":)" + std::string(600, '[') + std::string(600, ']')),
                "nested deeper than 512 levels"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppStateJson, AcceptsTheInt32Limits) {
  // The counterpart of the two range rows above: the largest value goes into the task and the
  // smallest into the score, and both must be accepted.
  Result<AppState> state =
      parse_app_state(replaced(minimal_document(R"(,"timeAssignedSeconds":2147483647)"),
                               R"("score":0)", R"("score":-2147483648)"));
  ASSERT_TRUE(state) << state.failure().text;
  EXPECT_EQ(state.value().score, INT32_MIN);
}

TEST(AppStateJson, EmptyStateIsFreshAndWritesEmptyBrackets) {
  const AppState state = create_empty_state();
  EXPECT_EQ(state.meta.appVersion, "1.0.0");
  // Checks just the offset, because the rest of the stamp depends on when the test runs.
  EXPECT_TRUE(state.meta.lastSavedAt.ends_with("+00:00"));
  EXPECT_TRUE(state.preferences.alwaysOnTop);
  const std::string written = serialize_app_state(state).value();
  // An empty list stays on one line even in the indented layout.
  EXPECT_NE(written.find(R"("tasks": [],)"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("lastCompletionDate": "")"), std::string::npos);
  // The text ends at the closing brace, with no line break after it.
  EXPECT_EQ(written.back(), '}');
}

TEST(AppStateJson, SerializingTextThatIsNotUtf8Fails) {
  AppState state = create_empty_state();
  // The byte FF occurs in no valid UTF-8 text. The writer has to report it through its result, not
  // by throwing an exception.
  state.meta.appVersion = "\xff";
  EXPECT_FALSE(serialize_app_state(state));
}

}  // namespace
}  // namespace quorvelle
