/*
 * Runs a StateStore against a real temporary directory and checks what its loads and saves leave
 * on disk, return and log. The fixture wires the store to a file system that can be told to fail
 * and to a clock that stands still, and its load() and save() wrappers catch the log lines in out_
 * and err_. Most tests put files in place, load, save and then read the directory back. The store
 * remembers what its last load found, so the order of load, start_fresh and save within a test
 * matters.
 */
#include "state/state_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "temp_dir.h"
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

// The score marks which save a document came from, so a test can tell old, new and backup files
// apart. The version "0.0.0" differs from the "1.0.0" the store stamps, which shows whether
// stamping took place.
AppState state_with_score(int score) {
  AppState state = create_empty_state();
  state.score = score;
  state.meta.appVersion = "0.0.0";
  return state;
}

// 2026-12-17T03:15:00Z, so that the names of kept files are known.
std::chrono::system_clock::time_point fixed_now() {
  // Time stands still, so two damaged files kept in one test compete for the same name, which
  // AKeptFileIsNeverReplaced relies on.
  return std::chrono::system_clock::time_point(std::chrono::seconds(1797477300));
}

class StateStoreTest : public testing::TempDirTest {
 protected:
  // Loads with the store's log lines captured.
  Result<AppState> load() {
    // Both streams are caught because the store reports progress on stdout and read or parse
    // failures on stderr. Each load overwrites out_ and err_, so check them before the next call.
    CaptureStdout();
    CaptureStderr();
    Result<AppState> state = store_->load_state_from_disk();
    out_ = GetCapturedStdout();
    err_ = GetCapturedStderr();
    return state;
  }
  Result<SaveReport> save(const AppState& state) {
    // Only stdout is caught here, so err_ still holds the text of the last load after a save.
    CaptureStdout();
    Result<SaveReport> saved = store_->save_state_to_disk(state);
    out_ = GetCapturedStdout();
    return saved;
  }
  void write_state(const std::string& text) {
    // The tests may write files before the store has run, so the directory may not exist yet. It
    // is harmless when it does.
    fs::create_directories(state_dir());
    write_file(state_file(), text);
  }
  void write_backup(const std::string& text) {
    fs::create_directories(state_dir());
    write_file(backup_file(), text);
  }
  // Lists every name in the directory, so comparing it with an exact list also proves that no
  // temporary file was left behind. It throws if the directory does not exist.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(state_dir())) {
      names.push_back(entry.path().filename().string());
    }
    // The order of a directory iterator is unspecified; sorting makes the comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
  }
  int score_in(const fs::path& path) const {
    // Goes through the real parser, so use it only on files that should hold a complete document.
    return parse_app_state(read_file(path)).value().score;
  }

  void SetUp() override {
    TempDirTest::SetUp();
    // The store is built here rather than in a constructor so that the base class has set up its
    // directory first.
    store_.emplace(files_, state_dir(), fixed_now);
  }

  // The store works through this object, and a fault set on it later reaches the store. Declared
  // before store_, it is destroyed after it.
  testing::FaultyFileSystem files_;
  std::optional<StateStore> store_;
  std::string out_;
  std::string err_;
};

TEST_F(StateStoreTest, UncreatableDirectoryFailsBothLoadAndSaveWithTheOsReason) {
  // A plain file occupies the directory's path, so the directory can't be made by load or by save.
  write_file(state_dir(), "a file where a directory must go");
  Result<AppState> loaded = load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.failure().text, "Failed to create app data directory");
  EXPECT_EQ(loaded.failure().cause, "Not a directory");
  Result<SaveReport> saved = save(create_empty_state());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to create app data directory");
}

TEST_F(StateStoreTest, NewUserGetsFreshStateAndAnEmptyDirectory) {
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_EQ(out_, "State file does not exist, creating new state\n");
  EXPECT_EQ(state.value().meta.appVersion, "1.0.0");
  EXPECT_TRUE(state.value().tasks.empty());
  // Besides showing that load wrote no file, this needs the directory to exist, so it also proves
  // that load created it.
  EXPECT_TRUE(files().empty());
}

