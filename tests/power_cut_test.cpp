// Every state a power cut could leave, after every file operation of the
// program's writers (the state file and its backup, the History log, the
// settings), each read back as the program reads it at its next start. The
// promise checked: what a call acknowledged (it returned success) is there
// after any cut; what it hadn't acknowledged is either there whole or not
// at all; nothing is left that fails to load.
#include "power_cut_file_system.h"

#include <gtest/gtest.h>

#include <iostream>

#include "history/history_log.h"
#include "settings/settings_store.h"
#include "state/state_store.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;
using testing::DiskImage;
using testing::PowerCut;
using testing::PowerCutFileSystem;

const fs::path kDataDirectory = "/home/user/.local/share/quorvelle";
const fs::path kSettingsFile = "/home/user/.config/quorvelle/settings.json";

std::chrono::system_clock::time_point fixed_now() {
  return std::chrono::sys_days{std::chrono::year{2026} / 12 / 18} + std::chrono::hours(7);
}

// Checks every cut the file system could suffer now with `check`, naming
// the cut and the step on failure; counts the states checked.
class CutChecker {
 public:
  CutChecker(std::string what, PowerCutFileSystem& files,
             std::function<void(const DiskImage&)> check)
      : what_(std::move(what)), files_(files), check_(std::move(check)) {
    files_.afterChange = [this] { check_all("after an operation"); };
  }
  // Says how many states were checked, for `make crashtest`'s figures.
  ~CutChecker() {
    files_.afterChange = nullptr;
    std::cout << "power cuts, " << what_ << ": " << checked << " states a cut could leave, each "
              << "read back\n";
  }

  void check_all(const std::string& when) {
    for (const PowerCut& cut : files_.cuts()) {
      SCOPED_TRACE(when + ": " + cut.how);
      check_(cut.image);
      ++checked;
    }
  }

  int checked = 0;

 private:
  std::string what_;
  PowerCutFileSystem& files_;
  std::function<void(const DiskImage&)> check_;
};

// A disk on which `directory` (and each above it) is already on stable
// storage, as an earlier run left it.
DiskImage with_directory(const fs::path& directory) {
  DiskImage image;
  for (fs::path dir = directory; dir != "/"; dir = dir.parent_path()) image.directories.insert(dir);
  return image;
}

AppState state_with_score(int score) {
  AppState state = create_empty_state();
  state.score = score;
  return state;
}

TEST(PowerCut, AnAcknowledgedSaveSurvivesEveryCutFromTheFirstRunOn) {
  PowerCutFileSystem files;
  StateStore store(files, kDataDirectory, fixed_now);
  // Score of the last acknowledged save (-1: none yet) and of the one under way.
  int acknowledged = -1;
  int saving = -1;
  CutChecker cuts("the state file and its backup", files, [&](const DiskImage& image) {
    PowerCutFileSystem after(image);
    StateStore reopened(after, kDataDirectory, fixed_now);
    Result<AppState> loaded = reopened.load_state_from_disk();
    ASSERT_TRUE(loaded) << loaded.failure().text;
    const int score = loaded.value().score;
    if (acknowledged == -1) {
      EXPECT_TRUE(score == 0 || score == saving) << score;  // a fresh start, or the save
    } else {
      EXPECT_TRUE(score == acknowledged || score == saving)
          << "loaded " << score << ", acknowledged " << acknowledged;
    }
  });
  for (int score = 1; score <= 4; ++score) {
    saving = score;
    ASSERT_TRUE(store.save_state_to_disk(state_with_score(score)));
    acknowledged = score;
    cuts.check_all("after save " + std::to_string(score) + " answered");
  }
  EXPECT_GT(cuts.checked, 100);
}

// A damaged state.json is kept aside by the next save, which a cut may
// interrupt anywhere: the backup's tasks or the saved ones load, never none.
TEST(PowerCut, ASaveThatKeepsADamagedFileAsideLosesNothingToACut) {
  DiskImage start = with_directory(kDataDirectory);
  start.data = {{1, "{ damaged"}, {2, serialize_app_state(state_with_score(7)).value()}};
  start.files = {{kDataDirectory / "state.json", 1}, {kDataDirectory / "state.json.bak", 2}};
  PowerCutFileSystem files(start);
  StateStore store(files, kDataDirectory, fixed_now);
  ASSERT_EQ(store.load_state_from_disk().value().score, 7);
  bool acknowledged = false;
  CutChecker cuts("a damaged state file kept aside", files, [&](const DiskImage& image) {
    PowerCutFileSystem after(image);
    StateStore reopened(after, kDataDirectory, fixed_now);
    Result<AppState> loaded = reopened.load_state_from_disk();
    ASSERT_TRUE(loaded) << loaded.failure().text;
    if (acknowledged) {
      EXPECT_EQ(loaded.value().score, 8);
    } else {
      EXPECT_TRUE(loaded.value().score == 7 || loaded.value().score == 8) << loaded.value().score;
    }
  });
  ASSERT_TRUE(store.save_state_to_disk(state_with_score(8)));
  acknowledged = true;
  cuts.check_all("after the save answered");
}

