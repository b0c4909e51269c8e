/*
 * Checks how the data directory is derived from XDG_DATA_HOME, HOME and the user database. The
 * tests set the variables through the fixture and then ask for the path, so the lookup has to read
 * the environment at the time of the call.
 */
#include "state/data_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvelle {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts them back after it.
class Environment : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // Copies the old text before setenv can overwrite what getenv points to; nullopt marks a
    // variable that was unset, not empty.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Environment, XdgDataHomeCountsOnlyWhenAbsolute) {
  set("HOME", "/home/someone");
  set("XDG_DATA_HOME", "/data/xdg");
  EXPECT_EQ(get_state_directory().value(), fs::path("/data/xdg/quorvelle"));
  set("XDG_DATA_HOME", "relative/dir");
  // The relative value is ignored, not resolved, and HOME supplies the base.
  EXPECT_EQ(get_state_directory().value(), fs::path("/home/someone/.local/share/quorvelle"));
}

TEST_F(Environment, EmptyHomeFallsBackToTheUserDatabase) {
  set("XDG_DATA_HOME", nullptr);
  set("HOME", "");
  Result<fs::path> directory = get_app_data_directory();
  ASSERT_TRUE(directory);
  // The home directory differs by account, so only the form of the path is checked.
  EXPECT_TRUE(directory.value().is_absolute());
  EXPECT_TRUE(directory.value().string().ends_with("/.local/share"));
}

}  // namespace
}  // namespace quorvelle