TEST_F(StateStoreTest, BackupIsIgnoredWhenThereIsNoStateFile) {
  // A missing state file counts as a new user, not as damage, so even a good backup must not bring
  // old tasks back.
  write_backup(fixture("full_state.json"));
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state.value().tasks.empty());
  EXPECT_EQ(out_, "State file does not exist, creating new state\n");
}

TEST_F(StateStoreTest, SavesStampAndKeepThePreviousDocumentAsBackup) {
  Result<SaveReport> first = save(state_with_score(1));
  ASSERT_TRUE(first) << first.failure().text;
  EXPECT_EQ(out_, "State saved successfully\n");
  // There was no earlier document, so the first save makes no backup.
  EXPECT_EQ(files(), std::vector<std::string>{"state.json"});
  const AppState& stamped = first.value().saved;
  EXPECT_EQ(stamped.meta.appVersion, "1.0.0");
  EXPECT_EQ(stamped.meta.lastSavedAt, "2026-12-17T03:15:00+00:00");
  const std::string first_bytes = read_file(state_file());
  // The report must hold exactly what went to disk, stamps included, not the state the caller
  // passed in.
  EXPECT_EQ(first_bytes, serialize_app_state(stamped).value());
  EXPECT_EQ(first_bytes.back(), '}');

  ASSERT_TRUE(save(state_with_score(2)));
  EXPECT_EQ(read_file(backup_file()), first_bytes);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(files(), (std::vector<std::string>{"state.json", "state.json.bak"}));
  EXPECT_EQ(load().value().score, 2);
  EXPECT_EQ(out_, "Successfully loaded state from disk\n");
}

TEST_F(StateStoreTest, SaveDoesNotChangeTheCallersState) {
  const AppState original = state_with_score(5);
  ASSERT_TRUE(save(original));
  EXPECT_EQ(original.meta.appVersion, "0.0.0");
}

// Every way a state file can be damaged: the backup is tried, the file is
// left as it is by the load, and the next save keeps it aside under a name
// of its own instead of copying it over the good backup.
struct DamagedFile {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything. It runs once the
  // directory exists.
  void (*make)(const fs::path& state_file);
  // Only the start of the log line, since the parser's own message may follow it.
  const char* log;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DamagedFile& file, std::ostream* out) { *out << file.name; }

class DamagedStateFile : public StateStoreTest,
                         public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedStateFile, FallsBackToTheBackupAndIsKeptAsideByTheNextSave) {
  // Writing the backup first also creates the directory that make() needs.
  write_backup(fixture("full_state.json"));
  GetParam().make(state_file());
  Result<AppState> state = load();
  ASSERT_TRUE(state) << state.failure().text;
  // The fixture's score is -3, which tells the backup's state from a fresh one.
  EXPECT_EQ(state.value().score, -3);
  EXPECT_TRUE(err_.starts_with(GetParam().log)) << err_;
  EXPECT_EQ(out_, "Attempting to load from backup\nSuccessfully loaded state from backup\n");
  EXPECT_EQ(read_file(backup_file()), fixture("full_state.json"));

  Result<SaveReport> saved = save(state.value());
  ASSERT_TRUE(saved) << saved.failure().text;
  EXPECT_EQ(saved.value().damagedFileKept, state_dir() / "state.json.damaged-20261217T031500Z");
  // The save reports how the load before it recovered, so the caller can tell the user.
  EXPECT_EQ(saved.value().recovery, Recovery::kFromBackup);
  // Had the save copied the damaged file over the backup as usual, the only good document would be
  // lost here.
  EXPECT_EQ(read_file(backup_file()), fixture("full_state.json"));
  // Checks only that the entry exists, because it may be a directory or a FIFO, and reading a FIFO
  // with no writer would block.
  EXPECT_TRUE(fs::exists(fs::symlink_status(state_dir() / "state.json.damaged-20261217T031500Z")));

  // From then on the backup is the previous good document again.
  const std::string good = read_file(state_file());
  Result<SaveReport> next = save(state_with_score(7));
  ASSERT_TRUE(next);
  // The damage was dealt with by the save before, so this one is ordinary: nothing is set aside
  // and the backup is replaced again.
  EXPECT_FALSE(next.value().damagedFileKept);
  EXPECT_EQ(read_file(backup_file()), good);
}

