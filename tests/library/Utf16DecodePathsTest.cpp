// Every decoder path this machine runs gives the scalar path's bytes and
// stops where it stops, naming the same unit; the scalar path gives what
// iconv gives, and stops where iconv does.

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/Iconv.h"
#include "../support/TestFiles.h"
#include "../support/Utf16Text.h"
#include "kernels/KernelDispatch.h"
#include "kernels/Utf16Decode.h"

using Tarsel::Core::kernels::ByteOrder;
using Tarsel::Core::kernels::DecoderFor;
using Tarsel::Core::kernels::kDecoderSlack;
using Tarsel::Core::kernels::KernelStatus;
using Tarsel::Core::kernels::NameOf;
using Tarsel::Core::kernels::Utf16DecodePaths;
using Tarsel::Core::kernels::Utf16DecodeResult;
using Tarsel::Core::kernels::VectorUnit;
using testing_support::Hex;

namespace {

struct Decoded {
  std::string bytes; // all of them, or those before the sequence that stopped it
  KernelStatus status = KernelStatus::Ok;
  std::size_t units = 0;
  std::uint16_t unit = 0;

  bool operator==(const Decoded& other) const {
    return bytes == other.bytes && status == other.status && units == other.units && unit == other.unit;
  }
};

std::string Describe(const Decoded& decoded) {
  const char* status = decoded.status == KernelStatus::Ok ? "ok" : decoded.status == KernelStatus::CutAtEnd ? "cut" : "invalid";
  return std::string(status) + " after " + std::to_string(decoded.units) + " units, unit " +
         std::to_string(decoded.unit) + ": " + Hex(decoded.bytes);
}

std::string Encoded(ByteOrder order, const std::vector<std::uint16_t>& units) {
  std::string input;
  for (const std::uint16_t u : units) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    input += order == ByteOrder::LittleEndian ? std::string{low, high} : std::string{high, low};
  }
  return input;
}

Decoded Decode(VectorUnit unit, ByteOrder order, const std::vector<std::uint16_t>& units) {
  const std::string input = Encoded(order, units);
  // Filled, so that bytes a path writes past what it counts do not pass
  // for a match by chance.
  std::string out(3 * units.size() + kDecoderSlack, '\x5A');
  const Utf16DecodeResult result =
      DecoderFor(unit, order)(reinterpret_cast<const unsigned char*>(input.data()), units.size(), out.data());
  Decoded decoded;
  decoded.bytes.assign(out.data(), result.written);
  decoded.status = result.status;
  decoded.units = result.units;
  decoded.unit = result.unit;
  if (result.status == KernelStatus::Ok) {
    EXPECT_EQ(result.units, units.size()) << NameOf(unit);
  }
  return decoded;
}

// Whether iconv refuses a lone surrogate in `charset`: glibc's converter
// for the host's own byte order on s390x (its hardware one, at least under
// qemu) takes them, and is then no reference for where to stop.
bool IconvRefusesLoneSurrogates(const char* charset) {
  const std::string loneTrail = std::string(charset) == "UTF-16LE" ? std::string("\x00\xDC", 2) : std::string("\xDC\x00", 2);
  return !testing_support::IconvToUtf8(charset, loneTrail);
}

// The scalar path against iconv: the same text, or the same place to stop
// and the same text before it.
void ExpectAsIconv(ByteOrder order, const std::vector<std::uint16_t>& units, const Decoded& scalar,
                   const std::string& what) {
  const std::string input = Encoded(order, units);
  const char* charset = order == ByteOrder::LittleEndian ? "UTF-16LE" : "UTF-16BE";
  static const bool refusesLittle = IconvRefusesLoneSurrogates("UTF-16LE");
  static const bool refusesBig = IconvRefusesLoneSurrogates("UTF-16BE");
  if (scalar.status != KernelStatus::Ok && !(order == ByteOrder::LittleEndian ? refusesLittle : refusesBig))
    return;
  const testing_support::IconvOutcome iconv = testing_support::IconvWholeInput(charset, input).value();
  if (iconv.text) {
    EXPECT_EQ(scalar.status, KernelStatus::Ok) << what << ": iconv takes it; " << Describe(scalar);
    EXPECT_EQ(Hex(scalar.bytes), Hex(*iconv.text)) << what;
    return;
  }
  ASSERT_NE(scalar.status, KernelStatus::Ok) << what << ": iconv stops at " << iconv.stoppedAt;
  EXPECT_EQ(2 * scalar.units, iconv.stoppedAt) << what;
  EXPECT_EQ(scalar.status == KernelStatus::CutAtEnd, iconv.incomplete) << what << ": " << Describe(scalar);
  EXPECT_EQ(Hex(scalar.bytes), Hex(testing_support::IconvToUtf8(charset, input.substr(0, iconv.stoppedAt)).value()))
      << what;
}

