// DecideCharset: each kind of decision, its charset or its refusal and the
// reason, and what it leaves of the stream.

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
using Tarsel::Core::DecisionBasis;
using Tarsel::Core::DecisionOptions;
using testing_support::IconvFromUtf8;
using testing_support::ScopedEnvironment;
using testing_support::TemporaryDirectory;

namespace {

std::string In(const std::string& charset, const std::string& text) {
  const auto bytes = IconvFromUtf8(charset, text);
  EXPECT_TRUE(bytes.has_value()) << charset;
  return bytes.value_or("");
}

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i)
    repeated += text;
  return repeated;
}

CharsetDecision Decide(const std::string& bytes, const DecisionOptions& options = DecisionOptions()) {
  const TemporaryDirectory directory;
  const auto input = DataInputFile::Create(ioPath(directory.Write("input", bytes)));
  return CharsetEncoding::DecideCharset(*input, options);
}

// The language fallback's answer for Czech (code page 1250) or Russian.
struct User {
  explicit User(const char* language) : language_("LANGUAGE", language) {}
  ScopedEnvironment language_;
  ScopedEnvironment lcAll{"LC_ALL", nullptr};
  ScopedEnvironment lcMessages{"LC_MESSAGES", nullptr};
  ScopedEnvironment lang{"LANG", "C.UTF-8"};
};

const std::string kRussian = "Вчера вечером мы долго гуляли по набережной, разговаривали о книгах и смотрели на огни.\n";
const std::string kChinese = "今天早上我们去公园散步看见很多老人在打太极拳孩子们在草地上放风筝天气非常好大家都很高兴";
const std::string kPlaneOne = "Notes 😀 for the 🎉 party: 𝒜 𝒷 and 🍰 cake.\n";
const std::string kFrench = "Nous avons passé l'été près de la forêt, où les enfants jouaient déjà près du ruisseau.\n";
const std::string kGerman = "Über den Hügeln schien die Sonne, und die Kinder spielten fröhlich im Garten, während "
                            "die Großmutter Äpfel schälte.\n";
const std::string kGreek = "Το πρωί πήγαμε στην αγορά να αγοράσουμε φρέσκα ψάρια, ντομάτες και λίγο ψωμί.\n";
const std::string kHebrew = "אתמול בערב הלכנו לטייל על שפת הים, דיברנו על ספרים חדשים וראינו את האורות.\n";
const std::string kKorean = "어제 저녁에 우리는 오래된 친구들과 함께 작은 식당에서 맛있는 음식을 먹었습니다.\n";
const std::string kEnglishNotes = "The committee met on Tuesday to discuss the budget for the new library.\n"
                                  "Everyone agreed that the roof needs to be repaired before the winter.\n"
                                  "The next meeting will be held in the town hall at seven in the evening.\n";
const std::string kJapanese = "昨日は雨が降っていたので、私たちは家で本を読んだり、お茶を飲んだりしました。\n";

struct Case {
  const char* name;
  std::string bytes;
  std::string charset; // empty: no answer
  DecisionBasis basis;
  std::string reason; // the start of the reason expected; empty: any
};

