// The scalar UTF-8 check takes what glibc's iconv takes, and every vector
// path this machine runs finds what the scalar one finds, wherever in a
// block the sequence stands.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "detail/Utf8Validator.h"

using Tarsel::Core::detail::NameOf;
using Tarsel::Core::detail::RunnableUtf8Checks;
using Tarsel::Core::detail::Utf8CheckFor;
using Tarsel::Core::detail::VectorUnit;
using Tarsel::Core::detail::WholeSequencesPrefix;
using testing_support::Hex;

namespace {

bool Check(VectorUnit unit, const std::string& text) {
  return Utf8CheckFor(unit)(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Every string of one and two bytes, and three- and four-byte ones around
// each lead's limits: the forms a check must tell apart.
std::vector<std::string> EdgeStrings() {
  std::vector<std::string> strings;
  for (int first = 0; first < 256; ++first) {
    strings.push_back(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 256; ++second)
      strings.push_back({static_cast<char>(first), static_cast<char>(second)});
  }
  for (int first = 0xE0; first <= 0xF7; ++first)
    for (int second = 0x70; second <= 0xC8; ++second)
      for (const char third : {'\x41', '\x80', '\xBF', '\xC0'}) {
        strings.push_back({static_cast<char>(first), static_cast<char>(second), third});
        if (first >= 0xF0)
          for (const char fourth : {'\x41', '\x80', '\xBF'})
            strings.push_back({static_cast<char>(first), static_cast<char>(second), third, fourth});
      }
  return strings;
}

} // namespace

TEST(Utf8CheckPaths, TheScalarCheckTakesNothingThatIconvWouldChange) {
  // What the check takes is copied as it is: iconv must give those very
  // bytes. It refuses a few forms iconv takes (past U+10FFFF), which the
  // conversion then leaves to iconv.
  int shortTaken = 0;
  for (const std::string& text : EdgeStrings()) {
    if (!Check(VectorUnit::None, text))
      continue;
    shortTaken += text.size() <= 2;
    ASSERT_EQ(testing_support::IconvToUtf8("UTF-8", text), text) << Hex(text);
  }
  // Of one and two bytes: each ASCII byte, each pair of them, and the 30
  // leads C2 to DF with each of their 64 continuation bytes.
  EXPECT_EQ(shortTaken, 128 + 128 * 128 + 30 * 64);
}

TEST(Utf8CheckPaths, AgreeOnEachFormAtEachPlaceOfABlock) {
  const std::vector<std::string> strings = EdgeStrings();
  // Places about each block boundary of 16 and 32 bytes, the end included.
  const std::size_t places[] = {0, 1, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 61, 62, 63};
  for (const VectorUnit unit : RunnableUtf8Checks()) {
    if (unit == VectorUnit::None)
      continue;
    for (const std::size_t place : places) {
      for (const bool atEnd : {false, true}) {
        for (const std::string& form : strings) {
          const std::string text = std::string(place, 'a') + form + (atEnd ? "" : std::string(40, 'b'));
          ASSERT_EQ(Check(unit, text), Check(VectorUnit::None, text))
              << NameOf(unit) << ": " << Hex(form) << " after " << place << " bytes" << (atEnd ? ", at the end" : "");
        }
      }
    }
  }
}

TEST(Utf8CheckPaths, AgreeOnRandomTextWithOneByteChanged) {
  const std::vector<std::string> characters = {"a", " ", "\n", "\xC3\xA9", "\xD0\x96", "\xE6\xBC\xA2", "\xE2\x82\xAC",
                                               "\xEF\xBF\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
  std::mt19937 random(20261223);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t count = random() % 200;
    for (std::size_t i = 0; i < count; ++i)
      text += characters[random() % characters.size()];
    if (round % 2 == 1 && !text.empty())
      text[random() % text.size()] = static_cast<char>(random());
    const bool expected = Check(VectorUnit::None, text);
    if (round % 2 == 0) {
      ASSERT_TRUE(expected) << Hex(text);
    }
    for (const VectorUnit unit : RunnableUtf8Checks())
      ASSERT_EQ(Check(unit, text), expected) << NameOf(unit) << ": " << Hex(text);
  }
}

TEST(Utf8CheckPaths, KeepBackOnlyASequenceTheEndMayHaveCut) {
  struct Case {
    std::string text;
    std::size_t whole;
  };
  const Case cases[] = {
      {"", 0},
      {"ab", 2},
      {"ab\xC3", 2},
      {"ab\xC3\xA9", 4},
      {"ab\xE6\xBC", 2},
      {"ab\xE6\xBC\xA2", 5},
      {"ab\xF0\x9F\x98", 2},
      {"ab\xF0\x9F\x98\x80", 6},
      {"ab\x80\x80\x80", 5}, // continuation bytes after no lead: for the check to refuse
      {"\xF0", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WholeSequencesPrefix(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()), c.whole)
        << Hex(c.text);
}
