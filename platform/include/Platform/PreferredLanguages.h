#pragma once

#include <string>
#include <vector>

namespace Platform {

// What the environment says of the user's interface languages, as
// gettext-based programs read it.
struct LanguageEnvironment {
  const char* language = nullptr;   // LANGUAGE
  const char* lcAll = nullptr;      // LC_ALL
  const char* lcMessages = nullptr; // LC_MESSAGES
  const char* lang = nullptr;       // LANG

  static LanguageEnvironment FromProcess();
};

// The entries of LANGUAGE, then the first non-empty of LC_ALL, LC_MESSAGES
// and LANG, each as a language tag ("sr_RS@latin" becomes "sr-Latn-RS"),
// without duplicates, without the C and POSIX locales.
std::vector<std::string> PreferredLanguageTags(const LanguageEnvironment& environment);

// One entry as a language tag; empty when the entry names no language.
std::string LanguageTagFromEntry(const std::string& entry);

} // namespace Platform