std::vector<Case> Cases() {
  return {
      {"EmptyInput", "", "ASCII", DecisionBasis::EmptyInput, ""},
      {"Utf8Mark", "\xEF\xBB\xBFtext", "UTF-8", DecisionBasis::Mark, ""},
      {"Utf32LittleEndianMark", std::string("\xFF\xFE\0\0A\0\0\0", 8), "UTF-32LE", DecisionBasis::Mark, ""},
      {"Ascii", "plain words\n", "ASCII", DecisionBasis::Content, ""},
      {"Utf8", "Grüße aus Köln\n", "UTF-8", DecisionBasis::Content, ""},
      {"Utf16LittleEndianLatin", In("UTF-16LE", "Dear team, the report is attached.\n"), "UTF-16LE",
       DecisionBasis::Content, ""},
      {"Utf16BigEndianCyrillic", In("UTF-16BE", kRussian), "UTF-16BE", DecisionBasis::Content, ""},
      {"Utf16LittleEndianCjkWithoutAscii", In("UTF-16LE", kChinese), "UTF-16LE", DecisionBasis::Content, ""},
      {"Utf16BigEndianCjkWithoutAscii", In("UTF-16BE", kChinese), "UTF-16BE", DecisionBasis::Content, ""},
      {"Utf16BeyondThePlaneOfBasics", In("UTF-16LE", kPlaneOne), "UTF-16LE", DecisionBasis::Content, ""},
      {"Utf32LittleEndian", In("UTF-32LE", kChinese), "UTF-32LE", DecisionBasis::Content, ""},
      {"Utf32BigEndian", In("UTF-32BE", kPlaneOne), "UTF-32BE", DecisionBasis::Content, ""},
      {"StrayZeroInAsciiIsNoUtf16", std::string("Dear team, the report is attached.\n\0", 36), "ASCII",
       DecisionBasis::Content, ""},
      {"StrayZeroInWindows1251", In("WINDOWS-1251", Repeated(kRussian, 3)) + std::string("\0\n", 2), "WINDOWS-1251",
       DecisionBasis::Content, ""},
      {"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff", 33), "",
       DecisionBasis::Content, "binary data"},
      // Every unit a character in both byte orders, yet no space and no CJK.
      {"RandomBytesWithZerosAreNoUtf16", std::string("\x00\x01\x02\x03\x80\x81\x82\xff\xfe\x00", 10), "",
       DecisionBasis::Content, "binary data"},
      {"ZeroBytesOnBothSidesOfShortUnits", std::string("a\0\0b", 4), "", DecisionBasis::Content,
       "cannot tell UTF-16LE from UTF-16BE"},
      // Curly quotes are control characters in the ISO page.
      {"WindowsPunctuationIsNoIsoPage",
       "Caf\xE9 \x93quoted\x94 \x96 dash, na\xEFve r\xE9sum\xE9 of the d\xE9j\xE0 vu \x93soir\xE9" "e\x94 at the caf\xE9 "
       "\x96 cr\xE8me br\xFBl\xE9" "e\n",
       "WINDOWS-1252", DecisionBasis::Content, ""},
      // 0xB6 is "Ά" in ISO-8859-7 and "¶" in WINDOWS-1253.
      {"GreekIsoPage", In("ISO-8859-7", "Άνεμοι και Άγιοι Τόποι της Ελλάδας, όπως πάντα.\n"), "ISO-8859-7",
       DecisionBasis::Content, ""},
      {"KoiIsNoWindowsPage", In("KOI8-R", kRussian), "KOI8-R", DecisionBasis::Content, ""},
      // 0x8740 ("①") is one of NEC's characters, which SHIFT_JIS lacks.
      {"ShiftJisWithNecCharacters", "\x87\x40\x82\xa0\x82\xa2\x82\xa4\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\n",
       "CP932", DecisionBasis::Content, ""},
      {"Tis620WithWindowsQuotes", "\xc0\xd2\xc3\xb7\xb4\xca\xcd\xba \x93\xa1\xd2\xc3\x94\n", "CP874",
       DecisionBasis::Content, ""},
      // "š" in ISO-8859-2 is "ą" in WINDOWS-1250: "Vaąe" is no Czech word. Two
      // such bytes are too few for the measured margin; a sentence is enough.
      {"ALetterAReaderTellsAtOnce",
       In("ISO-8859-2", "Vaše zpráva přišla včas, děkujeme. Ještě dnes ji přečteme celou a odpovíme.\n"), "ISO-8859-2",
       DecisionBasis::Content, ""},
      // A line of Polish among pages of English: read as English, every
      // Polish letter is one that English never writes, and read as Polish,
      // every English word would cost what it costs in Polish. The letters
      // around that weigh are those of the line the readings differ in.
      {"APolishLineAmongEnglishOnes",
       Repeated(kEnglishNotes, 10) + In("ISO-8859-2", "Określa ścieżkę i nazwę pliku bazy danych, który można wybrać.\n") +
           Repeated(kEnglishNotes, 2),
       "ISO-8859-2", DecisionBasis::Content, ""},
      // "ž" in ISO-8859-2 is "ľ" in WINDOWS-1250, a letter of the same languages.
      {"TooLittleToTell", In("ISO-8859-2", "Po nábreží.\n"), "", DecisionBasis::Content, "cannot tell ISO-8859-2"},
      // Letters of rare pages of three scripts, and nothing to choose by.
      {"NoCharsetReadsItBest", "\x80\x81\x82\x83\x84", "", DecisionBasis::Content, "cannot tell"},
      // Declarations: one that reads the bytes decides, one that does not is
      // set aside and said to be.
      {"ADeclarationThatHolds",
       In("MAC-CYRILLIC", "<?xml version=\"1.0\" encoding=\"MacCyrillic\"?>\n<rss><title>Афиша</title></rss>\n"),
       "MAC-CYRILLIC", DecisionBasis::Content, "declared in the input"},
      {"ADeclarationThatLies", In("WINDOWS-1252", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p>" + kFrench + "</p>\n"),
       "WINDOWS-1252", DecisionBasis::Content, "the input declares UTF-8, which does not read it"},
      // ASCII stays ASCII: a terminal's colours, a shell's braces, one zero byte.
      {"AsciiWithColourEscapes", "\x1B[1;31merror\x1B[0m: build failed\n", "ASCII", DecisionBasis::Content, ""},
      {"AsciiWithTildeBrace", "cd ~{src,doc}\n", "ASCII", DecisionBasis::Content, ""},
      {"OneZeroByteIsNoUtf16", std::string("hello\0world\n", 12), "ASCII", DecisionBasis::Content, ""},
      // Seven-bit charsets by their designations; shift out and in are text.
      {"Iso2022Kr", In("ISO-2022-KR", kKorean), "ISO-2022-KR", DecisionBasis::Content, ""},
      {"Iso2022Jp", In("ISO-2022-JP", kJapanese), "ISO-2022-JP", DecisionBasis::Content, ""},
      {"Johab", In("JOHAB", kKorean), "JOHAB", DecisionBasis::Content, ""},
      // The vendor's charset reads \\ and ~ as themselves.
      {"Cp932WithBackslashAndTilde", In("CP932", "C:\\temp\\new ~user の設定ファイルです。\n"), "CP932",
       DecisionBasis::Content, ""},
      // DOS and Mac pages of each script.
      {"DosWestern", In("IBM850", kFrench + kFrench), "IBM850", DecisionBasis::Content, ""},
      {"MacWestern", In("MACINTOSH", kGerman + kGerman), "MACINTOSH", DecisionBasis::Content, ""},
      {"DosCyrillic", In("IBM866", kRussian), "IBM866", DecisionBasis::Content, ""},
      {"MacCyrillic", In("MAC-CYRILLIC", kRussian + kRussian), "MAC-CYRILLIC", DecisionBasis::Content, ""},
      {"DosGreek", In("CP737", kGreek), "CP737", DecisionBasis::Content, ""},
      {"DosHebrew", In("IBM862", kHebrew), "IBM862", DecisionBasis::Content, ""},
      // What a script writes between its letters is text: geresh, gershayim, maqaf.
      {"HebrewPunctuation", In("WINDOWS-1255", "מכווץ ה־Ctrl צה״ל ג׳ירפה\n"), "WINDOWS-1255", DecisionBasis::Content, ""},
      // "š" and "ž" of Slovenian are "ą" and "ľ" in WINDOWS-1250.
      {"ShortSlovenian",
       In("ISO-8859-2",
          "Po vsem tem je treba reči: šola in žaba. Še vedno živimo v času, ko je šolska žoga še vedno na dvorišču.\n"),
       "ISO-8859-2", DecisionBasis::Content, ""},
      // Past the sample, "š" and "ž" tell WINDOWS-1257 from the pages that
      // read the sample alike.
      {"AByteFirstSeenPastTheSample",
       In("WINDOWS-1257", Repeated("Eile õhtul jalutasime kaua jõe ääres, rääkisime raamatutest ja vaatasime.\n", 900) +
                              "Aga šiffer ja žürii jäid meelde.\n"),
       "WINDOWS-1257", DecisionBasis::Content, ""},
      // A line longer than any piece the scan holds, cut inside characters.
      {"OneLongLineOfUtf8", Repeated("Grüße aus Köln ", 20000), "UTF-8", DecisionBasis::Content, ""},
      {"Utf8InPartIsTwoCharsets",
       In("WINDOWS-1252", "Grüße aus Köln, 1\nGrüße aus Köln, 2\n") + "Grüße aus Köln, 3\nGrüße aus Köln, 4\n", "",
       DecisionBasis::Content, "UTF-8 in 2 lines and WINDOWS-1252 in 2 lines"},
  };
}

