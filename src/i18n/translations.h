// Texts for people in the user's language, through gettext and the
// "quorvelle" catalogues (po/ in the source tree). The language is the
// desktop's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) unless the user's
// "language" setting names one. Log lines stay English: they never go
// through here.
//
// Calling sequence, once per process and before any thread starts:
//   start_translations(executable, setting)   at the top of main
//   ... tr(), trn(), text_format() anywhere ...
//   restore_desktop_language()                 before exec'ing another program
#pragma once

#include <string>
#include <vector>

namespace quorvelle {

// Binds the catalogues: the build tree's locale/ beside `executable` when it
// is there, else the installed ones. A non-empty `language` setting (a BCP
// 47 tag such as "pt-BR") comes before the desktop's languages.
void start_translations(const std::string& executable, const std::string& language);

// Puts the desktop's own LANGUAGE back, so that a program started from here
// chooses again from the setting it reads itself.
void restore_desktop_language();

// The desktop's languages, most wanted first, as the environment gave them
// before the setting: LANGUAGE's list, then the first of LC_ALL, LC_MESSAGES
// and LANG ("de_DE.UTF-8"); never "C" or "POSIX".
std::vector<std::string> desktop_languages();

// The same, from `read` (getenv's signature) instead of the environment.
std::vector<std::string> desktop_languages_from(const char* (*read)(const char*));

// A BCP 47 language tag as a setting may hold one: letters, digits and
// dashes, starting with a letter, at most 35 characters ("pt-BR").
bool is_language_tag(const std::string& tag);

// The translation of `text`, or `text` itself.
const char* tr(const char* text) __attribute__((format_arg(1)));

// The form of `one` / `other` that `count` takes in the user's language.
const char* trn(const char* one, const char* other, unsigned long count)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));

// A printf-style `format` (usually from tr or trn) with its arguments.
std::string text_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorvelle

namespace quorvelle {

// Marks a text for the catalogue where it is defined as a constant; `tr`
// translates it where it is shown.
constexpr const char* N_(const char* text) { return text; }

}  // namespace quorvelle
