#include "i18n/translations.h"

#include <libintl.h>

#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace quorvelle {
namespace {

constexpr const char* kDomain = "quorvelle";

// Written once, at start, before any thread: the desktop's languages as the
// environment gave them, and LANGUAGE as it was before it was replaced.
std::optional<std::vector<std::string>> desktop_at_start;
std::optional<std::string> desktop_language_variable;
bool language_replaced = false;

const char* environment(const char* name) { return std::getenv(name); }

bool names_a_locale(const char* value) {
  return value != nullptr && *value != '\0' && std::strcmp(value, "C") != 0 &&
         std::strcmp(value, "POSIX") != 0;
}

// "de_DE.UTF-8", "de_DE.utf8": a locale name with UTF-8 as its codeset.
bool names_utf8(const std::string& locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string::npos) return false;
  std::string codeset = locale.substr(dot + 1, locale.find('@') - dot - 1);
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf-8" || codeset == "utf8";
}

// "pt-BR" → "pt_BR": the form LANGUAGE lists.
std::string posix_name(std::string tag) {
  for (char& c : tag)
    if (c == '-') c = '_';
  return tag;
}

}  // namespace

bool is_language_tag(const std::string& tag) {
  if (tag.empty() || tag.size() > 35) return false;
  for (const char c : tag)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return std::isalpha(static_cast<unsigned char>(tag.front())) != 0;
}

std::vector<std::string> desktop_languages_from(const char* (*read)(const char*)) {
  std::vector<std::string> languages;
  if (const char* list = read("LANGUAGE"); list != nullptr) {
    std::string rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      std::string name = rest.substr(0, colon);
      if (names_a_locale(name.c_str())) languages.push_back(std::move(name));
      rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = read(variable);
    if (value == nullptr || *value == '\0') continue;
    if (names_a_locale(value)) languages.emplace_back(value);
    break;
  }
  return languages;
}

std::vector<std::string> desktop_languages() {
  return desktop_at_start ? *desktop_at_start : desktop_languages_from(environment);
}

void start_translations(const std::string& executable, const std::string& language) {
  const std::vector<std::string> desktop = desktop_languages_from(environment);
  desktop_at_start = desktop;
  if (std::setlocale(LC_ALL, "") == nullptr && !desktop.empty() && names_utf8(desktop.back())) {
    // A UTF-8 locale that isn't generated here: its texts still print as
    // UTF-8, not as question marks.
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  std::string wanted;
  // Only a tag reaches the environment: the setting is read from a file.
  if (is_language_tag(language)) wanted = posix_name(language);
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == nullptr || std::strcmp(messages, "C") == 0 ||
      std::strcmp(messages, "POSIX") == 0) {
    // gettext ignores LANGUAGE under the "C" locale: the case of a session
    // without LANG, or with a locale that isn't generated here. C.UTF-8
    // reads the same and lets LANGUAGE count; an ungenerated locale's
    // language is then named to gettext through LANGUAGE.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    const char* listed = std::getenv("LANGUAGE");
    if (wanted.empty() && (listed == nullptr || *listed == '\0') && !desktop.empty())
      wanted = desktop.front().substr(0, desktop.front().find_first_of(".@"));
  }
  desktop_language_variable.reset();
  if (!wanted.empty()) {
    if (const char* before = std::getenv("LANGUAGE")) desktop_language_variable = before;
    setenv("LANGUAGE", wanted.c_str(), 1);
    language_replaced = true;
  }
  std::error_code error;
  const std::filesystem::path beside = std::filesystem::path(executable).parent_path() / "locale";
  const bool in_build_tree = !executable.empty() && std::filesystem::is_directory(beside, error);
  bindtextdomain(kDomain, in_build_tree ? beside.c_str() : QUORVELLE_LOCALE_DIR);
  bind_textdomain_codeset(kDomain, "UTF-8");
}

void restore_desktop_language() {
  if (!language_replaced) return;
  if (desktop_language_variable)
    setenv("LANGUAGE", desktop_language_variable->c_str(), 1);
  else
    unsetenv("LANGUAGE");
  language_replaced = false;
}

const char* tr(const char* text) { return dgettext(kDomain, text); }

const char* trn(const char* one, const char* other, unsigned long count) {
  return dngettext(kDomain, one, other, count);
}

std::string text_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

}  // namespace quorvelle
