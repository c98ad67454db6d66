// Text that decisions once misread, a fixture for each way they went wrong,
// and what a decision must make of it now: its answer, or a refusal that
// names what it could not tell apart.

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
using Tarsel::Core::DecisionOptions;
using testing_support::IconvFromUtf8;
using testing_support::TemporaryDirectory;

namespace {

std::string In(const std::string& charset, const std::string& text) {
  const auto bytes = IconvFromUtf8(charset, text);
  EXPECT_TRUE(bytes.has_value()) << charset;
  return bytes.value_or("");
}

std::string Repeated(const std::string& text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i)
    repeated += text;
  return repeated;
}

CharsetDecision Decide(const std::string& bytes, const DecisionOptions& options = DecisionOptions()) {
  const TemporaryDirectory directory;
  const auto input = DataInputFile::Create(ioPath(directory.Write("input", bytes)));
  return CharsetEncoding::DecideCharset(*input, options);
}

// A phrase of GB18030 repeated to 88 bytes: read two bytes a unit, it is
// UTF-16BE Hangul, which no one wrote.
// Kanji alone, as a list of names is written.
const char* const kKanjiList = "上野桜浅川柳日光雪南峰岩大川泉鷹鷺鯉鮭金銀財宝美麗顔若恋願酒飲夜城域定期便宅配寿司岩峰雪嶺南川城跡先代当主\n";

std::string ChineseRepeated() { return Repeated(In("GB18030", "完中北七老"), 9).substr(0, 88); }

// A page whose meta tag names the Windows page while its bytes are KOI8-R.
std::string KoiPageDeclaredWindows() {
  return In("KOI8-R", "<html><head><meta charset=\"windows-1251\"><title>Заметки</title></head><body><p>" +
                          Repeated("Вчера вечером мы долго гуляли по набережной, разговаривали о книгах и "
                                   "смотрели на огни города.\n",
                                   3) +
                          "</p></body></html>\n");
}

// A log of ASCII past 100 KB, then Japanese in SHIFT_JIS, laid so that a
// lead byte stands last in the scored part of the sample (which begins 256
// bytes before the first non-ASCII byte and scores 16 KiB), and with words
// past the sample that hold byte values the sample lacks.
std::string ShiftJisLogCutAtTheSampleEdge() {
  std::string log;
  for (int i = 0; log.size() < 110000; ++i)
    log += "2027-01-03 10:" + std::to_string(i / 60 % 60 + 10) + ":" + std::to_string(i % 60 + 10) +
           " INFO worker started, queue empty\n";
  const std::string line = In("SHIFT_JIS", "昨日は雨が降っていたので、私たちは家で本を読んだり、お茶を飲んだりしました。\n");
  std::string text = Repeated(line, 80000 / line.size() + 1);
  const std::size_t edge = 16384 - 256 - 1; // from the first non-ASCII byte
  std::size_t at = 0;
  while (at < edge)
    at += static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
  if (at != edge)
    text.insert(line.size(), " "); // one byte later, past the first line
  text += In("SHIFT_JIS", "明後日は晴れるでしょう。駅前の喫茶店で珈琲を頼みます。\n");
  return log + "\n" + text;
}

// Manuals whose one word is valid UTF-8 by chance, on lines of its own.
std::string ManualWithWordsOfItsOwn(const char* charset, const std::string& line, const std::string& word) {
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += line + (i % 5 == 0 ? word + "\n" : "");
  return In(charset, text);
}

struct Case {
  const char* name;
  std::string bytes;
  std::string charset;                  // empty: refused
  std::vector<std::string> reasonHolds; // each found in the reason
  std::vector<std::string> unseparated; // the readings a refusal names
};