// The log prefix shows where each case is caught: text that can be read but not parsed, or content
// refused while reading. For the FIFO the file type has to be checked before a blocking open, or
// the test would hang.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedStateFile,
    ::testing::Values(
        DamagedFile{"Unparsable", [](const fs::path& p) { write_file(p, "{ not json"); },
                    "Failed to parse state file: "},
        DamagedFile{"Empty", [](const fs::path& p) { write_file(p, ""); },
                    "Failed to parse state file: "},
        DamagedFile{"NotUtf8",
                    [](const fs::path& p) {
                      // 0xE4 starts a three-byte UTF-8 sequence, so on its own, without
                      // continuation bytes, it makes the text invalid.
                      write_file(p, testing::minimal_document().replace(39, 1, "\xe4"));
                    },
                    "Failed to read state file: stream did not contain valid UTF-8"},
        DamagedFile{"TrailingNulAndGarbage",
                    [](const fs::path& p) {
                      // The length 5 is given because the string would otherwise end at its
                      // leading NUL. The parser must not stop at that NUL and accept the valid
                      // document before it.
                      write_file(p, testing::minimal_document() + std::string("\0junk", 5));
                    },
                    "Failed to parse state file: "},
        DamagedFile{"ADirectory", [](const fs::path& p) { fs::create_directories(p); },
                    "Failed to read state file: not a regular file"},
        DamagedFile{"AFifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                    "Failed to read state file: not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateStoreTest, DamagedFileWithoutBackupStartsEmptyAndIsKeptAside) {
  write_state("{ not json");
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state.value().tasks.empty());
  EXPECT_EQ(out_, "No backup available, creating new state\n");

  Result<SaveReport> saved = save(state.value());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved.value().recovery, Recovery::kStartedEmpty);
  EXPECT_EQ(read_file(state_dir() / "state.json.damaged-20261217T031500Z"), "{ not json");
  // No backup appears, since there was no good earlier document to copy.
  EXPECT_EQ(files(),
            (std::vector<std::string>{"state.json", "state.json.damaged-20261217T031500Z"}));
}

TEST_F(StateStoreTest, AKeptFileIsNeverReplaced) {
  fs::create_directories(state_dir());
  // Takes the name the first kept file would get. With the clock fixed, the first damage must move
  // on to "-2", and the second, finding both names taken, to "-3".
  write_file(state_dir() / "state.json.damaged-20261217T031500Z", "kept earlier");
  for (const char* text : {"first damage", "second damage"}) {
    write_state(text);
    ASSERT_TRUE(load());
    ASSERT_TRUE(save(state_with_score(1)));
  }
  EXPECT_EQ(read_file(state_dir() / "state.json.damaged-20261217T031500Z"), "kept earlier");
  EXPECT_EQ(read_file(state_dir() / "state.json.damaged-20261217T031500Z-2"), "first damage");
  EXPECT_EQ(read_file(state_dir() / "state.json.damaged-20261217T031500Z-3"), "second damage");
}

TEST_F(StateStoreTest, DamagedFileAndBackupFailTheLoadAndAreBothKeptByTheNextSave) {
  // Valid JSON, but an array rather than a state document. With both files bad the load fails
  // instead of quietly starting empty.
  write_state("[]");
  write_backup("{\"score\": 1}");
  Result<AppState> state = load();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.failure().text, "Failed to parse backup state file");
  EXPECT_EQ(out_, "Attempting to load from backup\n");

  // After a failed load, starting empty is an explicit step by the caller.
  Result<AppState> fresh = store_->start_fresh();
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(save(fresh.value()));
  EXPECT_EQ(read_file(state_dir() / "state.json.damaged-20261217T031500Z"), "[]");
  EXPECT_EQ(read_file(state_dir() / "state.json.bak.damaged-20261217T031500Z"), "{\"score\": 1}");
  // The bad backup was moved aside and there was no good document to take its place.
  EXPECT_FALSE(fs::exists(backup_file()));
}

