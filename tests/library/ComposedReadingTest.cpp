// A page that composes a letter with the mark after it is read from its
// table, not through iconv, yet must read every byte sequence as iconv
// does: the same text, the same refusals.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decision/CharsetReading.h"
#include "decision/CharsetRegistry.h"
#include "decision/ComposedReading.h"
#include "decision/SingleByteTables.h"

using namespace Tarsel::Core::decision;

namespace {

std::vector<const CharsetRow*> ComposingPages() {
  std::vector<const CharsetRow*> pages;
  for (const CharsetRow& row : Charsets()) {
    if (row.kind != CharsetKind::SingleByte || row.table == nullptr)
      continue;
    for (unsigned byte = 0; byte < 256; ++byte)
      if (row.table[byte] >= 0x300 && row.table[byte] <= 0x36F) {
        pages.push_back(&row);
        break;
      }
  }
  return pages;
}

void ExpectReadAsIconvDoes(const CharsetRow& row, const std::string& sample) {
  const CharsetReading iconv = ReadAs(row.name, sample, false);
  const CharsetReading ours = ReadComposing(row, sample);
  ASSERT_TRUE(iconv.known) << row.name;
  EXPECT_EQ(ours.valid, iconv.valid) << row.name;
  EXPECT_EQ(ours.invalidAt, iconv.invalidAt) << row.name;
  if (iconv.valid) {
    EXPECT_EQ(ours.text, iconv.text) << row.name;
  }
}

} // namespace

TEST(ComposedReading, TheVietnamesePagesCompose) {
  std::vector<std::string> names;
  for (const CharsetRow* row : ComposingPages())
    names.push_back(row->name);
  EXPECT_EQ(names, (std::vector<std::string>{"WINDOWS-1258", "TCVN5712-1"}));
}

// Every letter with up to two marks after it, and a mark after a mark or
// at the start.
TEST(ComposedReading, EveryLetterWithEveryMarkReadsAsThroughIconv) {
  for (const CharsetRow* row : ComposingPages()) {
    std::vector<char> marks;
    for (unsigned byte = 0; byte < 256; ++byte)
      if (row->table[byte] >= 0x300 && row->table[byte] <= 0x36F)
        marks.push_back(static_cast<char>(byte));
    for (unsigned letter = 0; letter < 256; ++letter)
      for (const char first : marks)
        for (const char second : marks) {
          const char byte = static_cast<char>(letter);
          ExpectReadAsIconvDoes(*row, std::string{byte, first, second, byte});
          ExpectReadAsIconvDoes(*row, std::string{first, byte, second});
        }
  }
}

// Long random runs of the bytes that the page reads, marks among them
// often, and runs with a byte it refuses somewhere.
TEST(ComposedReading, RandomTextReadsAsThroughIconv) {
  std::mt19937 random(1258);
  for (const CharsetRow* row : ComposingPages()) {
    std::vector<char> readable, marks, refused;
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char32_t c = row->table[byte];
      (c == kNoCharacter ? refused : c >= 0x300 && c <= 0x36F ? marks : readable).push_back(static_cast<char>(byte));
    }
    ASSERT_FALSE(marks.empty());
    for (int run = 0; run < 2000; ++run) {
      std::string sample;
      const std::size_t length = random() % 64;
      for (std::size_t i = 0; i < length; ++i)
        sample += random() % 3 == 0 ? marks[random() % marks.size()] : readable[random() % readable.size()];
      if (!refused.empty() && run % 4 == 0 && !sample.empty())
        sample[random() % sample.size()] = refused[random() % refused.size()];
      ExpectReadAsIconvDoes(*row, sample);
    }
  }
}