std::vector<Case> Cases() {
  return {
      // Unmarked UTF-16 is weighed among the legacy readings: 88 bytes of
      // Chinese are not Hangul, and GB18030 leads every other reading.
      {"ChineseIsNoUtf16Hangul", ChineseRepeated(), "GB18030", {}, {}},
      // 53 kanji without kana cost more a character than the held-out text
      // did, but no noise that long reads as syllables: Japanese, not the
      // Hangul that UTF-16BE reads, nor the Cyrillic that MAC-CYRILLIC does.
      {"AListOfKanjiIsJapanese", In("SHIFT_JIS", kKanjiList), "CP932", {}, {}},
      // The declaration breaks no tie here: KOI8-R reads it as Russian, far
      // likelier than the declared page does.
      {"ADeclarationFarBehindIsSetAside",
       KoiPageDeclaredWindows(),
       "KOI8-R",
       {"its declaration says windows-1251, which reads it as ", "; KOI8-R reads it as Russian"},
       {}},
      {"TheSampleEdgeCutsNoCharacter", ShiftJisLogCutAtTheSampleEdge(), "CP932", {}, {}},
      // "дії" is E4 B3 BF and "RÓŻNE" holds D3 AF: valid UTF-8, no part.
      {"AUkrainianWordThatIsValidUtf8",
       ManualWithWordsOfItsOwn("WINDOWS-1251", "Ця інструкція описує, як налаштувати програму та перевірити її роботу.\n",
                               "дії"),
       "WINDOWS-1251",
       {},
       {}},
      {"APolishWordThatIsValidUtf8",
       ManualWithWordsOfItsOwn("ISO-8859-2",
                               "Gdy coś się nie uda, uruchom program ponownie z opcją pomocy i sprawdź, czy działa.\n",
                               "RÓŻNE"),
       "ISO-8859-2",
       {},
       {}},
      // Refusals name what they could not tell apart, and the letters in
      // which readings of the same words differ.
      {"TooFewBytesNameBothReadings",
       In("ISO-8859-2", "Po nábreží.\n"),
       "",
       {"cannot tell ISO-8859-2 (", " bits apart"},
       {"ISO-8859-2", "WINDOWS-1250"}},
      {"TheSameWordsSayWhichLettersDiffer",
       In("ISO-8859-2", "Aşa şi aţa, în ţară şi în oraş, această ştire este bună.\n"),
       "",
       {"they read it as the same words, but ş, ţ in WINDOWS-1250 are ș, ț in ISO-8859-16"},
       {"WINDOWS-1250", "ISO-8859-16"}},
  };
}

class MisreadText : public testing::TestWithParam<Case> {};

TEST_P(MisreadText, IsReadRightOrRefusedWithItsReadings) {
  const Case& expected = GetParam();
  const CharsetDecision decision = Decide(expected.bytes);
  EXPECT_EQ(decision.charset, expected.charset) << decision.reason;
  for (const std::string& part : expected.reasonHolds)
    EXPECT_NE(decision.reason.find(part), std::string::npos) << decision.reason;
  if (!expected.unseparated.empty() || decision.Answered()) {
    EXPECT_EQ(decision.unseparated, expected.unseparated);
  }
  // Whatever it answers, it answers from a language.
  if (decision.Answered()) {
    EXPECT_FALSE(decision.language.empty());
    EXPECT_GT(decision.bitsPerCharacter, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MisreadText, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(UnmarkedUnicode, IsReadAsALanguageByTheModels) {
  const std::string chinese = "今天早上我们去公园散步看见很多老人在打太极拳孩子们在草地上放风筝天气非常好大家都很高兴";
  const std::string russian = "Вчера вечером мы долго гуляли по набережной, разговаривали о книгах.\n";
  struct Reading {
    std::string charset;
    std::string text;
    std::string language; // empty: ASCII, told by its zero bytes alone
  };
  for (const Reading& reading : std::vector<Reading>{{"UTF-16LE", chinese, "zh-Hans"},
                                                      {"UTF-16BE", chinese, "zh-Hans"},
                                                      {"UTF-16BE", russian, "ru"},
                                                      {"UTF-32LE", russian, "ru"},
                                                      {"UTF-16LE", "Dear team, the report is attached.\n", ""}}) {
    const CharsetDecision decision = Decide(In(reading.charset, reading.text));
    EXPECT_EQ(decision.charset, reading.charset) << reading.text << ": " << decision.reason;
    EXPECT_EQ(decision.language, reading.language) << reading.charset;
    EXPECT_EQ(decision.bitsPerCharacter > 0, !reading.language.empty()) << reading.charset;
  }
}

TEST(UnmarkedUnicode, IsNoGuessThatOverridesANamedCharset) {
  // As a caller that names the charset asks: only whether it is Unicode.
  DecisionOptions named;
  named.unicodeOnly = true;
  named.wholeFile = false;
  const CharsetDecision decision = Decide(ChineseRepeated(), named);
  EXPECT_FALSE(decision.Answered()) << decision.charset;
  EXPECT_FALSE(decision.binaryData);
}

TEST(UnmarkedUnicode, ZeroBytesOfNoLanguageAreBinaryData) {
  // Every unit a letter, spaces between, but in no language: Greek,
  // Cyrillic, Arabic and Hebrew letters in one word, four to a space.
  std::string bytes;
  for (int i = 0; i < 40; ++i)
    bytes += std::string("\xB1\x03\x44\x04\x28\x06\xD0\x05\x20\x00", 10);
  const CharsetDecision decision = Decide(bytes);
  EXPECT_FALSE(decision.Answered()) << decision.charset;
  EXPECT_TRUE(decision.binaryData) << decision.reason;
}

} // namespace
