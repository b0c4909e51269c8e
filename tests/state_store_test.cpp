#include "state_store.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "temp_home.h"
#include "test_support.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::read_file;
using testing::write_file;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

AppState state_with_score(int score) {
  AppState state = create_empty_state();
  state.score = score;
  state.meta.appVersion = "0.0.0";
  return state;
}

class StateStore : public testing::TempHomeTest {
 protected:
  // Loads with the store's log lines captured.
  Result<AppState> load() {
    CaptureStdout();
    CaptureStderr();
    Result<AppState> state = load_state_from_disk();
    out_ = GetCapturedStdout();
    err_ = GetCapturedStderr();
    return state;
  }
  Result<AppState> save(const AppState& state) {
    CaptureStdout();
    Result<AppState> saved = save_state_to_disk(state);
    out_ = GetCapturedStdout();
    return saved;
  }
  void write_state(const std::string& text) {
    fs::create_directories(state_dir());
    write_file(state_file(), text);
  }
  void write_backup(const std::string& text) {
    fs::create_directories(state_dir());
    write_file(backup_file(), text);
  }

  std::string out_;
  std::string err_;
};

TEST_F(StateStore, DirectoryFollowsXdgDataHomeOnlyWhenAbsolute) {
  ::setenv("XDG_DATA_HOME", (home_ / "xdg").c_str(), 1);
  EXPECT_EQ(get_state_file_path().value(), home_ / "xdg/quorvelle/state.json");
  EXPECT_TRUE(fs::is_directory(home_ / "xdg/quorvelle"));

  ::setenv("XDG_DATA_HOME", "relative/dir", 1);
  EXPECT_EQ(get_state_file_path().value(), state_file());
}

TEST_F(StateStore, EmptyHomeFallsBackToTheUserDatabase) {
  ::setenv("HOME", "", 1);
  Result<fs::path> directory = get_app_data_directory();
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory.value().is_absolute());
  EXPECT_TRUE(directory.value().string().ends_with("/.local/share"));
}

TEST_F(StateStore, UncreatableDirectoryFailsBothLoadAndSave) {
  write_file(home_ / ".local", "a file where a directory must go");
  Result<AppState> loaded = load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.failure().text, "Failed to create app data directory");
  EXPECT_FALSE(loaded.failure().cause.empty());
  Result<AppState> saved = save(create_empty_state());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to create app data directory");
}

TEST_F(StateStore, NewUserGetsFreshStateAndAnEmptyDirectory) {
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_EQ(out_, "State file does not exist, creating new state\n");
  EXPECT_EQ(state.value().meta.appVersion, "1.0.0");
  EXPECT_TRUE(state.value().tasks.empty());
  EXPECT_TRUE(fs::is_directory(state_dir()));
  EXPECT_TRUE(fs::is_empty(state_dir()));
}

TEST_F(StateStore, BackupIsIgnoredWhenThereIsNoStateFile) {
  write_backup(fixture("full_state.json"));
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state.value().tasks.empty());
  EXPECT_EQ(out_, "State file does not exist, creating new state\n");
}

TEST_F(StateStore, SavesStampAndKeepThePreviousFileAsBackup) {
  Result<AppState> first = save(state_with_score(1));
  ASSERT_TRUE(first) << first.failure().text;
  EXPECT_EQ(out_, "State saved successfully\n");
  EXPECT_FALSE(fs::exists(backup_file()));
  EXPECT_EQ(first.value().meta.appVersion, "1.0.0");
  EXPECT_TRUE(first.value().meta.lastSavedAt.ends_with("+00:00"));
  const std::string first_bytes = read_file(state_file());
  EXPECT_EQ(first_bytes, serialize_app_state(first.value()).value());
  EXPECT_EQ(first_bytes.back(), '}');

  ASSERT_TRUE(save(state_with_score(2)));
  EXPECT_EQ(read_file(backup_file()), first_bytes);
  EXPECT_EQ(load().value().score, 2);
  EXPECT_EQ(out_, "Successfully loaded state from disk\n");
  EXPECT_FALSE(fs::exists(temp_file()));
}

TEST_F(StateStore, UnparsableFileFallsBackToBackupWithoutTouchingFiles) {
  write_state("{ not json");
  write_backup(fixture("full_state.json"));
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_EQ(state.value().score, -3);
  EXPECT_TRUE(err_.starts_with("Failed to parse state file: ")) << err_;
  EXPECT_EQ(out_, "Attempting to load from backup\nSuccessfully loaded state from backup\n");
  EXPECT_EQ(read_file(state_file()), "{ not json");
  EXPECT_EQ(read_file(backup_file()), fixture("full_state.json"));

  // The next save first keeps the unparsable text as the backup.
  ASSERT_TRUE(save(state.value()));
  EXPECT_EQ(read_file(backup_file()), "{ not json");
}

