// A fresh temporary directory for each test, so the store runs against the
// real file system without touching the user's own files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorvelle::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvelle-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path state_dir() const { return root_ / "quorvelle"; }
  std::filesystem::path state_file() const { return state_dir() / "state.json"; }
  std::filesystem::path backup_file() const { return state_dir() / "state.json.bak"; }
  std::filesystem::path temp_file() const { return state_dir() / "state.json.tmp"; }

  std::filesystem::path root_;
};

}  // namespace quorvelle::testing
