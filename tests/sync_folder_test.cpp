/*
 * Follows a device's records from its own log to a shared folder and back. OwnLog appends them to
 * files under the state directory, mirror_own_log copies those to devices/ and the device's id in
 * the folder, and read_sync_folder returns what the folder holds that the caller doesn't have yet.
 * Snapshots are written straight to the folder. What is found there may come from anywhere, so
 * names, file types and sizes are checked, and the tests plant links, odd names and oversized
 * files. The folder itself must exist before anything is mirrored or written to it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "contract.h"
#include "faulty_file_system.h"
#include "state/strict_json.h"
#include "sync/device_identity.h"
#include "sync/own_log.h"
#include "sync/sync_folder.h"
#include "temp_dir.h"
#include "test_files.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;

using testing::read;
using testing::write;

// One log line without its line break; the log adds that on appending, so expected file contents
// put "\n" after each record.
std::string record(const std::string& device, std::uint64_t seq) {
  return Json{{"device", device},
              {"seq", seq},
              {"stamp", "s"},
              {"kind", "change"},
              {"body", Json::object()}}
      .dump();
}

TEST(DeviceName, KeepsWhatAPersonWouldCallAMachineAndRefusesTheRest) {
  struct Case {
    std::string given;
    std::string kept;  // "" when refused
  };
  // Spaces at the ends are trimmed, and a name with nothing left is refused. So are 65 characters,
  // a tab, bytes that aren't UTF-8, and U+202E, which turns the direction of the text after it and
  // can disguise a name.
  for (const Case& c : std::vector<Case>{
           {"laptop", "laptop"},
           {"  Büro-PC  ", "Büro-PC"},
           {"", ""},
           {"   ", ""},
           {std::string(65, 'x'), ""},
           {"tab\there", ""},
           {"evil\u202Eexe", ""},
           {"\xff\xfe", ""},
       }) {
    Result<std::string> name = device_name(c.given);
    // A refusal has no value to take, so it is turned into "" to match the table.
    EXPECT_EQ(name ? name.value() : "", c.kept) << c.given;
  }
  // An id becomes the name of a directory under devices/, so one with slashes or dots could point
  // elsewhere. Lower-case letters and digits pass; the same id in capitals doesn't.
  EXPECT_TRUE(is_device_id("abcdefghij012345"));
  EXPECT_FALSE(is_device_id("../../etc/passwd"));
  EXPECT_FALSE(is_device_id("ABCDEFGHIJ012345"));
}

class SyncFilesTest : public testing::TempDirTest {
 protected:
  // Only a path. Each test creates the folder itself when it needs one, so that a missing folder
  // can be tested too.
  fs::path folder() const { return root_ / "Sync"; }
  FileSystem& files = posix_file_system();
};

TEST_F(SyncFilesTest, MakesTheDeviceOnceKeepsItsNameAndSetsADamagedFileAside) {
  Result<DeviceIdentity> made = load_or_make_device(files, state_dir(), "laptop");
  ASSERT_TRUE(made) << made.failure().text;
  EXPECT_TRUE(is_device_id(made.value().id));
  EXPECT_EQ(made.value().name, "laptop");
  // The name passed in is used only when a device is made. Here one exists, so "other" changes
  // nothing and the id stays.
  EXPECT_EQ(load_or_make_device(files, state_dir(), "other").value().id, made.value().id);

  ASSERT_TRUE(rename_device(files, state_dir(), "Desk"));
  EXPECT_EQ(load_or_make_device(files, state_dir(), "x").value().name, "Desk");
  EXPECT_FALSE(rename_device(files, state_dir(), "\n"));

  // The name is fine but the id isn't a device id, and that is enough to count the whole file as
  // damaged.
  write(state_dir() / "sync" / "device.json", R"({"id": "../../x", "name": "Desk"})");
  Result<DeviceIdentity> again = load_or_make_device(files, state_dir(), "laptop");
  ASSERT_TRUE(again);
  // A new id is made, since the damaged file gives none that can be used.
  EXPECT_NE(again.value().id, made.value().id);
  // Adding a bool counts one for each match, so exactly one damaged file must have been set aside.
  std::size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(state_dir() / "sync"))
    kept += entry.path().filename().string().starts_with("device.json.damaged-");
  EXPECT_EQ(kept, 1u);
}

TEST_F(SyncFilesTest, AppendsOnlyThisDevicesRecordsInAFileForEachTenThousand) {
  // One letter and fifteen zeros make the 16 characters of an id; the other device starts with
  // "b".
  const std::string me = "a" + std::string(15, '0');
  OwnLog log(files, state_dir(), me);
  ASSERT_TRUE(log.append({record(me, 1), record(me, 2)}));
  // One call that spans two files: 10,000 is the last number that belongs in log-1 and 10,001 the
  // first in log-10001. The number picks the file, not how many records are in it, as the jump
  // from 2 to 10,000 shows.
  ASSERT_TRUE(log.append({record(me, 10'000), record(me, 10'001)}));
  EXPECT_EQ(read(log.directory() / "log-1.jsonl"),
            record(me, 1) + "\n" + record(me, 2) + "\n" + record(me, 10'000) + "\n");
  EXPECT_EQ(read(log.directory() / "log-10001.jsonl"), record(me, 10'001) + "\n");
  std::vector<std::string> names;
  Result<std::vector<LogFile>> listed = log.files();
  ASSERT_TRUE(listed);
  for (const LogFile& file : listed.value()) names.push_back(file.name);
  EXPECT_EQ(names, (std::vector<std::string>{"log-1.jsonl", "log-10001.jsonl"}));

  struct Case {
    std::string line;
    std::string refusal;
  };
  // The number in a refusal is the record's place in the call, so it is 1 for each case here. A
  // record with a line break is refused because the files hold one record a line.
  for (const Case& c : std::vector<Case>{
           {record("b" + std::string(15, '0'), 3), "record 1: device: not this device"},
           {"{not json", "record 1: "},
           {record(me, 0), "record 1: seq: not a whole number from 1"},
           {record(me, 3) + "\n" + record(me, 4), "record 1: more than one line"},
       }) {
    Status refused = log.append({c.line});
    ASSERT_FALSE(refused) << c.line;
    EXPECT_TRUE(refused.failure().text.starts_with(c.refusal)) << refused.failure().text;
  }
  // The size was listed before the refused calls and still matches the file, so none of them wrote
  // anything to it.
  EXPECT_EQ(listed.value().front().size, read(log.directory() / "log-1.jsonl").size());
}

TEST_F(SyncFilesTest, ReadsOtherDevicesFilesAsUntrustedInput) {
  const std::string me = "a" + std::string(15, '0');
  const std::string other = "b" + std::string(15, '0');
  const fs::path theirs = folder() / "devices" / other;
  write(theirs / "log-1.jsonl", record(other, 1) + "\n");
  write(theirs / "device.json", R"({"name":"laptop"})");
  write(theirs / ".log-1.jsonl.tmp", "half");                      // the engine's temporary file
  write(folder() / "devices" / "NOT-AN-ID" / "log-1.jsonl", "x");  // not a device
  // A plain copy of this device's log is passed over, since the one under the state directory
  // counts. The conflict copy below is read, as it may hold records the log lacks.
  write(folder() / "devices" / me / "log-1.jsonl", "stale copy of mine\n");
  write(folder() / "devices" / me / "log-1.sync-conflict-20261218-101500-ABCDEFG.jsonl",
        record(me, 1) + "\n");
  fs::create_symlink("/etc/passwd", theirs / "log-2.jsonl");
  write(folder() / "elsewhere.txt", "secret");
  // This link's target lies inside the folder and is refused all the same: being a link is enough,
  // wherever it leads.
  fs::create_symlink(folder() / "elsewhere.txt", theirs / "log-10001.jsonl");

  Result<FolderReading> reading = read_sync_folder(files, folder(), me, {});
  ASSERT_TRUE(reading) << reading.failure().text;
  // A map puts the paths in order, so the order in which the directory is listed doesn't matter.
  std::map<std::string, std::string> texts;
  for (const FolderFile& file : reading.value().changed) texts[file.path] = file.text;
  EXPECT_EQ(texts, (std::map<std::string, std::string>{
                       {"devices/" + me + "/log-1.sync-conflict-20261218-101500-ABCDEFG.jsonl",
                        record(me, 1) + "\n"},
                       {"devices/" + other + "/device.json", R"({"name":"laptop"})"},
                       {"devices/" + other + "/log-1.jsonl", record(other, 1) + "\n"},
                   }));
  std::vector<std::string> damaged = reading.value().damaged;
  std::sort(damaged.begin(), damaged.end());
  // Links are reported as damaged, while the temporary file and the directory that isn't a device
  // are passed over without a word.
  EXPECT_EQ(damaged, (std::vector<std::string>{
                         "devices/" + other + "/log-10001.jsonl: not a regular file",
                         "devices/" + other + "/log-2.jsonl: not a regular file",
                     }));

  // What the caller has already is not read again.
  std::map<std::string, std::uintmax_t> known;
  // A file counts as known when its path and size match, so a log that has grown is read again.
  for (const FolderFile& file : reading.value().changed) known[file.path] = file.size;
  EXPECT_TRUE(read_sync_folder(files, folder(), me, known).value().changed.empty());
  // The three files are still listed as present though none was read, which lets a caller tell
  // "unchanged" from "gone".
  EXPECT_EQ(read_sync_folder(files, folder(), me, known).value().present.size(), 3u);
}

TEST_F(SyncFilesTest, RefusesAFileLargerThanAStateFileUnread) {
  const std::string other = "b" + std::string(15, '0');
  const fs::path big = folder() / "devices" / other / "log-1.jsonl";
  write(big, "");
  // One byte over the limit is enough to be refused.
  fs::resize_file(big, kMaxStateFileBytes + 1);  // sparse: nothing is written
  Result<FolderReading> reading = read_sync_folder(files, folder(), "a" + std::string(15, '0'), {});
  ASSERT_TRUE(reading);
  // Must stop the test on a wrong count, because the next line takes the first element.
  ASSERT_EQ(reading.value().damaged.size(), 1u);
  EXPECT_EQ(reading.value().damaged[0], "devices/" + other + "/log-1.jsonl: larger than " +
                                            std::to_string(kMaxStateFileBytes) + " bytes");
}

TEST_F(SyncFilesTest, MirrorsTheOwnLogIntoTheFolderAndNeverMakesAMissingFolder) {
  const DeviceIdentity me{"a" + std::string(15, '0'), "laptop"};
  OwnLog log(files, state_dir(), me.id);
  ASSERT_TRUE(log.append({record(me.id, 1)}));

  // An unmounted disk: nothing is made where the folder should be.
  EXPECT_FALSE(mirror_own_log(files, log, folder(), me));
  EXPECT_FALSE(fs::exists(folder()));

  fs::create_directories(folder());
  ASSERT_TRUE(mirror_own_log(files, log, folder(), me));
  const fs::path copy = folder() / "devices" / me.id / "log-1.jsonl";
  EXPECT_EQ(read(copy), record(me.id, 1) + "\n");
  // The folder's device.json carries the name alone; the id is already the directory's name.
  EXPECT_EQ(read(folder() / "devices" / me.id / "device.json"), "{\"name\":\"laptop\"}\n");

  ASSERT_TRUE(log.append({record(me.id, 2)}));
  ASSERT_TRUE(mirror_own_log(files, log, folder(), me));
  EXPECT_EQ(read(copy), record(me.id, 1) + "\n" + record(me.id, 2) + "\n");

  // The data directory restored from an older backup: what the folder has of
  // this device's comes back into its log, so nothing is numbered again.
  ASSERT_TRUE(log.append({record(me.id, 10'001)}));
  ASSERT_TRUE(mirror_own_log(files, log, folder(), me));
  const std::string whole = read(log.directory() / "log-1.jsonl");
  // Makes the log older than its copy: record 2 is missing from log-1 and, with the next line,
  // log-10001 is gone. The mirror then has to copy from the folder to the log and leave the longer
  // copy as it was.
  write(log.directory() / "log-1.jsonl", record(me.id, 1) + "\n");
  fs::remove(log.directory() / "log-10001.jsonl");
  ASSERT_TRUE(mirror_own_log(files, log, folder(), me));
  EXPECT_EQ(read(log.directory() / "log-1.jsonl"), whole);
  EXPECT_EQ(read(log.directory() / "log-10001.jsonl"), record(me.id, 10'001) + "\n");
  EXPECT_EQ(read(copy), whole);

  // A copy that isn't ours any more (a restored backup of the folder) is
  // replaced by what this device wrote.
  write(copy, "something else entirely, longer than the log itself is now, by far\n\n\n\n\n");
  // Being longer isn't enough to be taken back into the log: this copy doesn't begin with what the
  // log holds, so the log wins.
  ASSERT_TRUE(mirror_own_log(files, log, folder(), me));
  EXPECT_EQ(read(copy), read(log.directory() / "log-1.jsonl"));
}

TEST_F(SyncFilesTest, AFailedWriteOfTheOwnLogSaysSoAndLeavesNoHalfRecord) {
  const std::string me = "a" + std::string(15, '0');
  testing::FaultyFileSystem faulty;
  // Makes the append to log-1.jsonl fail as if the disk were full, while other file operations go
  // through.
  faulty.failing = "append_to_file log-1.jsonl";
  OwnLog log(faulty, state_dir(), me);
  Status failed = log.append({record(me, 1)});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.failure().text, "Failed to write this device's log");
  EXPECT_EQ(failed.failure().cause, "No space left on device");
  // Part of a line left here would run into the next record appended and spoil both.
  EXPECT_EQ(read(state_dir() / "sync" / "log-1.jsonl"), "");
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

// An unnamed namespace opened again is the same one within a source file, so the fixture and
// record() are still in reach.
TEST_F(SyncFilesTest, WritesThisDevicesSnapshotsKeepsTheNewestTwoAndReadsThemBack) {
  const std::string me = "a" + std::string(15, '0');
  // Fourteen zeros and one digit give the number its fixed 15 places, so n has to stay below 10.
  // With a fixed width, names sort in the order of their numbers.
  const auto name = [&me](int n) {
    return "snapshot-" + std::string(14, '0') + std::to_string(n) + "-000000-" + me + ".json";
  };
  EXPECT_FALSE(write_snapshot(files, folder(), me, name(1), "{}", 2));  // no folder yet
  fs::create_directories(folder());
  // The last argument is how many to keep: writing the third removes the first and leaves 2 and 3.
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(write_snapshot(files, folder(), me, name(n), "{}", 2));
  const fs::path mine = folder() / "devices" / me;
  EXPECT_FALSE(fs::exists(mine / name(1)));
  EXPECT_TRUE(fs::exists(mine / name(2)));
  EXPECT_TRUE(fs::exists(mine / name(3)));
  // A number that is too short, a path leading out of the directory, an ending that isn't a
  // snapshot's, and a name carrying another device's id.
  for (const std::string& bad :
       {std::string("snapshot-1.json"), "../" + name(4), name(4) + ".tmp",
        std::string("snapshot-000000000000004-000000-b000000000000000.json")}) {
    Status refused = write_snapshot(files, folder(), me, bad, "{}", 2);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.failure().text, "not a snapshot's name");
  }
  // Unlike the plain copies of its log, a device's own snapshots are read back from the folder.
  Result<FolderReading> reading = read_sync_folder(files, folder(), me, {});
  ASSERT_TRUE(reading);
  std::sort(reading.value().present.begin(), reading.value().present.end());
  EXPECT_EQ(reading.value().present, (std::vector<std::string>{"devices/" + me + "/" + name(2),
                                                               "devices/" + me + "/" + name(3)}));
}

}  // namespace
}  // namespace quorvelle

namespace quorvelle {
namespace {

TEST_F(SyncFilesTest, ALinkedDevicesDirectoryLeadsNoReadOrWriteOutOfTheFolder) {
  const DeviceIdentity me{"a" + std::string(15, '0'), "laptop"};
  const std::string other = "b" + std::string(15, '0');
  const fs::path elsewhere = root_ / "elsewhere";
  // A valid log of a valid device, so if the link were followed, this would turn up among the
  // changed files.
  write(elsewhere / other / "log-1.jsonl", record(other, 1) + "\n");
  fs::create_directories(folder());
  fs::create_directory_symlink(elsewhere, folder() / "devices");

  Result<FolderReading> reading = read_sync_folder(files, folder(), me.id, {});
  // The reading as a whole succeeds and reports the link as damage, whereas the mirror below
  // fails, because it has nowhere to write.
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading.value().changed.empty());
  EXPECT_EQ(reading.value().damaged, std::vector<std::string>{"devices: not a directory"});

  OwnLog log(files, state_dir(), me.id);
  ASSERT_TRUE(log.append({record(me.id, 1)}));
  Status mirrored = mirror_own_log(files, log, folder(), me);
  ASSERT_FALSE(mirrored);
  EXPECT_EQ(mirrored.failure().text, "devices: not a directory");
  // Nothing was made behind the link, so the check comes before any directory is created.
  EXPECT_FALSE(fs::exists(elsewhere / me.id));
}

}  // namespace
}  // namespace quorvelle
