// Removing this device's old log files once every device has a snapshot
// resting on them: on the real file system, through the service the page
// calls, with the folder there, away, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "host/sync/sync_service.h"
#include "settings/settings_store.h"
#include "state/strict_json.h"
#include "temp_dir.h"
#include "test_files.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;

using testing::read;
using testing::write;

class SyncCompactionTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    settings.emplace(files, root_ / "settings.json");
    sync.emplace(files, state_dir(), &*settings, "laptop");
    fs::create_directories(folder());
    ASSERT_TRUE(settings->update([this](Settings& s) { s.syncFolder = folder().string(); }));
    Result<DeviceIdentity> me = sync->device();
    ASSERT_TRUE(me);
    id = me.value().id;
    // 25,000 records: log-1, log-10001 and the newest, log-20001.
    std::vector<std::string> lines;
    for (std::uint64_t seq = 1; seq <= 25'000; ++seq) {
      lines.push_back(Json{{"device", id}, {"seq", seq}, {"kind", "counted"}}.dump());
    }
    ASSERT_TRUE(sync->append(lines));
  }

  fs::path folder() const { return root_ / "Sync"; }
  fs::path mine() const { return folder() / "devices" / id; }

  // A snapshot of this device's in the folder, resting on its records up to `seq`.
  std::string snapshot(std::uint64_t seq) {
    const std::string name = "snapshot-000000000000042-000000-" + id + ".json";
    EXPECT_TRUE(sync->snapshot(name, Json{{"frontier", {{id, seq}}}}.dump()));
    return name;
  }

  std::vector<std::string> names(const fs::path& directory, std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(prefix)) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  FileSystem& files = posix_file_system();
  // Made in SetUp, once the directory is there.
  std::optional<SettingsStore> settings;
  std::optional<SyncService> sync;
  std::string id;
};

TEST_F(SyncCompactionTest, RemovesTheFilesTheSnapshotRestsOnHereAndInTheFolderNeverTheNewest) {
  const std::string name = snapshot(20'000);
  write(mine() / "log-1.sync-conflict-20261218-101500-ABCDEFG.jsonl", "{}\n");

  Result<Json> compacted = sync->compact(30'000, name);  // more than the snapshot rests on
  ASSERT_FALSE(compacted);
  EXPECT_EQ(compacted.failure().text, name + ": doesn't rest on those records");
  EXPECT_EQ(names(state_dir() / "sync", "log-").size(), 3u);

  compacted = sync->compact(20'000, name);
  ASSERT_TRUE(compacted) << compacted.failure().text;
  EXPECT_EQ(compacted.value()["removed"], Json::parse(R"(["log-1.jsonl", "log-10001.jsonl"])"));
  EXPECT_EQ(names(state_dir() / "sync", "log-"), std::vector<std::string>{"log-20001.jsonl"});
  EXPECT_EQ(names(mine(), "log-"),
            (std::vector<std::string>{"log-1.sync-conflict-20261218-101500-ABCDEFG.jsonl",
                                      "log-20001.jsonl"}));
  // What stood for them stays here, and the page reads it with this device's log.
  EXPECT_EQ(read(state_dir() / "sync" / name), read(mine() / name));
  Result<Json> reading = sync->read({});
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading.value()["own"][0]["path"], "own/" + name);
  EXPECT_EQ(reading.value()["own"].size(), 2u);

  // The newest file stays, whatever the snapshot rests on.
  ASSERT_TRUE(sync->compact(20'000, snapshot(25'000)));
  EXPECT_EQ(names(state_dir() / "sync", "log-"), std::vector<std::string>{"log-20001.jsonl"});
  EXPECT_EQ(names(state_dir() / "sync", "snapshot-").size(), 1u);
}

TEST_F(SyncCompactionTest, RemovesNothingWithTheFolderAwayAndTheCopiesLeftByACrashLater) {
  const std::string name = snapshot(10'000);
  fs::rename(folder(), root_ / "unmounted");
  Result<Json> compacted = sync->compact(10'000, name);
  ASSERT_FALSE(compacted);  // the snapshot to keep isn't there to read
  EXPECT_EQ(compacted.failure().text, "No such file or directory");
  EXPECT_EQ(names(state_dir() / "sync", "log-").size(), 3u);
  fs::rename(root_ / "unmounted", folder());

  // A crash after this machine's file went and before the folder's copy did.
  write(state_dir() / "sync" / name, read(mine() / name));
  fs::remove(state_dir() / "sync" / "log-1.jsonl");
  compacted = sync->compact(10'000, name);
  ASSERT_TRUE(compacted) << compacted.failure().text;
  EXPECT_EQ(compacted.value()["removed"], Json::array());
  EXPECT_EQ(names(mine(), "log-"),
            (std::vector<std::string>{"log-10001.jsonl", "log-20001.jsonl"}));
}

}  // namespace
}  // namespace quorvelle