class Decision : public testing::TestWithParam<Case> {};

TEST_P(Decision, NamesItsCharsetOrSaysWhyNot) {
  const User user("ru_RU"); // whose language must not answer
  const Case& expected = GetParam();
  const CharsetDecision decision = Decide(expected.bytes);
  EXPECT_EQ(decision.charset, expected.charset);
  EXPECT_EQ(decision.Answered(), !expected.charset.empty());
  EXPECT_EQ(decision.basis, expected.basis);
  EXPECT_FALSE(decision.languageBrokeTie);
  if (!expected.reason.empty()) {
    EXPECT_EQ(decision.reason.rfind(expected.reason, 0), 0u) << decision.reason;
  }
  if (!decision.Answered()) {
    EXPECT_FALSE(decision.reason.empty());
  }
  EXPECT_EQ(decision.binaryData, expected.reason.rfind("binary data", 0) == 0) << decision.reason;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Decision, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(DecideCharset, CountsTheBytesItExamined) {
  const CharsetDecision decision = Decide(In("WINDOWS-1251", kRussian));
  EXPECT_EQ(decision.bytesExamined, In("WINDOWS-1251", kRussian).size());
  EXPECT_EQ(decision.nonAsciiBytes, 72u);
  EXPECT_EQ(decision.language, "ru");
  EXPECT_EQ(decision.languageName, "Russian");
  EXPECT_GT(decision.bitsPerCharacter, 0);
  EXPECT_FALSE(decision.candidates.empty());
}

TEST(DecideCharset, TheReasonCountsTheNonAsciiBytes) {
  const CharsetDecision decision = Decide(In("ISO-8859-2", "Po nábreží.\n"));
  EXPECT_NE(decision.reason.find("(3 non-ASCII bytes)"), std::string::npos) << decision.reason;
}

TEST(DecideCharset, TheSampleBeginsWhereTheTextDoes) {
  // Its first non-ASCII byte far past the sample's size, in a file and in
  // a pipe's worth of head.
  const std::string bytes = std::string(100000, 'a') + "\n" + In("WINDOWS-1251", Repeated(kRussian, 2));
  DecisionOptions hundred;
  hundred.sampleSize = 100;
  const CharsetDecision decision = Decide(bytes, hundred);
  EXPECT_EQ(decision.charset, "WINDOWS-1251");
  EXPECT_EQ(decision.bytesExamined, bytes.size());
  EXPECT_EQ(Decide(bytes).charset, "WINDOWS-1251");
}

TEST(DecideCharset, ASmallSampleGainsNoEvidenceTheFileDoesNotHold) {
  // Past a sample of 16 bytes each byte value is read in its words, whose
  // windows overlap: read once, the text weighs no more than the whole. (The
  // windows still repeat the sample's first word, whose shift of case in the
  // rival reading, "чЮЕПБ", is counted with it: a third more, not twice.)
  const std::string bytes = In("KOI8-R", kRussian);
  DecisionOptions sixteen;
  sixteen.sampleSize = 16;
  const CharsetDecision small = Decide(bytes, sixteen);
  const CharsetDecision whole = Decide(bytes);
  EXPECT_EQ(small.charset, "KOI8-R");
  EXPECT_LE(small.marginBits, whole.marginBits * 4 / 3);
}

TEST(DecideCharset, LeavesEveryByteToTheStream) {
  const TemporaryDirectory directory;
  const std::string bytes = In("KOI8-R", Repeated(kRussian, 50));
  const auto input = DataInputFile::Create(ioPath(directory.Write("input", bytes)));
  DecisionOptions all;
  all.sampleSize = UINT64_MAX;
  EXPECT_EQ(CharsetEncoding::DecideCharset(*input, all).charset, "KOI8-R");
  std::string read(bytes.size() + 1, '\0');
  EXPECT_EQ(input->Read(read.data(), read.size()), bytes.size());
  read.resize(bytes.size());
  EXPECT_EQ(read, bytes);
}

TEST(DecideCharset, UnicodeOnlyTellsUnicodeAndWeighsNothingElse) {
  DecisionOptions unicodeOnly;
  unicodeOnly.unicodeOnly = true;
  EXPECT_EQ(Decide(In("UTF-16LE", kChinese), unicodeOnly).charset, "UTF-16LE");
  EXPECT_EQ(Decide("Grüße aus Köln\n", unicodeOnly).charset, "UTF-8");
  EXPECT_EQ(Decide("plain words\n", unicodeOnly).charset, "ASCII");
  const CharsetDecision legacy = Decide(In("KOI8-R", kRussian), unicodeOnly);
  EXPECT_FALSE(legacy.Answered());
  EXPECT_TRUE(legacy.candidates.empty());
  EXPECT_FALSE(legacy.binaryData);
}

TEST(DecideCharset, TheLanguageFallbackAnswersOnlyWhenAllowed) {
  const User user("ru_RU");
  DecisionOptions fallback;
  fallback.languageFallback = true;
  const CharsetDecision decision = Decide("\x80\x81\x82\x83\x84", fallback);
  EXPECT_EQ(decision.charset, "CP1251");
  EXPECT_EQ(decision.basis, DecisionBasis::LanguageFallback);
  // A decision of the content is not overruled.
  EXPECT_EQ(Decide(In("KOI8-R", kRussian), fallback).charset, "KOI8-R");
}

TEST(DecideCharset, TheUsersLanguageBreaksATieWhenAllowed) {
  // "ž" in ISO-8859-2 is "ľ" in WINDOWS-1250, a letter of the same languages.
  const std::string bytes = In("ISO-8859-2", "Po nábreží.\n");
  DecisionOptions ties;
  ties.languageBreaksTies = true;
  {
    const User user("cs_CZ"); // code page 1250
    const CharsetDecision decision = Decide(bytes, ties);
    EXPECT_EQ(decision.charset, "WINDOWS-1250");
    EXPECT_TRUE(decision.languageBrokeTie);
  }
  {
    const User user("hi_IN"); // no legacy code page: the tie stays
    EXPECT_FALSE(Decide(bytes, ties).Answered());
  }
}

TEST(DecideCharset, KeepsTheLibrarysHundredByteAnswerApart) {
  const TemporaryDirectory directory;
  // A line of its own: glued to a word, the small letters would put its
  // capital inside a word, which costs a reading what such a shift costs.
  const std::string path = directory.Write("input", std::string(99, 'a') + "\n" + In("WINDOWS-1251", kRussian));
  EXPECT_EQ(CharsetEncoding::DetectCharsetEncoding(ioPath(path)), "ASCII");
  EXPECT_EQ(CharsetEncoding::DecideCharset(*DataInputFile::Create(ioPath(path))).charset, "WINDOWS-1251");
}

} // namespace