void ExpectEveryPathAgrees(const std::vector<std::uint16_t>& units, const std::string& what) {
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
    const std::string how = what + (order == ByteOrder::BigEndian ? ", big-endian" : "");
    const Decoded expected = Decode(VectorUnit::None, order, units);
    ExpectAsIconv(order, units, expected, how);
    for (const VectorUnit unit : Utf16DecodePaths()) {
      const Decoded decoded = Decode(unit, order, units);
      EXPECT_TRUE(decoded == expected) << NameOf(unit) << ", " << how << ": " << Describe(decoded) << " against "
                                       << Describe(expected);
    }
  }
}

// A unit of each kind the paths tell apart.
std::uint16_t RandomUnit(std::mt19937& random, int kinds) {
  switch (random() % kinds) {
  case 0: return static_cast<std::uint16_t>(0x20 + random() % 0x5F);  // ASCII
  case 1: return static_cast<std::uint16_t>(0x80 + random() % 0x780); // two bytes
  case 2: return static_cast<std::uint16_t>(0x800 + random() % 0xD000); // three bytes, below the surrogates
  case 3: return static_cast<std::uint16_t>(0xE000 + random() % 0x2000); // three bytes, above them
  default: return static_cast<std::uint16_t>(random() % 0x10000);     // anything, invalid surrogates included
  }
}

void AppendPair(std::vector<std::uint16_t>& units, std::mt19937& random) {
  const testing_support::SurrogatePair pair = testing_support::SurrogatesOf(0x10000 + random() % 0x100000);
  units.push_back(pair.lead);
  units.push_back(pair.trail);
}

// Longer than two of the widest blocks (32 units) and a tail: every place
// of a block, and the units a masked or scalar tail takes.
constexpr std::size_t kAcrossBlocks = 70;

const std::uint16_t kFillers[] = {'a', 0x0416, 0x6F22};

} // namespace

TEST(Utf16DecodePaths, TheScalarPathIsAlwaysThere) {
  ASSERT_FALSE(Utf16DecodePaths().empty());
  EXPECT_EQ(Utf16DecodePaths().front(), VectorUnit::None);
#if defined(__x86_64__)
  EXPECT_GE(Utf16DecodePaths().size(), 2u) << "x86-64 always has SSE2";
#endif
}

TEST(Utf16DecodePaths, Avx512RunsWhereTheProcessorHasIt) {
  const auto& features = Tarsel::Core::kernels::MachineFeatures();
  if (!(features.avx512bw && features.avx512vbmi2 && features.bmi2))
    GTEST_SKIP() << "this processor has no AVX-512BW with VBMI2: the AVX-512 decoder cannot run here";
  const std::vector<VectorUnit> paths = Utf16DecodePaths();
  EXPECT_NE(std::find(paths.begin(), paths.end(), VectorUnit::Avx512), paths.end());
}

TEST(Utf16DecodePaths, AgreeOnEachKindOfBlock) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> units;
  };
  std::vector<Case> cases = {
      {"nothing", {}},
      {"the edges of each length", {0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0xFFFE, 0xFEFF, 0, 1, 0x7F,
                                    0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF}},
      {"a lead before a lead", {0x6F22, 0xD800, 0xDBFF, 0xDC00, 0x6F22, 0x6F22, 0x6F22, 0x6F22, 0x6F22}},
  };
  // Among units of one kind, which a path may take a whole block of, and
  // with one of every other unit mixed in, of every length up to past two
  // blocks: the tails.
  for (const std::uint16_t filler : kFillers) {
    for (std::size_t length = 0; length <= kAcrossBlocks; ++length) {
      cases.push_back({"one kind", std::vector<std::uint16_t>(length, filler)});
      std::vector<std::uint16_t> mixed(length, filler);
      for (std::size_t at = 1; at < length; at += 2)
        mixed[at] = kFillers[at / 2 % 3];
      cases.push_back({"mixed kinds", mixed});
    }
    for (std::size_t at = 0; at + 1 < kAcrossBlocks; ++at) {
      std::vector<std::uint16_t> units(kAcrossBlocks, filler);
      units[at] = 0xD83D;
      units[at + 1] = 0xDE00;
      cases.push_back({"a pair at one place", units});
      units[at + 2 < kAcrossBlocks ? at + 2 : at] = 0xD83D;
      cases.push_back({"a pair, then a lead", units});
    }
  }
  for (const Case& c : cases)
    ExpectEveryPathAgrees(c.units, c.what);
}

