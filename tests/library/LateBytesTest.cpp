// Long text whose pages differ only in a byte value that the sample holds
// past its scored bytes: that value is read in its words, as one past the
// sample is, so the pages are told apart by the characters they differ in
// and never taken for the same words unread.

#include <CharsetRecode/CharsetEncoding.h>

#include <string>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using testing_support::IconvFromUtf8;
using testing_support::TemporaryDirectory;

namespace {

// Past the scored bytes (16 KiB from shortly before the first byte from
// 0x80) and well inside the sample (64 KiB).
constexpr std::size_t kLeadingText = 20 * 1024;

// `common` repeated past the scored bytes, in words that the pages read
// alike, then `late` once.
std::string LongText(const char* charset, const std::string& common, const std::string& late) {
  const auto line = IconvFromUtf8(charset, common);
  const auto last = IconvFromUtf8(charset, late);
  EXPECT_TRUE(line.has_value() && last.has_value()) << charset;
  if (!line.has_value() || !last.has_value())
    return "";
  std::string bytes;
  while (bytes.size() < kLeadingText)
    bytes += *line;
  return bytes + *last;
}

CharsetDecision Decide(const std::string& bytes) {
  const TemporaryDirectory directory;
  const auto input = DataInputFile::Create(ioPath(directory.Write("input", bytes)));
  return CharsetEncoding::DecideCharset(*input);
}

struct Case {
  const char* name;
  std::string bytes;
  std::string charset;                  // empty: refused
  std::vector<std::string> reasonHolds; // each found in the reason
};

const char* const kRussian = "Вчера вечером мы долго гуляли по набережной, разговаривали о книгах и смотрели на огни.\n";
const char* const kFrench = "Le dossier contient les fichiers de la semaine, triés par date et par équipe.\n";

std::vector<Case> Cases() {
  return {
      // KOI8-R and KOI8-RU read the Russian letters alike; only the quotes
      // and the dash of the last line tell them apart, and KOI8-R reads
      // them as "²⌡" and "≈".
      {"QuotesLateInKoi8RuText",
       LongText("KOI8-RU", kRussian, "Книга «Заметки» — о городе.\n"),
       "KOI8-RU",
       {}},
      // IBM437 reads "À" and "Î" as box drawings.
      {"CapitalsLateInIbm850Text",
       LongText("IBM850", kFrench, "À la fin du mois, le dossier DÎNER est archivé.\n"),
       "IBM850",
       {}},
      // A symbol that Russian text never writes, read as another such
      // symbol: the models price the two alike, and no lead but the pages'
      // priors parts them. The refusal names both characters.
      {"ASymbolThatNoLanguagePricesLate",
       LongText("KOI8-R", kRussian, "Деление (÷) на клавиатуре.\n"),
       "",
       {"cannot tell KOI8-R (Russian", "equally likely text, but ÷ in KOI8-R is ¤ in KOI8-RU"}},
  };
}

class LateBytes : public testing::TestWithParam<Case> {};

TEST_P(LateBytes, AreReadInTheirWords) {
  const Case& expected = GetParam();
  const CharsetDecision decision = Decide(expected.bytes);
  EXPECT_EQ(decision.charset, expected.charset) << decision.reason;
  for (const std::string& part : expected.reasonHolds)
    EXPECT_NE(decision.reason.find(part), std::string::npos) << decision.reason;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LateBytes, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
