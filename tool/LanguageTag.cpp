/*
 * Rewrites a language tag subtag by subtag: TableFormOfTag splits and rejoins, while Cased picks
 * the letter case from a subtag's length, characters and place.
 */
#include "LanguageTag.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace charset_recode {

namespace {

// True for empty text too, so callers also test the size. The cast matters because the cctype
// functions are undefined for negative values.
bool AllOf(const std::string& text, int (*test)(int)) {
  return std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

std::string Cased(std::string subtag, bool first) {
  const bool letters = AllOf(subtag, std::isalpha);
  const bool region = (subtag.size() == 2 && letters) || (subtag.size() == 3 && AllOf(subtag, std::isdigit));
  const bool script = subtag.size() == 4 && letters;
  for (std::size_t i = 0; i < subtag.size(); ++i) {
    const auto c = static_cast<unsigned char>(subtag[i]);
    // The first subtag is exempt, or the language "en" would pass for a region and become "EN".
    const bool upper = !first && (region || (script && i == 0));
    subtag[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
  }
  return subtag;
}

} // namespace

std::string TableFormOfTag(const std::string& tag) {
  std::string form;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = tag.find_first_of("-_", start);
    // At the last subtag end is npos, and end - start is still large enough for substr to take all
    // that remains.
    form += (first ? "" : "-") + Cased(tag.substr(start, end - start), first);
    if (end == std::string::npos)
      return form;
    start = end + 1;
  }
}

} // namespace charset_recode