TEST_F(StateStoreTest, StartingAfreshIsRefusedWhenTheTasksLoaded) {
  write_state(testing::minimal_document());
  ASSERT_TRUE(load());
  // Once a load has succeeded, a fresh state could overwrite real tasks at the next save, so it is
  // refused.
  EXPECT_FALSE(store_->start_fresh());
}

TEST_F(StateStoreTest, UnreadableBackupFailsWithTheOsError) {
  write_state("[]");
  // A directory in the backup's place fails at reading, so the error is that of the read, not
  // "Failed to parse backup state file".
  fs::create_directories(backup_file());
  Result<AppState> state = load();
  ASSERT_FALSE(state);
  EXPECT_EQ(state.failure().text, "not a regular file");
}

TEST_F(StateStoreTest, OversizedFileIsRefusedWithoutReadingIt) {
  write_backup(fixture("full_state.json"));
  fs::create_directories(state_dir());
  // The comma operator creates the file first and then yields its path. Growing it to one byte
  // over the limit fills it with zeros, without the test having to write 64 MiB.
  fs::resize_file((write_file(state_file(), "{"), state_file()), kMaxStateFileBytes + 1);
  Result<AppState> state = load();
  ASSERT_TRUE(state);
  EXPECT_EQ(err_, "Failed to read state file: larger than 67108864 bytes\n");
  EXPECT_EQ(state.value().score, -3);
}

// A failure at each step of a save in turn: the state file is always the
// old document or the new one, the backup a whole earlier one, and the
// failure names the step and the reason.
struct Fault {
  // An operation and the name it acts on, in the form FaultyFileSystem compares with.
  const char* step;
  const char* text;
  int state_score;  // 2 old, 3 new
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.step; }

class SaveFault : public StateStoreTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(SaveFault, LeavesEveryFileWholeAndNamesTheStep) {
  ASSERT_TRUE(save(state_with_score(1)));
  ASSERT_TRUE(save(state_with_score(2)));
  // Nothing clears this later, yet the save of 4 below must succeed, so the fault has to strike
  // only once.
  files_.failing = GetParam().step;
  Result<SaveReport> saved = save(state_with_score(3));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, GetParam().text);
  EXPECT_EQ(saved.failure().cause, "No space left on device");
  EXPECT_EQ(score_in(state_file()), GetParam().state_score);
  const int backup = score_in(backup_file());
  // Depends on whether the step fails before or after the backup is replaced: 1 is the older
  // document, 2 a copy of the current one. Both are whole.
  EXPECT_TRUE(backup == 1 || backup == 2) << backup;
  EXPECT_EQ(out_, "");

  // The next save mends everything.
  ASSERT_TRUE(save(state_with_score(4)));
  EXPECT_EQ(score_in(state_file()), 4);
  // The backup is whatever the state file held after the failed save: 2 in most rows, 3 when only
  // the directory flush failed.
  EXPECT_EQ(score_in(backup_file()), GetParam().state_score);
}

