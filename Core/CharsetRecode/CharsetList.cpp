// The charsets the library names: those a decision weighs, from the
// registry, and those iconv converts, from glibc's own configuration.
//
// glibc keeps no list to ask for; iconv --list reads the same configuration
// files this does. They are read here, and each charset found is kept only
// when iconv_open accepts it: a line whose module is missing, or a folder
// that is not the one glibc reads, cannot put a name on the list that the
// conversions refuse.

#include <CharsetRecode/CharsetList.h>

#include <dlfcn.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include <CharsetRecode/CharsetEncoding.h>

#include "decision/CharsetRegistry.h"

namespace Tarsel::Core {

namespace {

const char* ScriptName(decision::Script script) {
  using decision::Script;
  switch (script) {
  case Script::Latin: return "Latin";
  case Script::Cyrillic: return "Cyrillic";
  case Script::Greek: return "Greek";
  case Script::Hebrew: return "Hebrew";
  case Script::Arabic: return "Arabic";
  case Script::Thai: return "Thai";
  case Script::Japanese: return "Japanese";
  case Script::Chinese: return "Chinese";
  case Script::Korean: return "Korean";
  }
  return "";
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::istringstream stream(text != nullptr ? text : "");
  for (std::string word; stream >> word;)
    words.push_back(word);
  return words;
}

// The converters glibc holds in itself, which no configuration file names,
// and the names it gives them.
struct BuiltIn {
  const char* name;
  const char* aliases;
};
const BuiltIn kBuiltIn[] = {
    {"ANSI_X3.4-1968", "ASCII US-ASCII ANSI_X3.4 ANSI_X3.4-1986 ISO-IR-6 ISO646-US ISO_646.IRV:1991 US IBM367 CP367 CSASCII"},
    {"UTF-8", "UTF8 ISO-IR-193"},
    {"UTF-7", "UTF7"},
    {"UTF-7-IMAP", ""},
    {"UTF-16", "UTF16"},
    {"UTF-16LE", "UTF16LE"},
    {"UTF-16BE", "UTF16BE"},
    {"UTF-32", "UTF32"},
    {"UTF-32LE", "UTF32LE"},
    {"UTF-32BE", "UTF32BE"},
    {"UCS-2", "UCS2 CSUNICODE"},
    {"UCS-2LE", "UNICODELITTLE"},
    {"UCS-2BE", "UNICODEBIG"},
    {"UCS-4", "UCS4 UCS-4BE ISO-10646 CSUCS4 10646-1:1993"},
    {"UCS-4LE", ""},
};

// "ISO-8859-2//" is "ISO-8859-2", in capitals as iconv compares names
// ("csGB2312" is "CSGB2312"); a name that ends in one slash alone
// ("ISO-10646/UCS4/") is a spelling of glibc's own, which its users never type.
std::string ConfiguredName(std::string word) {
  if (word == "INTERNAL") // glibc's inner form, which each converter goes to or from
    return word;
  if (word.size() < 3 || word.compare(word.size() - 2, 2, "//") != 0)
    return "";
  word.resize(word.size() - 2);
  for (char& c : word)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// What the configuration files say: each converter's charset, and the
// aliases of each name.
struct Configuration {
  std::set<std::string> charsets;
  std::multimap<std::string, std::string> aliasesOf; // target, alias
};

void ReadConfigurationFile(const std::filesystem::path& file, Configuration& configuration) {
  std::ifstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string kind, from, to;
    if (!(words >> kind >> from >> to))
      continue;
    from = ConfiguredName(from);
    to = ConfiguredName(to);
    if (from.empty() || to.empty())
      continue;
    if (kind == "alias") {
      configuration.aliasesOf.emplace(to, from);
    } else if (kind == "module") {
      // A converter goes from a charset to glibc's inner form or back.
      for (const std::string& side : {from, to})
        if (side != "INTERNAL")
          configuration.charsets.insert(side);
    }
  }
}

// The folders glibc reads its converters' configuration from: those of
// GCONV_PATH, then its own, beside the C library it is part of.
std::vector<std::filesystem::path> ConfigurationFolders() {
  std::vector<std::filesystem::path> folders;
  if (const char* path = std::getenv("GCONV_PATH")) {
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, ':');)
      if (!part.empty())
        folders.emplace_back(part);
  }
  Dl_info library{};
  if (::dladdr(reinterpret_cast<void*>(&::iconv_open), &library) != 0 && library.dli_fname != nullptr) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(library.dli_fname, error);
    if (!error)
      folders.push_back(real.parent_path() / "gconv");
  }
  return folders;
}

Configuration ReadConfiguration() {
  Configuration configuration;
  for (const std::filesystem::path& folder : ConfigurationFolders()) {
    std::error_code error;
    ReadConfigurationFile(folder / "gconv-modules", configuration);
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "gconv-modules.d", error))
      if (entry.path().extension() == ".conf")
        parts.push_back(entry.path());
    std::sort(parts.begin(), parts.end());
    for (const std::filesystem::path& part : parts)
      ReadConfigurationFile(part, configuration);
  }
  return configuration;
}

bool IconvReads(const std::string& charset) {
  const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
  if (converter == iconv_t(-1))
    return false;
  ::iconv_close(converter);
  return true;
}

} // namespace

std::vector<DecidedCharset> DecidedCharsets() {
  std::vector<DecidedCharset> charsets;
  for (const decision::CharsetRow& row : decision::Charsets())
    charsets.push_back({row.name, ScriptName(row.script), Words(row.languages), Words(row.aliases)});
  return charsets;
}

std::vector<ConvertibleCharset> ConvertibleCharsets() {
  Configuration configuration = ReadConfiguration();
  for (const BuiltIn& builtIn : kBuiltIn) {
    configuration.charsets.insert(builtIn.name);
    for (const std::string& alias : Words(builtIn.aliases))
      configuration.aliasesOf.emplace(builtIn.name, alias);
  }
  std::map<std::string, ConvertibleCharset> byName;
  for (const std::string& charset : configuration.charsets) {
    if (!IconvReads(charset))
      continue;
    ConvertibleCharset& entry = byName[charset];
    entry.name = charset;
    const auto aliases = configuration.aliasesOf.equal_range(charset);
    std::set<std::string> unique;
    for (auto alias = aliases.first; alias != aliases.second; ++alias)
      if (alias->second != charset && configuration.charsets.count(alias->second) == 0)
        unique.insert(alias->second);
    entry.aliases.assign(unique.begin(), unique.end());
  }
  // The decision's charsets, by the names it answers, where glibc's own
  // names for them differ ("MAC-CENTRALEUROPE").
  for (const decision::CharsetRow& row : decision::Charsets()) {
    bool listed = byName.count(row.name) != 0;
    for (auto each = byName.begin(); !listed && each != byName.end(); ++each)
      listed = std::find(each->second.aliases.begin(), each->second.aliases.end(), row.name) != each->second.aliases.end();
    if (!listed && CharsetEncoding::ConvertsFrom(row.name))
      byName[row.name] = {row.name, {}};
  }
  std::vector<ConvertibleCharset> charsets;
  for (auto& [name, charset] : byName)
    charsets.push_back(std::move(charset));
  return charsets;
}

} // namespace Tarsel::Core
