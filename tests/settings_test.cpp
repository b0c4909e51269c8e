/*
 * Turns settings from JSON text into a Settings value and back, and checks how a store keeps that
 * value on disk. The string tests use parse_settings, which refuses a text with a bad value, and
 * read_settings_text, which keeps the good values and lists the problems. The pair
 * settings_switches and apply_settings_switches carries the editable part as JSON. The store tests
 * work on a settings.json under root_: a store reads it while being built, and update writes it
 * back. A complaint about the file comes out during building, so the stderr capture has to start
 * before the store is made.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "faulty_file_system.h"
#include "settings/settings_store.h"
#include "temp_dir.h"
#include "test_files.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;

using testing::read;
using testing::write;

TEST(SettingsFile, MissingKeysKeepTheDefaultsAndUnknownKeysSurviveARoundTrip) {
  Result<Settings> read = parse_settings(
      R"({"playSound": false, "theme": {"accent": "teal"}, "window": {"x": -20, "y": 40,
          "width": 420, "height": 640, "maximized": true}, "later": [1, 2]})");
  // A refusal ends the test here, since the next line takes the value.
  ASSERT_TRUE(read) << read.failure().text;
  const Settings& settings = read.value();
  EXPECT_TRUE(settings.alertWhenTimeRunsOut);
  // Both playSound and alertWhenTimeRunsOut default to true, so a false here can only have come
  // from the text.
  EXPECT_FALSE(settings.playSound);
  EXPECT_FALSE(settings.headsUpOneMinuteBefore);
  EXPECT_FALSE(settings.openWhereLastClosed);
  ASSERT_TRUE(settings.lastPlacement);
  // A position may be negative, here x at -20, while a width or height has to be positive.
  EXPECT_EQ(settings.lastPlacement->x, -20);
  EXPECT_EQ(settings.lastPlacement->height, 640);
  EXPECT_TRUE(settings.lastPlacement->maximized);

  // Parsing the output again compares values, so key order and spacing in the written text don't
  // matter.
  const Json written = Json::parse(serialize_settings(settings));
  // Neither "theme" nor "later" is a setting. They travel in unknownKeys and are put back beside
  // the known keys on writing.
  EXPECT_EQ(written["theme"]["accent"], "teal");
  EXPECT_EQ(written["later"], Json::array({1, 2}));
  EXPECT_EQ(written["playSound"], false);
  EXPECT_EQ(written["window"]["width"], 420);
  // A second pass must find the same unknown keys: none lost, and no known setting counted among
  // them.
  EXPECT_EQ(parse_settings(serialize_settings(settings)).value().unknownKeys, settings.unknownKeys);
}

TEST(SettingsFile, TheLanguageIsATagOrNothing) {
  EXPECT_EQ(parse_settings("{}").value().language, "");
  EXPECT_EQ(parse_settings(R"({"language": "pt-BR"})").value().language, "pt-BR");
  Settings settings;
  // Starting from the full set of switches matters, because apply_settings_switches refuses a set
  // that lacks a key such as playSound.
  Json switches = settings_switches(settings);
  EXPECT_EQ(switches["language"], "");
  switches["language"] = "ar";
  ASSERT_TRUE(apply_settings_switches(switches, settings));
  EXPECT_EQ(parse_settings(serialize_settings(settings)).value().language, "ar");
  // A page from before languages sends no language: the setting stays.
  switches.erase("language");
  // Unlike playSound, which is refused as missing when absent, an absent language passes and
  // leaves "ar" in place.
  ASSERT_TRUE(apply_settings_switches(switches, settings));
  EXPECT_EQ(settings.language, "ar");
}

TEST(SettingsFile, TheSyncFolderIsAnAbsolutePathOrNothing) {
  EXPECT_EQ(parse_settings("{}").value().syncFolder, "");
  Settings settings;
  Json switches = settings_switches(settings);
  EXPECT_EQ(switches["syncFolder"], "");
  switches["syncFolder"] = "/home/u/Sync/Quorvelle";
  ASSERT_TRUE(apply_settings_switches(switches, settings));
  // Going through text once more shows that the applied path is also written and accepted on the
  // next read.
  EXPECT_EQ(parse_settings(serialize_settings(settings)).value().syncFolder,
            "/home/u/Sync/Quorvelle");
}

TEST(SettingsFile, WrongShapesAreRefusedNamingTheKey) {
  const char* const kLanguageRefusal =
      "language: expected a language tag such as \"de\" or \"pt-BR\", or \"\"";
  const char* const kFolderRefusal = "syncFolder: expected an absolute path, or \"\"";
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "expected a JSON object"},
      {R"({"playSound": "yes"})", "playSound: expected a boolean"},
      {R"({"window": {"x": 1, "y": 2, "width": 0, "height": 5}})",
       "window: the size must be positive"},
      {R"({"window": {"x": 1.5, "y": 2, "width": 3, "height": 5}})",
       "window.x: expected a whole number"},
      {R"({"window": {"x": 1, "y": 2, "width": 3}})", "window.height: missing"},
      {R"({"window": {"x": 1, "y": 99999999, "width": 3, "height": 5}})", "window.y: out of range"},
      {R"({"awayAfterMinutes": 0})", "awayAfterMinutes: expected a whole number from 1 to 120"},
      {R"({"awayAfterMinutes": 121})", "awayAfterMinutes: expected a whole number from 1 to 120"},
      {R"({"awayAfterMinutes": 2.5})", "awayAfterMinutes: expected a whole number from 1 to 120"},
      {R"({"language": 7})", kLanguageRefusal},
      {R"({"language": "de;rm -rf"})", kLanguageRefusal},
      {R"({"language": "../../etc"})", kLanguageRefusal},
      {R"({"language": "-de"})", kLanguageRefusal},
      {R"({"syncFolder": "Sync/Quorvelle"})", kFolderRefusal},
      {R"({"syncFolder": false})", kFolderRefusal},
      {R"({"syncFolder": "/home/u/Sync\u0000/x"})", kFolderRefusal},
  };
  for (const auto& [text, reason] : cases) {
    Result<Settings> read = parse_settings(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.failure().text, reason) << text;
  }
  // Both values are valid booleans, so the repeated key alone is what gets this refused.
  EXPECT_FALSE(parse_settings(R"({"playSound": true, "playSound": false})"));
}

TEST(SettingsFile, TheSwitchesAreAppliedAllOrNothing) {
  Settings settings;
  Json switches = settings_switches(settings);
  switches["headsUpOneMinuteBefore"] = true;
  switches["pauseWhileAway"] = true;
  switches["awayAfterMinutes"] = 20;
  ASSERT_TRUE(apply_settings_switches(switches, settings));
  EXPECT_TRUE(settings.headsUpOneMinuteBefore);
  EXPECT_TRUE(settings.pauseWhileAway);
  EXPECT_EQ(settings.awayAfterMinutes, 20);
  EXPECT_EQ(parse_settings(serialize_settings(settings)).value().awayAfterMinutes, 20);

  // Holds one good change and one missing key. Were the keys applied as they are met,
  // alertWhenTimeRunsOut could turn false before the gap is noticed, and the last check would
  // catch it.
  Json partial = switches;
  partial.erase("playSound");
  partial["alertWhenTimeRunsOut"] = false;
  EXPECT_EQ(apply_settings_switches(partial, settings).failure().text, "playSound: missing");
  Json extra = switches;
  // The window is a known key in the settings file but not one of the switches, so sending it here
  // is an error and not an unknown key to keep.
  extra["window"] = Json::object();
  EXPECT_EQ(apply_settings_switches(extra, settings).failure().text, "window: not a setting");
  EXPECT_TRUE(settings.alertWhenTimeRunsOut);  // untouched by the refused ones
}

class SettingsStoreTest : public testing::TempDirTest {
 protected:
  // Everything after root_/config matches the place language_setting looks in under
  // XDG_CONFIG_HOME. With that variable set to root_/config, it reads the same file a store is
  // given here.
  fs::path path() const { return root_ / "config" / "quorvelle" / "settings.json"; }
};

// Read at start, before the store: the setting or "", never a line on
// stderr, never stuck on something that isn't a file.
TEST_F(SettingsStoreTest, TheLanguageSettingIsReadAloneAndQuietly) {
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // Copied into a string because setenv may invalidate the pointer getenv returned. The optional
  // keeps "not set" apart from "set to nothing", which need different clean-up at the end.
  const std::optional<std::string> kept =
      before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  EXPECT_EQ(language_setting(), "");
  write(path(), R"({"language": "ja", "playSound": false})");
  EXPECT_EQ(language_setting(), "ja");
  write(path(), R"({"language": "ja", "playSound": 3})");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(language_setting(), "ja");  // another setting's bad value doesn't cost it
  // The good language stands first, yet it is lost: 90,000 open brackets go past the nesting
  // limit, so the text is refused as a whole, still without a line on stderr.
  write(path(), "{\"language\": \"ja\", \"deep\": " + std::string(90'000, '[') + "}");
  EXPECT_EQ(language_setting(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  fs::remove(path());
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that just opened
  // the path would hang here. The regular file has to go first, as mkfifo fails on a path that
  // exists.
  ASSERT_EQ(::mkfifo(path().c_str(), 0600), 0);
  EXPECT_EQ(language_setting(), "");
  // The environment belongs to the whole process, so a changed value left behind would reach the
  // tests that run later.
  if (kept)
    ::setenv("XDG_CONFIG_HOME", kept->c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsStoreTest, NoFileGivesTheDefaultsAndWritesNothing) {
  SettingsStore store(posix_file_system(), path());
  EXPECT_TRUE(store.current().alertWhenTimeRunsOut);
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(SettingsStoreTest, ADamagedFileIsIgnoredWithALineAndReplacedByTheNextChange) {
  // Three kinds of damage: text cut off within a value, bytes that aren't UTF-8, and valid JSON
  // that isn't an object.
  for (const char* damage : {"{\"playSound\": fal", "\xff\xfe", "[true]"}) {
    write(path(), damage);
    ::testing::internal::CaptureStderr();
    SettingsStore store(posix_file_system(), path());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.current().playSound) << damage;
    // The start and end of the line are checked and the reason between them is left open, because
    // it differs with the damage.
    EXPECT_NE(err.find("Ignoring the settings file " + path().string() + ": "), std::string::npos);
    EXPECT_NE(err.find("; using the defaults"), std::string::npos) << err;
    ASSERT_TRUE(store.update([](Settings& s) { s.playSound = false; }));
    // The default is true, so reading false proves the file was replaced by a sound one that holds
    // the change.
    EXPECT_FALSE(parse_settings(read(path())).value().playSound);
  }
}

// A bad value costs that setting alone: the user's other choices stay, in
// use and in the file written in its place.
TEST(SettingsFile, ABadValueDefaultsOnlyItsOwnSetting) {
  struct Case {
    const char* text;
    // Null when the case has more than one problem; then their number is checked and not their
    // text.
    const char* problem;
  };
  const Case cases[] = {
      {R"({"awayAfterMinutes": 0, "showTrayIcon": false, "language": "de"})",
       "awayAfterMinutes: expected a whole number from 1 to 120"},
      {R"({"showTrayIcon": false, "playSound": "no", "language": "de"})",
       "playSound: expected a boolean"},
      {R"({"showTrayIcon": false, "language": 7, "window": {"x": 1}})", nullptr},
  };
  for (const Case& item : cases) {
    Result<SettingsReading> read = read_settings_text(item.text);
    ASSERT_TRUE(read) << item.text;
    const Settings& settings = read.value().settings;
    EXPECT_FALSE(settings.showTrayIcon) << item.text;
    EXPECT_TRUE(settings.playSound) << item.text;
    // The default is 5. The first case gets there from a refused 0, the others from a key that
    // isn't there.
    EXPECT_EQ(settings.awayAfterMinutes, 5) << item.text;
    // In the last case the window has an x and nothing else. A placement is taken whole or not at
    // all, so no half-filled one may appear.
    EXPECT_FALSE(settings.lastPlacement) << item.text;
    if (item.problem) {
      EXPECT_EQ(settings.language, "de") << item.text;
      EXPECT_EQ(read.value().problems, std::vector<std::string>{item.problem});
    } else {
      EXPECT_EQ(read.value().problems.size(), 2u) << item.text;  // language and window
    }
    // Unknown keys are written back with the settings. A refused value kept among them would
    // return to the file with the next save.
    EXPECT_FALSE(settings.unknownKeys.contains("awayAfterMinutes"));
  }
}

// Nesting that would take the stack with it is refused before anything is
// built, in every reader of JSON.
TEST(SettingsFile, NestingPastTheLimitIsRefusedNotRecursedInto) {
  // The brackets are all closed, so this is well-formed JSON and its depth is the one reason to
  // refuse it.
  const std::string deep = R"({"x": )" + std::string(90'000, '[') + std::string(90'000, ']') + "}";
  EXPECT_EQ(parse_settings(deep).failure().text, "nested deeper than 512 levels");
  // Exactly 512 levels pass; the extra pair of brackets two lines down makes 513 and is refused.
  const std::string at_limit = std::string(512, '[') + std::string(512, ']');
  EXPECT_TRUE(parse_strict_json(at_limit));
  EXPECT_FALSE(parse_strict_json("[" + at_limit + "]"));
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(parse_strict_json(R"({"t": ")" + std::string(2000, '[') + R"(\"["})"));
}

TEST_F(SettingsStoreTest, RepairKeepsADamagedFileAsideAtOnceWithTheGoodValues) {
  write(path(), R"({"awayAfterMinutes": 0, "showTrayIcon": false})");
  // A fixed clock makes the name of the kept file predictable: midnight on 17 December 2026 plus
  // three hours gives the ending 20261217T030000Z.
  const auto now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + std::chrono::hours(3);
  ::testing::internal::CaptureStderr();
  SettingsStore store(posix_file_system(), path(), [now] { return now; });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(
      err.find("Ignoring a setting in " + path().string() +
               ": awayAfterMinutes: expected a whole number from 1 to 120; using its default"),
      std::string::npos)
      << err;
  ::testing::internal::CaptureStdout();
  // Writes without any change being made, unlike a plain start, which leaves the damaged file
  // alone until the first update.
  ASSERT_TRUE(store.repair());
  (void)::testing::internal::GetCapturedStdout();
  const Settings written = parse_settings(read(path())).value();
  EXPECT_FALSE(written.showTrayIcon);
  EXPECT_EQ(written.awayAfterMinutes, 5);
  // The kept file has the original text, bad 0 included, while the new settings.json has the
  // default 5 in its place.
  EXPECT_EQ(read(path().string() + ".damaged-20261217T030000Z"),
            R"({"awayAfterMinutes": 0, "showTrayIcon": false})");
  ASSERT_TRUE(store.repair());  // a sound file: nothing more
  // The two entries are settings.json and the one kept copy, so no temporary file stays behind
  // either.
  EXPECT_EQ(std::distance(fs::directory_iterator(path().parent_path()), fs::directory_iterator{}),
            2);
}

TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideBeforeTheFirstWrite) {
  write(path(), "{\"playSound\": fal");
  const auto now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + std::chrono::hours(3);
  ::testing::internal::CaptureStderr();
  SettingsStore store(posix_file_system(), path(), [now] { return now; });
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read(path()), "{\"playSound\": fal");  // nothing written until a change
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(store.update([](Settings& s) { s.playSound = false; }));
  // By now the file on disk is sound, so this second change must not set it aside as well.
  ASSERT_TRUE(store.update([](Settings& s) { s.playSound = true; }));
  (void)::testing::internal::GetCapturedStdout();
  const fs::path kept = path().string() + ".damaged-20261217T030000Z";
  // Still the damaged text after two updates: the sound file from the first hasn't taken its
  // place.
  EXPECT_EQ(read(kept), "{\"playSound\": fal");
  EXPECT_TRUE(parse_settings(read(path())).value().playSound);
  EXPECT_EQ(std::distance(fs::directory_iterator(path().parent_path()), fs::directory_iterator{}),
            2);
}

TEST_F(SettingsStoreTest, AChangeIsWrittenWholeKeepingUnknownKeys) {
  write(path(), R"({"futureKey": {"a": 1}, "openWhereLastClosed": true})");
  SettingsStore store(posix_file_system(), path());
  // The members go in as x, y, width, height, which is why the file is expected to have 2 for
  // window.y.
  ASSERT_TRUE(store.update([](Settings& s) { s.lastPlacement = WindowPlacement{1, 2, 400, 600}; }));
  const Json written = Json::parse(read(path()));
  EXPECT_EQ(written["futureKey"]["a"], 1);
  EXPECT_EQ(written["openWhereLastClosed"], true);
  EXPECT_EQ(written["window"]["y"], 2);
  EXPECT_FALSE(fs::exists(path().string() + ".tmp"));
}

TEST_F(SettingsStoreTest, AFailedWriteLeavesTheOldFileAndSaysWhy) {
  write(path(), R"({"playSound": true})");
  testing::FaultyFileSystem files;
  // Names the operation and the file it fails on. The rename is the step that puts the temporary
  // file in place of the old one, so the new text never reaches settings.json.
  files.failing = "rename settings.json.tmp";
  SettingsStore store(files, path());
  Status saved = store.update([](Settings& s) { s.playSound = false; });
  ASSERT_FALSE(saved);
  // The text says what couldn't be done and the cause carries the system's reason, so the two are
  // checked apart.
  EXPECT_EQ(saved.failure().text, "Failed to save settings");
  EXPECT_EQ(saved.failure().cause, "No space left on device");
  EXPECT_EQ(read(path()), R"({"playSound": true})");
  EXPECT_FALSE(fs::exists(path().string() + ".tmp"));
  EXPECT_FALSE(store.current().playSound);  // in use for this run all the same
}

}  // namespace
}  // namespace quorvelle