TEST_F(StateStore, UnparsableFileWithoutBackupGivesFreshState) {
  for (const std::string& text : {std::string(), testing::minimal_document() + " trailing"}) {
    write_state(text);
    Result<AppState> state = load();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state.value().tasks.empty());
    EXPECT_EQ(out_, "No backup available, creating new state\n");
  }
}

TEST_F(StateStore, UnparsableFileAndBackupFail) {
  write_state("[]");
  write_backup("{\"score\": 1}");
  Result<AppState> state = load();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.failure().text, "Failed to parse backup state file");
  EXPECT_EQ(out_, "Attempting to load from backup\n");
}

TEST_F(StateStore, UnreadableBackupFailsWithTheOsError) {
  write_state("[]");
  fs::create_directories(backup_file());  // exists, but reading it fails
  Result<AppState> state = load();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.failure().text, "Is a directory");
}

TEST_F(StateStore, StateFileThatIsNotUtf8IsUnreadableAndSkipsTheBackup) {
  write_state("{\"score\": \"\xc3\x28\"}");
  write_backup(fixture("full_state.json"));
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state.value().tasks.empty());
  EXPECT_EQ(err_, "Failed to read state file: stream did not contain valid UTF-8\n");
  EXPECT_EQ(out_, "");
}

TEST_F(StateStore, UnreadableStateFileGivesFreshStateAndBlocksSaves) {
  fs::create_directories(state_file());  // exists, can't be read as a file
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_EQ(err_, "Failed to read state file: Is a directory\n");

  Result<AppState> saved = save(state.value());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to create backup");
  EXPECT_TRUE(fs::exists(temp_file()));  // left for the next save to replace
  EXPECT_EQ(out_, "");
}

TEST_F(StateStore, FailedTempWriteLeavesStateAndBackupUntouched) {
  ASSERT_TRUE(save(state_with_score(1)));
  ASSERT_TRUE(save(state_with_score(2)));
  const std::string state_bytes = read_file(state_file());
  const std::string backup_bytes = read_file(backup_file());
  fs::create_directories(temp_file());

  Result<AppState> saved = save(state_with_score(3));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to write temp state file");
  EXPECT_EQ(saved.failure().cause, "Is a directory");
  EXPECT_EQ(read_file(state_file()), state_bytes);
  EXPECT_EQ(read_file(backup_file()), backup_bytes);
}

TEST_F(StateStore, FailedBackupLeavesTheStateFileAndACompleteTempFile) {
  ASSERT_TRUE(save(state_with_score(1)));
  const std::string state_bytes = read_file(state_file());
  fs::create_directories(backup_file() / "blocker");

  Result<AppState> saved = save(state_with_score(2));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to create backup");
  EXPECT_EQ(read_file(state_file()), state_bytes);
  EXPECT_EQ(parse_app_state(read_file(temp_file())).value().score, 2);
}

// A file that is a mount point can't be replaced by a rename (EBUSY): the
// real way to make the last step fail. Needs the right to mount.
TEST_F(StateStore, FailedRenameKeepsStateRefreshesBackupAndKeepsTemp) {
  ASSERT_TRUE(save(state_with_score(1)));
  const std::string state_bytes = read_file(state_file());
  write_file(home_ / "mount-source", state_bytes);
  if (::mount((home_ / "mount-source").c_str(), state_file().c_str(), nullptr, MS_BIND, nullptr) !=
      0) {
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  }
  Result<AppState> saved = save(state_with_score(2));
  ::umount2(state_file().c_str(), MNT_DETACH);

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to rename temp file to state file");
  EXPECT_EQ(read_file(state_file()), state_bytes);
  EXPECT_EQ(read_file(backup_file()), state_bytes);
  EXPECT_EQ(parse_app_state(read_file(temp_file())).value().score, 2);
  EXPECT_EQ(out_, "");
}

TEST_F(StateStore, SaveDoesNotChangeTheCallersState) {
  const AppState original = state_with_score(5);
  Result<AppState> saved = save(original);
  ASSERT_TRUE(saved);
  EXPECT_EQ(original.meta.appVersion, "0.0.0");
}

TEST_F(StateStore, ConcurrentSavesNeverInterleave) {
  AppState big = create_empty_state();
  for (int i = 0; i < 2000; ++i) {
    big.tasks.push_back(Task{.id = std::to_string(i),
                             .title = std::string(100, 'x'),
                             .createdAt = "c",
                             .updatedAt = "u",
                             .status = "pending"});
  }
  std::vector<std::thread> savers;
  CaptureStdout();
  for (int i = 0; i < 8; ++i) {
    savers.emplace_back([&big, i] {
      AppState mine = big;
      mine.score = i;
      EXPECT_TRUE(save_state_to_disk(mine));
    });
  }
  for (std::thread& saver : savers) saver.join();
  GetCapturedStdout();
  EXPECT_TRUE(parse_app_state(read_file(state_file())));
  EXPECT_TRUE(parse_app_state(read_file(backup_file())));
}

}  // namespace
}  // namespace quorvelle
