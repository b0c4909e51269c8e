// A fresh temporary home directory for each test, so the store runs against
// the real file system without touching the user's own files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorvelle::testing {

class TempHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvelle-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::filesystem::path state_dir() const { return home_ / ".local/share/quorvelle"; }
  std::filesystem::path state_file() const { return state_dir() / "state.json"; }
  std::filesystem::path backup_file() const { return state_dir() / "state.json.bak"; }
  std::filesystem::path temp_file() const { return state_dir() / "state.json.tmp"; }

  std::filesystem::path home_;
};

}  // namespace quorvelle::testing
