#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CharsetRegistry.h"
#include "InputScan.h"
#include "LanguageScore.h"

namespace Tarsel::Core::decision {

// One candidate charset's reading of a sample, and what the models make of it.
struct CandidateReading {
  const CharsetRow* row = nullptr;
  std::string lostBecause; // why it cannot be the answer; empty while it can
  // It lost for a byte it reads as no text: other lines may be its text.
  bool lostForAByte = false;
  // The reading, where no table stands for it (multi-byte, seven-bit,
  // composing pages).
  std::u32string text;
  bool composes = false;
  // The pairs of that reading; a table reads the sample's byte pairs.
  FoldedPairs pairs;
  std::uint64_t units = 0; // characters scored: where readings may differ
  const LanguageModel* language = nullptr;
  std::uint64_t cost = UINT64_MAX; // in the best-fitting language, the prior aside
  // What the ASCII words around cost in that language, by the pairs of
  // their letters, beyond what they cost in the best-fitting reading's: the
  // same for every reading in it, it tells the languages apart (Dutch words
  // around "ë", not Slovak ones; Norwegian words around "å", not Hebrew).
  std::uint64_t contextCost = 0;
  // What a single-byte reading's pairs of shared punctuation (below) and
  // the ASCII beside it cost in its language: part of `cost`.
  std::uint64_t sharedPunctuationCost = 0;

  bool Viable() const { return lostBecause.empty(); }
  std::uint64_t Total() const {
    return cost == UINT64_MAX ? cost : cost + contextCost + row->priorBits * 8ull;
  }
};

// The dashes, quotation marks, bullets and ellipsis that the Windows pages
// of every script hold at the same bytes: between two pages that read them
// alike, they tell neither the pages nor their languages apart.
constexpr bool IsSharedPunctuation(char32_t c) { return c >= 0x2010 && c <= 0x203A; }

// Every charset of the registry that may have written `sample` (cut when
// the input goes on), read and scored over its first bytes and the late
// words that follow it (`scan.lateWords`): those that have no character, or a
// control character, for a byte the input holds lose at once; so do
// multi-byte charsets where no two bytes from 0x80 meet, and seven-bit ones
// without their designations. A charset whose superset reads the input
// too is not scored, as the weighing asks only the superset's score, unless
// it is `declared`.
std::vector<CandidateReading> ReadCandidates(const InputScan& scan, const std::string& sample, bool cut,
                                             const CharsetRow* declared);

// Unicode without a mark read as every other reading is: its text scored in
// every language's model, its language the likeliest. `unknownUnscored`:
// characters that no model holds say nothing, as ASCII says nothing, for
// where no other charset reads the bytes as text (zero bytes in bulk).
CandidateReading ReadUnicode(const std::string& charset, const std::string& bytes, bool unknownUnscored);

// Whether `head` may be UTF-16 of CJK text, which holds no zero byte: a
// quarter of its bytes or more are not printable ASCII.
bool MayBeUtf16WithoutZeroBytes(const std::string& head);

// Whether a reading is of Unicode without a mark, whose row is no
// registry's.
bool IsUnmarkedUnicode(const CharsetRow& row);

// Whether two readings give the same text of the input.
bool SameText(const CandidateReading& a, const CandidateReading& b, const InputScan& scan);

} // namespace Tarsel::Core::decision