TEST(Utf16DecodePaths, StopAtAnInvalidSequenceAtEachPlaceOfABlock) {
  // Known places and units, not only agreement: on a machine with no vector
  // path the scalar one stands alone.
  struct Breaking {
    const char* what;
    std::vector<std::uint16_t> sequence;
    std::uint16_t named; // the unit the result names
  };
  const Breaking kinds[] = {
      {"a lone trail", {0xDC00}, 0xDC00},
      {"a lead before ASCII", {0xD83D, 'a'}, 'a'},
      {"a lead before a lead", {0xDBFF, 0xD800}, 0xD800},
      {"a lead before a three-byte unit", {0xD800, 0x6F22}, 0x6F22},
  };
  for (const std::uint16_t filler : kFillers) {
    for (const Breaking& breaking : kinds) {
      for (std::size_t at = 0; at + breaking.sequence.size() <= kAcrossBlocks; ++at) {
        std::vector<std::uint16_t> units(kAcrossBlocks, filler);
        std::copy(breaking.sequence.begin(), breaking.sequence.end(), units.begin() + static_cast<std::ptrdiff_t>(at));
        const std::string prefix =
            testing_support::IconvToUtf8("UTF-16LE", Encoded(ByteOrder::LittleEndian, {units.begin(), units.begin() + static_cast<std::ptrdiff_t>(at)})).value();
        for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian})
          for (const VectorUnit unit : Utf16DecodePaths()) {
            const Decoded decoded = Decode(unit, order, units);
            EXPECT_TRUE(decoded.status == KernelStatus::InvalidSequence && decoded.units == at &&
                        decoded.unit == breaking.named && decoded.bytes == prefix)
                << NameOf(unit) << ", " << breaking.what << " at " << at << ": " << Describe(decoded);
          }
      }
    }
  }
}

TEST(Utf16DecodePaths, SayWhereTheEndCutsAPair) {
  // The input ends on a lead, after every number of units up to past two
  // blocks: the block's end and the tail both.
  for (const std::uint16_t filler : kFillers) {
    for (std::size_t length = 1; length <= kAcrossBlocks; ++length) {
      std::vector<std::uint16_t> units(length, filler);
      units.back() = 0xDBFF;
      for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian})
        for (const VectorUnit unit : Utf16DecodePaths()) {
          const Decoded decoded = Decode(unit, order, units);
          EXPECT_TRUE(decoded.status == KernelStatus::CutAtEnd && decoded.units == length - 1 && decoded.unit == 0xDBFF &&
                      decoded.bytes == Decode(VectorUnit::None, order, {units.begin(), units.end() - 1}).bytes)
              << NameOf(unit) << ", a lead after " << length - 1 << " units: " << Describe(decoded);
        }
    }
  }
}

TEST(Utf16DecodePaths, GiveEachKindOfBlocksUtf8) {
  struct Case {
    std::vector<std::uint16_t> units;
    std::string utf8;
  };
  const Case cases[] = {
      {{0x4E00, 0x4E00, 0x4E00, 0x4E00}, "\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80"},
      {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, "abcdefghi"},
      {{'a', 'b', 'c', 0x100, 'd', 'e', 'f', 'g'}, "abc\xC4\x80" "defg"},
      {{0x0416, 0x0416, 0x0416, 0x0416, 0x0416, 0x0416, 0x0416, 0x0416}, "\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96\xD0\x96"},
      {{0x7F00, 'a', 'a', 'a', 'a', 0xD83D, 0xDE00}, "\xE7\xBC\x80" "aaaa\xF0\x9F\x98\x80"},
  };
  for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian})
    for (const VectorUnit unit : Utf16DecodePaths())
      for (const Case& c : cases)
        EXPECT_EQ(Hex(Decode(unit, order, c.units).bytes), Hex(c.utf8))
            << NameOf(unit) << (order == ByteOrder::BigEndian ? " big-endian" : "");
}

TEST(Utf16DecodePaths, AgreeOnLongRandomText) {
  std::mt19937 random(20261222);
  // Text of one or two kinds, then of all of them: blocks of one kind and
  // mixed blocks, with pairs and, last, invalid units among them.
  for (int kinds = 1; kinds <= 5; ++kinds) {
    for (int round = 0; round < 40; ++round) {
      std::vector<std::uint16_t> units;
      const std::size_t length = random() % 300;
      while (units.size() < length) {
        if (kinds >= 3 && random() % 12 == 0)
          AppendPair(units, random);
        else
          units.push_back(RandomUnit(random, kinds));
      }
      ExpectEveryPathAgrees(units, std::to_string(kinds) + " kinds, round " + std::to_string(round));
    }
  }
}