// The score left in the state file is 2 in every row but the last, because the new document takes
// effect only with the final rename.
INSTANTIATE_TEST_SUITE_P(
    EachStep, SaveFault,
    ::testing::Values(Fault{"open state.json.tmp", "Failed to write temp state file", 2},
                      Fault{"append state.json.tmp", "Failed to write temp state file", 2},
                      Fault{"flush state.json.tmp", "Failed to write temp state file", 2},
                      Fault{"close state.json.tmp", "Failed to write temp state file", 2},
                      Fault{"read state.json", "Failed to create backup", 2},
                      Fault{"open state.json.bak.tmp", "Failed to create backup", 2},
                      Fault{"append state.json.bak.tmp", "Failed to create backup", 2},
                      Fault{"flush state.json.bak.tmp", "Failed to create backup", 2},
                      Fault{"rename state.json.bak.tmp", "Failed to create backup", 2},
                      Fault{"rename state.json.tmp", "Failed to rename temp file to state file", 2},
                      // In place, but a power cut could still undo it: not acknowledged.
                      Fault{"flush_directory quorvelle", "Failed to rename temp file to state file",
                            3}),
    [](const auto& info) {
      std::string name = info.param.step;
      // Test names can't hold spaces or dots, so "open state.json.tmp" becomes
      // "open_state_json_tmp". The cast is needed because isalnum is undefined for negative char
      // values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(StateStoreTest, SavesNeverWriteThroughALinkAtTheTemporaryOrBackupName) {
  ASSERT_TRUE(save(state_with_score(1)));
  const fs::path victim = root_ / "victim";
  write_file(victim, "precious");
  // Opening this name for plain writing would follow the link and overwrite the victim. The first
  // save left neither name behind, so both links can be created.
  fs::create_symlink(victim, temp_file());
  fs::create_symlink(victim, backup_file());
  ASSERT_TRUE(save(state_with_score(2)));
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_EQ(score_in(state_file()), 2);
  EXPECT_EQ(score_in(backup_file()), 1);
  // The rename replaced the link itself with a regular file.
  EXPECT_FALSE(fs::is_symlink(backup_file()));
}

TEST_F(StateStoreTest, AStateFileThatIsALinkKeepsWorking) {
  const fs::path synced = root_ / "synced";
  fs::create_directories(synced);
  fs::create_directories(state_dir());
  write_file(synced / "state.json", testing::minimal_document());
  fs::create_symlink(synced / "state.json", state_file());

  ASSERT_EQ(load().value().tasks.size(), 1u);
  ASSERT_TRUE(save(state_with_score(9)));
  // Renaming onto the link would have replaced it with a file and cut the tie to the synced
  // folder. The save must resolve the link and work beside its target, which is why the backup is
  // there too.
  EXPECT_TRUE(fs::is_symlink(state_file()));
  EXPECT_EQ(score_in(synced / "state.json"), 9);
  EXPECT_EQ(read_file(synced / "state.json.bak"), testing::minimal_document());
  EXPECT_EQ(files(), std::vector<std::string>{"state.json"});
}

TEST_F(StateStoreTest, ALinkToAFileThatIsNotAStateDocumentIsLeftUntouched) {
  write_backup(fixture("full_state.json"));
  const fs::path notes = root_ / "notes.txt";
  write_file(notes, "my notes, not tasks");
  fs::create_symlink(notes, state_file());

  Result<AppState> loaded = load();
  ASSERT_FALSE(loaded);
  const std::string refusal = "state.json links to " + notes.string() +
                              ", which isn't a Quorvelle state file, so it was left untouched";
  EXPECT_EQ(loaded.failure().text, refusal);
  // Starting afresh is allowed after the failed load, but it does not lift the refusal: the save
  // below still must not touch the linked file.
  ASSERT_TRUE(store_->start_fresh());
  Result<SaveReport> saved = save(state_with_score(5));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, refusal);
  EXPECT_EQ(read_file(notes), "my notes, not tasks");
  EXPECT_TRUE(fs::is_symlink(state_file()));
  EXPECT_EQ(files(), (std::vector<std::string>{"state.json", "state.json.bak"}));
  EXPECT_FALSE(fs::exists(root_ / "notes.txt.tmp"));
}

TEST_F(StateStoreTest, AStateTooLargeToLoadAgainIsNeverWritten) {
  ASSERT_TRUE(save(state_with_score(1)));
  AppState huge = state_with_score(2);
  Task task = huge.tasks.empty() ? Task{} : huge.tasks.front();
  task.id = "big";
  task.title = std::string(1 << 20, 'x');
  // 64 MiB divided by 1 MiB, plus one, is 65 tasks, whose titles alone exceed the limit.
  huge.tasks.assign(kMaxStateFileBytes / (1 << 20) + 1, task);
  Result<SaveReport> saved = save(huge);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.failure().text, "Failed to serialize state");
  EXPECT_EQ(saved.failure().cause,
            "the tasks would take more than 64 MiB, the most a state file may hold");
  EXPECT_EQ(score_in(state_file()), 1);
  // With no backup and no temporary file, the size was evidently checked before anything was
  // written.
  EXPECT_EQ(files(), std::vector<std::string>{"state.json"});
}

}  // namespace
}  // namespace quorvelle