std::vector<HistoryEvent> one_event(int number) {
  HistoryEvent event;
  event.taskId = "task-" + std::to_string(number);
  event.title = "Task number " + std::to_string(number) + " with a title long enough to tear";
  event.budgetSeconds = 1500;
  event.usedSeconds = 1320;
  event.scoreChange = 2;
  return {event};
}

TEST(PowerCut, HistoryKeepsEveryAcknowledgedLineAndNoneBrokenOnceWrittenAgain) {
  PowerCutFileSystem files(with_directory(kDataDirectory));
  HistoryLog log(files, kDataDirectory, fixed_now);
  int acknowledged = 0;
  CutChecker cuts("the History log", files, [&](const DiskImage& image) {
    PowerCutFileSystem after(image);
    HistoryLog reopened(after, kDataDirectory, fixed_now);
    Result<HistoryRead> read = reopened.read();
    ASSERT_TRUE(read) << read.failure().text;
    const auto count = static_cast<int>(read.value().events.size());
    EXPECT_TRUE(count == acknowledged || count == acknowledged + 1) << count;
    for (int i = 0; i < std::min(count, acknowledged); ++i) {
      EXPECT_EQ(read.value().events[i].taskId, "task-" + std::to_string(i + 1));
    }
    // Written on after the cut: every line whole, none glued to another.
    ASSERT_TRUE(reopened.append(one_event(99)));
    Result<HistoryRead> again = reopened.read();
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().skipped, 0u);
    ASSERT_FALSE(again.value().events.empty());
    EXPECT_EQ(again.value().events.back().taskId, "task-99");
    EXPECT_GE(static_cast<int>(again.value().events.size()), acknowledged + 1);
  });
  for (int number = 1; number <= 3; ++number) {
    ASSERT_TRUE(log.append(one_event(number)));
    acknowledged = number;
    cuts.check_all("after append " + std::to_string(number) + " answered");
  }
  EXPECT_GT(cuts.checked, 10);
}

TEST(PowerCut, AnAcknowledgedSettingSurvivesEveryCut) {
  PowerCutFileSystem files;
  SettingsStore settings(files, kSettingsFile, fixed_now);
  int acknowledged = 5;  // the default
  int saving = 5;
  CutChecker cuts("the settings", files, [&](const DiskImage& image) {
    PowerCutFileSystem after(image);
    SettingsStore reopened(after, kSettingsFile, fixed_now);
    const int minutes = reopened.current().awayAfterMinutes;
    EXPECT_TRUE(minutes == acknowledged || minutes == saving) << minutes;
  });
  for (int minutes = 6; minutes <= 8; ++minutes) {
    saving = minutes;
    ASSERT_TRUE(settings.update([minutes](Settings& s) { s.awayAfterMinutes = minutes; }));
    acknowledged = minutes;
    cuts.check_all("after setting " + std::to_string(minutes) + " answered");
  }
  EXPECT_GT(cuts.checked, 20);
}

// A settings file with one bad value keeps its good ones; the repair that
// keeps it aside and writes them back may be cut anywhere without losing them.
TEST(PowerCut, RepairingASettingsFileKeepsItsGoodValuesThroughACut) {
  DiskImage start = with_directory(kSettingsFile.parent_path());
  start.data = {{1, R"({"awayAfterMinutes":0,"showTrayIcon":false})"}};
  start.files = {{kSettingsFile, 1}};
  PowerCutFileSystem files(start);
  ::testing::internal::CaptureStderr();
  SettingsStore settings(files, kSettingsFile, fixed_now);
  CutChecker cuts("a damaged settings file kept aside", files, [&](const DiskImage& image) {
    PowerCutFileSystem after(image);
    SettingsStore reopened(after, kSettingsFile, fixed_now);
    EXPECT_FALSE(reopened.current().showTrayIcon);
  });
  ASSERT_TRUE(settings.repair());
  cuts.check_all("after the repair");
  (void)::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace quorvelle
