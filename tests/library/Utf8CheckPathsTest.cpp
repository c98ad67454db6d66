// The scalar UTF-8 check takes what glibc's iconv takes and stops where it
// stops, and every vector path this machine runs finds what the scalar one
// finds, to the byte, wherever in a block the sequence stands.

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "kernels/KernelDispatch.h"
#include "kernels/Utf8Check.h"

using Tarsel::Core::kernels::KernelStatus;
using Tarsel::Core::kernels::NameOf;
using Tarsel::Core::kernels::Utf8CheckFor;
using Tarsel::Core::kernels::Utf8CheckPaths;
using Tarsel::Core::kernels::Utf8CheckResult;
using Tarsel::Core::kernels::VectorUnit;
using Tarsel::Core::kernels::WholeSequencesPrefix;
using testing_support::Hex;

namespace {

struct Checked {
  KernelStatus status;
  std::size_t valid;
  unsigned char byte;

  bool operator==(const Checked& other) const {
    return status == other.status && valid == other.valid && byte == other.byte;
  }
};

std::ostream& operator<<(std::ostream& out, const Checked& checked) {
  const char* status = checked.status == KernelStatus::Ok ? "ok" : checked.status == KernelStatus::CutAtEnd ? "cut" : "invalid";
  return out << status << " after " << checked.valid << " bytes, at byte " << static_cast<int>(checked.byte);
}

Checked Check(VectorUnit unit, const std::string& text) {
  const Utf8CheckResult result = Utf8CheckFor(unit)(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return {result.status, result.valid, result.byte};
}

bool Valid(VectorUnit unit, const std::string& text) { return Check(unit, text).status == KernelStatus::Ok; }

// Where iconv refuses `text`, it stops where the scalar check does, and
// where the check says the end cuts a sequence iconv says it is incomplete.
// Not the other way round: iconv waits for the whole of a sequence that
// its second byte already rules out (an overlong form, one past U+10FFFF).
void ExpectStopsWhereIconvDoes(const std::string& text) {
  const testing_support::IconvOutcome iconv = testing_support::IconvWholeInput("UTF-8", text).value();
  if (iconv.text)
    return; // all taken, or some form past U+10FFFF that only iconv takes
  const Checked checked = Check(VectorUnit::None, text);
  ASSERT_TRUE(checked.status != KernelStatus::Ok && checked.valid == iconv.stoppedAt &&
              (checked.status != KernelStatus::CutAtEnd || iconv.incomplete))
      << Hex(text) << ": " << checked << ", iconv stops at " << iconv.stoppedAt << (iconv.incomplete ? ", cut" : "");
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
    ExpectStopsWhereIconvDoes(text);
    if (!Valid(VectorUnit::None, text))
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
  // Places about each block boundary of 16, 32 and 64 bytes, and about the
  // end of the stretch after which the vector checks look at the error, the
  // end included.
  const std::size_t places[] = {0, 1, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 61, 62, 63, 64, 65, 253, 254, 255, 256, 257};
  for (const VectorUnit unit : Utf8CheckPaths()) {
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
    // Past a few stretches of the vector checks, now and then.
    const std::size_t count = random() % (round % 10 == 0 ? 600 : 200);
    for (std::size_t i = 0; i < count; ++i)
      text += characters[random() % characters.size()];
    if (round % 2 == 1 && !text.empty())
      text[random() % text.size()] = static_cast<char>(random());
    const Checked expected = Check(VectorUnit::None, text);
    if (round % 2 == 0) {
      ASSERT_EQ(expected.status, KernelStatus::Ok) << Hex(text);
    } else {
      ExpectStopsWhereIconvDoes(text);
    }
    for (const VectorUnit unit : Utf8CheckPaths())
      ASSERT_EQ(Check(unit, text), expected) << NameOf(unit) << ": " << Hex(text);
  }
}

TEST(Utf8CheckPaths, Avx512RunsWhereTheProcessorHasIt) {
  if (!Tarsel::Core::kernels::MachineFeatures().avx512bw)
    GTEST_SKIP() << "this processor has no AVX-512BW: the AVX-512 check cannot run here";
  const std::vector<VectorUnit> paths = Utf8CheckPaths();
  EXPECT_NE(std::find(paths.begin(), paths.end(), VectorUnit::Avx512), paths.end());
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
