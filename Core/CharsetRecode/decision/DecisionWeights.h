#pragma once

#include <cstdint>

// The weights of a decision, in one place. A model's cost is -log2 of a
// probability times 8 (LanguageModel.h); so are these, unless they say
// otherwise. They were chosen on the decision corpus (tests/decision-corpus,
// measured by its `measure` script); the README says how.
namespace Tarsel::Core::decision::weights {

constexpr std::uint32_t kCostUnitsPerBit = 8;

// A character the language never writes: as rare as one in 2^22.
constexpr std::uint32_t kUnseenCharacter = 22 * kCostUnitsPerBit;
// A pair the model does not hold, of characters it does: their costs
// apart, and this much more for their never having met in its text.
constexpr std::uint32_t kUnseenPair = 3 * kCostUnitsPerBit;
// Letters of two alphabets in one word that the model never saw together:
// a page read as another page's.
constexpr std::uint32_t kAlphabetsMeet = 24 * kCostUnitsPerBit;

// How far the best reading must lead every reading of other text, and how
// plausible it must be in itself, are measured, not chosen: RequiredMargin.h.

// A single-byte reading is scored by pairs in this many of its charset's
// languages: those that its characters alone fit best.
constexpr std::uint32_t kLanguagesScoredByPairs = 2;
// How much of the sample the readings are scored over, from its start:
// enough for any margin, and what keeps a large sample cheap. The byte
// values past it take part all the same.
constexpr std::uint32_t kScoredBytes = 16 * 1024;

// What the sample holds before its first byte from 0x80: the words that
// byte's first character is part of.
constexpr std::uint32_t kContextBeforeFirstNonAscii = 256;
// Bytes on either side of a byte value's first occurrence past the sample
// that the sample is given, so that it is read in its words.
constexpr std::uint32_t kLateWordContext = 48;

// Two pages in one file: the sample is weighed again in runs of lines that
// hold at least this many bytes from 0x80 each,
constexpr std::uint32_t kRunNonAsciiBytes = 16;
// and in no more runs than this, longer ones in a long sample, to keep the
// cost that of a few readings;
constexpr std::uint32_t kMostRuns = 48;
// a run is another page's when that page's reading of it leads the
// answer's by this many bits a scored character, and by this many at least,
constexpr std::uint32_t kRunLeadBitsPerCharacter = 2;
constexpr std::uint32_t kRunLeadBits = 32;
// the answer's own runs lead that page's by as much, and the other page's
// runs hold at least this share of the sample's scored characters, in percent.
constexpr std::uint32_t kSecondPageShare = 20;
// Lines of UTF-8 in a file of another charset are a part of their own only
// with at least this many bytes from 0x80, two letters of an alphabet: a
// word that happens to be valid UTF-8 ("дії" in WINDOWS-1251) is not. (The
// models judge the rest; a larger least size would let a real part of a
// few letters be converted as the other charset.)
constexpr std::uint32_t kLeastUtf8PartBytes = 4;
// The readings weighed against the answer run by run: the likeliest few.
constexpr std::uint32_t kSecondPageRivals = 8;

} // namespace Tarsel::Core::decision::weights
