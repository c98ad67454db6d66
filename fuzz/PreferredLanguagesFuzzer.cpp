// The environment's reading of the user's languages against a simple model
// of the rule, on arbitrary values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG.

#include <Platform/CoreFoundation.h>
#include <Platform/PreferredLanguages.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "FuzzFiles.h"

namespace {

// language[_TERRITORY][.codeset][@modifier], by a regular expression.
std::string ModelTag(const std::string& entry) {
  static const std::regex localeForm("([^_.@]*)(?:_([^.@]*))?(?:\\.([^@]*))?(?:@([\\s\\S]*))?");
  if (entry.find_first_of("_.@") == std::string::npos)
    return entry == "C" || entry == "POSIX" ? "" : entry;
  std::smatch parts;
  if (!std::regex_match(entry, parts, localeForm))
    fuzzing::Mismatch("the model cannot read an entry");
  const std::string language = parts[1];
  if (language.empty() || language == "C" || language == "POSIX")
    return "";
  std::string tag = language;
  if (parts[4] == "latin")
    tag += "-Latn";
  else if (parts[4] == "cyrillic")
    tag += "-Cyrl";
  if (parts[2].length() != 0)
    tag += "-" + parts[2].str();
  return tag;
}

std::vector<std::string> ModelTags(const std::vector<std::string>& values) {
  std::vector<std::string> entries;
  if (!values[0].empty()) {
    std::string entry;
    for (char c : values[0] + ":") {
      if (c == ':') {
        entries.push_back(entry);
        entry.clear();
      } else {
        entry += c;
      }
    }
  }
  for (std::size_t v = 1; v < 4; ++v)
    if (!values[v].empty()) {
      entries.push_back(values[v]);
      break;
    }
  std::vector<std::string> tags;
  for (const std::string& entry : entries) {
    const std::string tag = ModelTag(entry);
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
      tags.push_back(tag);
  }
  return tags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Four values separated by zero bytes; the environment holds no zeros.
  std::vector<std::string> values(4);
  std::size_t v = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (++v == values.size())
        break;
    } else {
      values[v] += static_cast<char>(data[i]);
    }
  }
  const Platform::LanguageEnvironment environment{values[0].c_str(), values[1].c_str(), values[2].c_str(),
                                                  values[3].c_str()};
  const std::vector<std::string> tags = Platform::PreferredLanguageTags(environment);
  if (tags != ModelTags(values))
    fuzzing::Mismatch("the tags differ from the model's");

  // The same through the platform operations, as the fallback sees them.
  // putenv with strings of our own: setenv keeps every value it was ever
  // given, and millions of inputs would exhaust the memory limit.
  static std::string assignments[4];
  static const char* const names[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (std::size_t n = 0; n < 4; ++n) {
    assignments[n] = std::string(names[n]) + "=" + values[n];
    ::putenv(assignments[n].data());
  }
  const CFArrayRef array = CFLocaleCopyPreferredLanguages();
  if (CFArrayGetCount(array) != static_cast<CFIndex>(tags.size()))
    fuzzing::Mismatch("the array's count differs");
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const auto string = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, static_cast<CFIndex>(i)));
    const bool ascii = std::all_of(tags[i].begin(), tags[i].end(), [](char c) { return (c & 0x80) == 0; });
    const char* direct = CFStringGetCStringPtr(string, kCFStringEncodingASCII);
    if ((direct != nullptr) != ascii || (direct != nullptr && tags[i] != direct))
      fuzzing::Mismatch("the direct pointer disagrees with the tag");
    std::vector<char> buffer(static_cast<std::size_t>(CFStringGetMaximumSizeForEncoding(
                                 CFStringGetLength(string), kCFStringEncodingASCII)) + 1);
    if (CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingASCII) !=
        ascii)
      fuzzing::Mismatch("the copy disagrees with the tag");
  }
  CFRelease(array);
  return 0;
}
