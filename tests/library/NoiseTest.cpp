// Random bytes are no text: every byte from 0x80 is a Vietnamese letter to
// VISCII and TCVN5712-1, and a Cyrillic or Greek one to many pages, but
// read so, noise costs more a character than any language's own text does
// in its model. Each language that noise reaches stands under it (its floor
// in the calibration), while its real text, short as it may be, is read.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstdint>
#include <string>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>
#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/NoiseBytes.h"
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using testing_support::IconvFromUtf8;
using testing_support::NoiseBytes;
using testing_support::TemporaryDirectory;

namespace {

std::string In(const char* charset, const std::string& text) {
  const auto bytes = IconvFromUtf8(charset, text);
  EXPECT_TRUE(bytes.has_value()) << charset;
  return bytes.value_or("");
}

CharsetDecision Decide(const std::string& bytes) {
  const TemporaryDirectory directory;
  const auto input = DataInputFile::Create(ioPath(directory.Write("input", bytes)));
  return CharsetEncoding::DecideCharset(*input);
}

struct Case {
  const char* name;
  std::string bytes;
  std::string charset; // empty: refused
};

const char* const kVietnamese = "Tối hôm qua chúng tôi đi dạo rất lâu dọc bờ sông\n";

std::vector<Case> Cases() {
  return {
      // Each was once answered as the page named.
      {"HalfHighReadAsViscii", NoiseBytes(13, 100, 2), ""},
      {"HalfHighReadAsTcvn", NoiseBytes(12, 100, 2), ""},
      {"AKibibyteReadAsViscii", NoiseBytes(1, 1024, 3), ""},
      {"ThreeQuartersHighReadAsTcvn", NoiseBytes(10, 200, 3), ""},
      {"AllHighReadAsGreek", NoiseBytes(2, 60, 4), ""},
      {"AllHighReadAsBelarusian", NoiseBytes(17, 200, 4), ""},
      // Real text of those languages, short, is read still.
      {"VietnameseInViscii", In("VISCII", kVietnamese), "VISCII"},
      {"VietnameseInTcvn", In("TCVN5712-1", kVietnamese), "TCVN5712-1"},
      {"RussianInKoi8R", In("KOI8-R", "Вчера вечером мы долго гуляли по набережной.\n"), "KOI8-R"},
      {"GreekInWindows1253", In("WINDOWS-1253", "Χθες το βράδυ περπατήσαμε πολύ στην παραλία.\n"), "WINDOWS-1253"},
  };
}

class RandomBytes : public testing::TestWithParam<Case> {};

TEST_P(RandomBytes, IsRefusedAndTextIsRead) {
  const Case& expected = GetParam();
  const CharsetDecision decision = Decide(expected.bytes);
  EXPECT_EQ(decision.charset, expected.charset) << decision.reason;
  if (expected.charset.empty()) {
    EXPECT_NE(decision.reason.find("no charset reads it as plausible text"), std::string::npos) << decision.reason;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RandomBytes, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
