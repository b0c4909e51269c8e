// The fuzzer's corpus replayed through the reader on every test run, so an
// input that once broke it stays a test.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/reader_check.h"
#include "test_support.h"

namespace quorvelle {
namespace {

TEST(ReaderCorpus, EveryInputIsAnsweredAndWhatIsAcceptedRoundTrips) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUORVELLE_FUZZ_CORPUS)) {
    fuzzing::check_reader(testing::read_file(entry.path()));
    ++replayed;
  }
  EXPECT_GT(replayed, 10);
}

}  // namespace
}  // namespace quorvelle
