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
#include "../support/TestFiles.h"

using Tarsel::ioPath;
using Tarsel::Core::CharsetDecision;
using Tarsel::Core::CharsetEncoding;
using Tarsel::Core::DataInputFile;
using testing_support::IconvFromUtf8;
using testing_support::TemporaryDirectory;

namespace {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

// `size` bytes at random, `highQuarters` in four of them from 0x80, the
// rest ASCII letters, spaces and punctuation: as the held-out evaluator
// makes its noise.
std::string Noise(std::uint64_t seed, std::size_t size, unsigned highQuarters) {
  static const char kAscii[] = "abcdefghijklmnopqrstuvwxyz      .,\n";
  std::string bytes;
  while (bytes.size() < size) {
    seed = Mix(seed + 1);
    const auto value = unsigned(seed >> 8);
    bytes += seed % 4 < highQuarters ? char(0x80 + value % 0x80) : kAscii[value % (sizeof kAscii - 1)];
  }
  return bytes;
}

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
      {"HalfHighReadAsViscii", Noise(13, 100, 2), ""},
      {"HalfHighReadAsTcvn", Noise(12, 100, 2), ""},
      {"AKibibyteReadAsViscii", Noise(1, 1024, 3), ""},
      {"ThreeQuartersHighReadAsTcvn", Noise(10, 200, 3), ""},
      {"AllHighReadAsGreek", Noise(2, 60, 4), ""},
      {"AllHighReadAsBelarusian", Noise(17, 200, 4), ""},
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
