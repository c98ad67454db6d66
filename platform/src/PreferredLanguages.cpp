/*
 * Builds an ordered list of language tags from four locale variables. PreferredLanguageTags cuts
 * the colon-separated list into entries, then takes one value from the other three variables; both
 * go through AddTag, where LanguageTagFromEntry makes the tag and a set kept beside the list drops
 * repeats. The first appearance of a tag fixes its place.
 */
#include <Platform/PreferredLanguages.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace Platform {

namespace {

bool IsEmpty(const char* value) { return value == nullptr || *value == '\0'; }

// The environment is outside input and may hold a great many entries: the
// tags already taken are looked up in a set, not in the list.
void AddTag(std::vector<std::string>& tags, std::unordered_set<std::string>& taken, const std::string& entry) {
  std::string tag = LanguageTagFromEntry(entry);
  // The set compares finished tags, so "de_DE.UTF-8" and "de_DE" count as one, "de-DE".
  if (!tag.empty() && taken.insert(tag).second)
    tags.push_back(std::move(tag));
}

} // namespace

LanguageEnvironment LanguageEnvironment::FromProcess() {
  return {std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
}

std::string LanguageTagFromEntry(const std::string& entry) {
  // language[_TERRITORY][.codeset][@modifier], taken apart in the order the
  // C library does it.
  const std::size_t languageEnd = entry.find_first_of("_.@");
  const std::string language = entry.substr(0, languageEnd);
  // The codeset is cut off by now, so "C.UTF-8" is dropped just as "C" is.
  if (language.empty() || language == "C" || language == "POSIX")
    return {};
  if (languageEnd == std::string::npos)
    return entry;

  std::string territory;
  std::size_t at = languageEnd;
  if (entry[at] == '_') {
    const std::size_t territoryEnd = entry.find_first_of(".@", at + 1);
    territory = entry.substr(at + 1, territoryEnd == std::string::npos ? std::string::npos : territoryEnd - at - 1);
    at = territoryEnd;
  }
  std::string modifier;
  if (at != std::string::npos) {
    // In "de_DE.UTF-8@euro" the search starts at the dot and passes over the codeset; "euro" adds
    // no script, which leaves "de-DE".
    const std::size_t modifierStart = entry.find('@', at);
    if (modifierStart != std::string::npos)
      modifier = entry.substr(modifierStart + 1);
  }

  std::string tag = language;
  if (modifier == "latin")
    tag += "-Latn";
  else if (modifier == "cyrillic")
    tag += "-Cyrl";
  if (!territory.empty())
    tag += "-" + territory;
  return tag;
}

std::vector<std::string> PreferredLanguageTags(const LanguageEnvironment& environment) {
  std::vector<std::string> tags;
  std::unordered_set<std::string> taken;
  if (!IsEmpty(environment.language)) {
    const std::string list = environment.language;
    std::size_t start = 0;
    // The last entry ends at list.size(), which puts start one past it and stops the loop. A
    // trailing or doubled colon gives an empty entry, which AddTag drops.
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      AddTag(tags, taken, list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* value : {environment.lcAll, environment.lcMessages, environment.lang}) {
    // The first non-empty value ends the search even if it gives no tag: LC_ALL=C hides LANG.
    if (!IsEmpty(value)) {
      AddTag(tags, taken, value);
      break;
    }
  }
  return tags;
}

} // namespace Platform
