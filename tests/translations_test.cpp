/*
 * Checks how the user's languages are found and how texts are then looked up in them. The first
 * tests feed plain values to the environment reader and the tag check. The Catalogues tests load
 * the compiled catalogues of the build and read texts and plural forms through tr and trn. The
 * chosen language is state of the whole process, so each start_translations is paired with a
 * restore_desktop_language.
 */
#include "i18n/translations.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace quorvelle {
namespace {

// At namespace scope because the lookup is passed as a plain function, which can't carry a map of
// its own. Each case replaces the whole map.
std::map<std::string, const char*> environment;
const char* fake_environment(const char* name) {
  const auto found = environment.find(name);
  // A null pointer stands for an unset variable, as with getenv, which keeps it distinct from one
  // set to an empty string.
  return found == environment.end() ? nullptr : found->second;
}

TEST(DesktopLanguages, LanguageListThenTheFirstLocaleVariableSet) {
  const struct {
    std::map<std::string, const char*> variables;
    std::vector<std::string> languages;
  } cases[] = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR.UTF-8"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, {"ja_JP.UTF-8"}},
      {{{"LANGUAGE", "pt_BR:pt:en"}, {"LANG", "de_DE.UTF-8"}},
       {"pt_BR", "pt", "en", "de_DE.UTF-8"}},
      {{{"LANGUAGE", ":ar::"}, {"LANG", "C"}}, {"ar"}},
      // An empty LC_ALL is unset; "C" and "POSIX" name no language.
      {{{"LC_ALL", ""}, {"LANG", "POSIX"}}, {}},
      {{{"LC_ALL", "C.UTF-8"}}, {"C.UTF-8"}},
  };
  for (const auto& test : cases) {
    environment = test.variables;
    EXPECT_EQ(desktop_languages_from(fake_environment), test.languages);
  }
}

TEST(LanguageTag, OnlyLettersDigitsAndDashes) {
  for (const char* tag : {"de", "pt-BR", "zh-Hans-CN", "en-XA"}) EXPECT_TRUE(is_language_tag(tag));
  // Besides wrong characters, a tag may not start with a dash or a digit, and the last one, 36
  // letters, is refused for its length alone.
  for (const char* tag : {"", "-de", "1de", "de_DE", "de DE", "../de", "de:fr",
                          "abcdefghijklmnopqrstuvwxyzabcdefghij"})
    EXPECT_FALSE(is_language_tag(tag)) << tag;
}

// The catalogues a build compiles beside its executables: the host's texts
// and their plural forms, as a German, Polish, Russian or Arabic user reads
// them (LANGUAGE names the language; the locales needn't be generated).
class Catalogues : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running, but TearDown still runs.
    if (!std::filesystem::is_directory(QUORVELLE_BUILD_DIR "/locale"))
      GTEST_SKIP() << "no catalogues in this build (built without the program)";
  }
  void TearDown() override {
    // Also covers a test that ended early, so that later tests in the process don't inherit its
    // language or locale.
    restore_desktop_language();
    std::setlocale(LC_ALL, "C");
  }
};

TEST_F(Catalogues, HostTextsAndPluralsInTheChosenLanguage) {
  const std::string executable = QUORVELLE_BUILD_DIR "/quorvelle";
  start_translations(executable, "de");
  EXPECT_STREQ(tr("No active task"), "Keine aktive Aufgabe");
  EXPECT_EQ(text_format(trn("%lld task left", "%lld tasks left", 1), 1LL), "1 Aufgabe übrig");
  restore_desktop_language();

  const struct {
    const char* language;
    std::map<unsigned long, std::string> left;
  } tables[] = {
      {"en", {{1, "1 task left"}, {2, "2 tasks left"}, {0, "0 tasks left"}}},
      {"pl",
       {{1, "Zostało 1 zadanie"},
        {3, "Zostały 3 zadania"},
        {5, "Zostało 5 zadań"},
        {22, "Zostały 22 zadania"},
        {112, "Zostało 112 zadań"}}},
      {"ru",
       {{1, "Осталась 1 задача"},
        {3, "Осталось 3 задачи"},
        {11, "Осталось 11 задач"},
        {21, "Осталась 21 задача"}}},
      {"ar",
       {{0, "لا مهام متبقية"},
        {1, "مهمة واحدة متبقية"},
        {2, "مهمتان متبقيتان"},
        {3, "3 مهام متبقية"},
        {11, "11 مهمة متبقية"},
        {100, "100 مهمة متبقية"}}},
  };
  for (const auto& table : tables) {
    start_translations(executable, table.language);
    for (const auto& [count, text] : table.left) {
      // The count is used twice: trn picks the plural form by it, then text_format fills it in,
      // cast to match %lld. A form may leave the number out, as the Arabic ones for 0, 1 and 2 do.
      EXPECT_EQ(text_format(trn("%lld task left", "%lld tasks left", count),
                            static_cast<long long>(count)),
                text)
          << table.language << " " << count;
    }
    restore_desktop_language();
  }
}

}  // namespace
}  // namespace quorvelle
