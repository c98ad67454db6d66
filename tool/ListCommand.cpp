/*
 * Prints one of two charset tables taken from the library, one record a line, as tab-separated
 * text or as JSON objects, with two helpers joining the lists inside a record.
 */
#include "ListCommand.h"

#include <iostream>
#include <string>
#include <vector>

#include <CharsetRecode/CharsetList.h>

#include "report/JsonText.h"

namespace charset_recode {

namespace {

// "ru,uk,be": a field of a line that tabs separate.
std::string Field(const std::vector<std::string>& words) {
  std::string field;
  for (const std::string& word : words)
    field += (field.empty() ? "" : ",") + word;
  return field;
}

std::string JsonArray(const std::vector<std::string>& words) {
  // The bracket is already one character, so a size of 1 in the loop means no element yet: no
  // words give "[]", two give one comma.
  std::string array = "[";
  for (const std::string& word : words)
    array += (array.size() == 1 ? "" : ",") + JsonString(word);
  return array + "]";
}

} // namespace

int ListCharsets(const Invocation& invocation) {
  // These lines have two fields, name and aliases, where the other table has four.
  if (invocation.all) {
    for (const Tarsel::Core::ConvertibleCharset& charset : Tarsel::Core::ConvertibleCharsets()) {
      if (invocation.json)
        std::cout << "{\"charset\":" << JsonString(charset.name) << ",\"aliases\":" << JsonArray(charset.aliases)
                  << "}\n";
      else
        std::cout << charset.name << '\t' << Field(charset.aliases) << '\n';
    }
    return 0;
  }
  for (const Tarsel::Core::DecidedCharset& charset : Tarsel::Core::DecidedCharsets()) {
    // An empty list still leaves its tabs in the text form, so aliases stay the fourth field.
    if (invocation.json)
      std::cout << "{\"charset\":" << JsonString(charset.name) << ",\"script\":" << JsonString(charset.script)
                << ",\"languages\":" << JsonArray(charset.languages) << ",\"aliases\":" << JsonArray(charset.aliases)
                << "}\n";
    else
      std::cout << charset.name << '\t' << charset.script << '\t' << Field(charset.languages) << '\t'
                << Field(charset.aliases) << '\n';
  }
  return 0;
}

} // namespace charset_recode
