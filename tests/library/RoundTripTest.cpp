// Every charset of the registry, on each file of the decision corpus in it
// (a single-byte or multi-byte charset without one, on its every
// character): to UTF-8 and back gives the original bytes, as iconv's own
// round trip does.

#include <CharsetRecode/CharsetEncoding.h>

#include <filesystem>
#include <map>
#include <string>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "decision/CharsetRegistry.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::ConversionOptions;
using testing_support::ReadFile;
using testing_support::TemporaryDirectory;

namespace {

std::string ConvertFile(const std::string& path, const std::string& from, const std::string& to,
                        const TemporaryDirectory& directory) {
  const auto in = Tarsel::Core::DataInputFile::Create(ioPath(path));
  const std::string out = directory / "out";
  {
    const auto output = Tarsel::Core::DataOutputFile::Create(ioPath(out));
    // The bytes of the text, declarations too, as they were.
    ConversionOptions options;
    options.keepDeclarations = true;
    CharsetEncoding::Convert(*in, *output, from, to, options);
  }
  return ReadFile(out).value();
}

} // namespace

TEST(RoundTrip, EveryRegistryCharsetOnTheDecisionCorpus) {
  using Tarsel::Core::decision::CharsetKind;
  for (const auto& row : Tarsel::Core::decision::Charsets()) {
    const std::filesystem::path folder = std::filesystem::path(CHARSETRECODE_DECISION_CORPUS_DIR) / row.name;
    // The seven-bit charsets on the corpus's files alone.
    if (row.kind == CharsetKind::SevenBit && !std::filesystem::is_directory(folder))
      continue;
    std::map<std::string, std::string> files;
    if (std::filesystem::is_directory(folder)) {
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[std::string(row.name) + "/" + entry.path().filename().string()] = ReadFile(entry.path().string()).value();
    } else {
      // A charset the corpus has no file in: its form of every character
      // of the Basic Multilingual Plane it has one for, between line feeds.
      testing_support::CodePointEncoder encoder(row.name);
      std::string text;
      for (char32_t c = 0x20; c < 0x10000; ++c)
        if (const auto form = (c < 0xD800 || c >= 0xE000) && c != 0xFEFF ? encoder(c) : std::nullopt)
          text += *form + (c % 32 == 0 ? "\n" : "");
      ASSERT_FALSE(text.empty()) << row.name;
      files[std::string(row.name) + ": every character"] = text;
    }
    for (const auto& [name, original] : files) {
      const TemporaryDirectory directory;
      const std::string utf8 = ConvertFile(directory.Write("original", original), row.name, "UTF-8", directory);
      const std::string back = ConvertFile(directory.Write("utf8", utf8), "UTF-8", row.name, directory);
      const std::string iconvBack =
          testing_support::IconvFromUtf8(row.name, testing_support::IconvToUtf8(row.name, original).value()).value();
      EXPECT_TRUE(back == original) << name << ": not the original bytes";
      EXPECT_TRUE(back == iconvBack) << name << ": not iconv's round trip";
    }
  }
}
