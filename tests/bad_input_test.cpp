// Hostile state files: each must be refused (leading to the backup or a
// fresh state) without a crash or a hang.
#include <gtest/gtest.h>

#include <string>

#include "state/file_system.h"
#include "state/state_store.h"
#include "temp_dir.h"
#include "test_support.h"

namespace quorvelle {
namespace {

// The bytes are made only when the case runs: the large ones would
// otherwise be built in every test process.
struct BadFile {
  const char* name;
  // A plain function pointer, so a table entry can be a lambda only if it captures nothing.
  std::string (*bytes)();
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

// The brackets balance: a depth of 3 gives [[[]]], so only the depth is unusual, not the syntax.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string huge_document() {
  std::string text = "{\"score\": 0, \"junk\": \"";
  // 100u << 20 is 104,857,600 bytes in a single string, so the text stays well-formed JSON and its
  // size is what stands out.
  text.append(100u << 20, 'a');
  return text + "\"}";
}

class HostileStateFile : public testing::TempDirTest,
                         public ::testing::WithParamInterface<BadFile> {};

TEST_P(HostileStateFile, IsRefusedAndFallsBackToAFreshState) {
  std::filesystem::create_directories(state_dir());
  testing::write_file(state_file(), GetParam().bytes());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  StateStore store(posix_file_system(), state_dir());
  Result<AppState> state = store.load_state_from_disk();
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The load must still succeed. An empty task list could also come from an accepted file that has
  // none, so the output on stderr is what tells a refusal apart.
  ASSERT_TRUE(state);
  EXPECT_TRUE(state.value().tasks.empty());
  EXPECT_FALSE(err.empty());
}

// Texts with a NUL inside pass their length (12 and 3), since building a string from a bare
// literal stops at the first NUL. The thirty nines replace the one character at offset 9 of the
// minimal document, so that case depends on its layout.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileStateFile,
    ::testing::Values(
        BadFile{"Empty", [] { return std::string(); }},
        BadFile{"NotUtf8", [] { return std::string("\xfe\xff{}"); }},
        BadFile{"NulBytes", [] { return std::string("{\"score\"\0:1}", 12); }},
        BadFile{"RootIsNotAnObject", [] { return std::string("\"text\""); }},
        BadFile{"DeepNesting", [] { return nested(100000); }},
        BadFile{"DeepNestingUnderAnUnknownKey",
                [] { return testing::minimal_document("", ",\"x\":" + nested(5000000)); }},
        BadFile{"NulThenGarbage",
                [] { return testing::minimal_document() + std::string("\0{]", 3); }},
        BadFile{"IntegerOfHundredsOfDigits",
                [] { return "{\"score\": " + std::string(400, '9') + "}"; }},
        BadFile{"IntegerOfThirtyDigits",
                [] { return testing::minimal_document().replace(9, 1, std::string(30, '9')); }},
        BadFile{"HundredMegabytes", huge_document}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvelle
