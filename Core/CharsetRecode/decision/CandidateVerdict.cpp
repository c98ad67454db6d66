// The candidates weighed: the floor, the margin, and what lost.

#include "CandidateVerdict.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "DecisionWeights.h"
#include "RequiredMargin.h"
#include "TextFolding.h"

namespace Tarsel::Core::decision {

namespace {

// As printf's "%.1f" writes it, without its locale and parsing of the
// format: every decision writes a figure for each reading it weighed.
std::string Bits(double bits) {
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, bits, std::chars_format::fixed, 1);
  return std::string(text, written.ptr);
}

// Names a reading for a reason text. It follows `language` without a check, so it is only for
// readings that have been scored in some language.
std::string Described(const CandidateReading& reading) {
  return std::string(reading.row->name) + " (" + reading.language->name + ", " + Bits(BitsPerCharacter(reading)) +
         " bits a character)";
}

// Comparing pointers is enough, as every row lives once in the registry's vector. Null when the
// candidates hold no reading in that charset.
const CandidateReading* Find(const std::vector<CandidateReading>& candidates, const char* name) {
  const CharsetRow* row = FindCharset(name);
  for (const CandidateReading& candidate : candidates)
    if (candidate.row == row)
      return &candidate;
  return nullptr;
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += char(c);
  } else if (c < 0x800) {
    text += char(0xC0 | c >> 6);
    text += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += char(0xE0 | c >> 12);
    text += char(0x80 | (c >> 6 & 0x3F));
    text += char(0x80 | (c & 0x3F));
  } else {
    text += char(0xF0 | c >> 18);
    text += char(0x80 | (c >> 12 & 0x3F));
    text += char(0x80 | (c >> 6 & 0x3F));
    text += char(0x80 | (c & 0x3F));
  }
}

// Where the readings could not be told apart by their words: the letters
// that differ, as the first reading has them and as the second does
// ("ş, ţ in ISO-8859-2 are ș, ț in ISO-8859-16").
std::string LettersThatDiffer(const CandidateReading& a, const CandidateReading& b, const InputScan& scan) {
  std::u32string ours, theirs;
  const auto differ = [&](char32_t x, char32_t y) {
    if (x != y && ours.find(x) == std::u32string::npos) {
      ours.push_back(x);
      theirs.push_back(y);
    }
  };
  const bool aTable = a.row->kind == CharsetKind::SingleByte && !a.composes;
  const bool bTable = b.row->kind == CharsetKind::SingleByte && !b.composes;
  if (aTable && bTable) {
    for (unsigned byte = 0x80; byte < 256; ++byte)
      if (scan.present[byte])
        differ(a.row->table[byte], b.row->table[byte]);
  } else if (!aTable && !bTable && a.text.size() == b.text.size()) {
    for (std::size_t i = 0; i < a.text.size() && i < b.text.size(); ++i)
      differ(a.text[i], b.text[i]);
  }
  if (ours.empty())
    return {};
  const auto listed = [](const std::u32string& letters) {
    std::string text;
    for (std::size_t i = 0; i < letters.size() && i < 6; ++i) {
      text += i == 0 ? "" : ", ";
      AppendUtf8(text, letters[i]);
    }
    return text;
  };
  return listed(ours) + " in " + a.row->name + (ours.size() == 1 ? " is " : " are ") + listed(theirs) + " in " +
         b.row->name;
}

// Whether two readings give the same text as the models count it, letter
// for letter: they differ only in letters that are one to a reader.
bool SameWordsToTheModels(const CandidateReading& a, const CandidateReading& b, const InputScan& scan) {
  const bool aTable = a.row->kind == CharsetKind::SingleByte && !a.composes;
  const bool bTable = b.row->kind == CharsetKind::SingleByte && !b.composes;
  if (aTable && bTable) {
    for (unsigned byte = 0x80; byte < 256; ++byte)
      if (scan.present[byte] && Fold(a.row->table[byte]) != Fold(b.row->table[byte]))
        return false;
    return true;
  }
  if (aTable || bTable || a.text.size() != b.text.size())
    return false;
  for (std::size_t i = 0; i < a.text.size(); ++i)
    if (Fold(a.text[i]) != Fold(b.text[i]))
      return false;
  return true;
}

// Whether two single-byte readings read the input's shared punctuation
// alike: the same bytes, as the same characters.
bool PunctuationReadAlike(const CandidateReading& a, const CandidateReading& b, const InputScan& scan) {
  for (unsigned byte = 0x80; byte < 256; ++byte)
    if (scan.present[byte] && (IsSharedPunctuation(a.row->table[byte]) || IsSharedPunctuation(b.row->table[byte])) &&
        a.row->table[byte] != b.row->table[byte])
      return false;
  return true;
}

bool ReadThroughTable(const CandidateReading& reading) {
  return reading.row->kind == CharsetKind::SingleByte && !reading.composes && reading.language != nullptr;
}

// How far `reading` is behind `best`, in cost units, priors included, told
// where the two readings differ: for two single-byte readings in different
// languages that read the input's shared punctuation alike, its pairs count
// for neither (English whose only bytes from 0x80 are the quotes that every
// Windows page shares was read as Thai, whose model prices them and the
// Latin letters beside them cheaper than English's does). Letters read
// alike still count: they are where a language is known.
std::int64_t Behind(const CandidateReading& reading, const CandidateReading& best, const InputScan& scan) {
  // A reading that no language scored is behind every one that was.
  if (reading.Total() == UINT64_MAX || best.Total() == UINT64_MAX)
    return reading.Total() == best.Total() ? 0 : reading.Total() == UINT64_MAX ? INT64_MAX : INT64_MIN;
  const std::int64_t behind = std::int64_t(reading.Total()) - std::int64_t(best.Total());
  if ((reading.sharedPunctuationCost == 0 && best.sharedPunctuationCost == 0) || &reading == &best ||
      !ReadThroughTable(reading) || !ReadThroughTable(best) ||
      reading.language == best.language || !PunctuationReadAlike(reading, best, scan))
    return behind;
  return behind - std::int64_t(reading.sharedPunctuationCost) + std::int64_t(best.sharedPunctuationCost);
}

} // namespace

double RequiredMarginBits(const CandidateReading& best) { return RequiredMarginBits(best.units, *best.row); }

bool Plausible(const CandidateReading& reading) {
  // No reading is taken at no bits at all: it said nothing of its language.
  if (reading.units == 0 || reading.language == nullptr)
    return false;
  // Unmarked Unicode is of whatever script its language is.
  const Script script = IsUnmarkedUnicode(*reading.row) ? reading.language->script : reading.row->script;
  return BitsPerCharacter(reading) <= FloorBitsPerCharacter(script, reading.units, reading.language->tag);
}

// Leaves out the prior and the context cost, which Total() adds. With 8 cost units to a bit, the
// scale Total() uses for priors, a cost of 2400 over 100 characters is 3 bits each. No scored
// characters gives 0 rather than a division by zero.
double BitsPerCharacter(const CandidateReading& reading) {
  return reading.units == 0 ? 0.0 : double(reading.cost) / double(reading.units) / weights::kCostUnitsPerBit;
}

CandidateVerdict Weigh(const std::vector<CandidateReading>& candidates, const InputScan& scan,
                       const CharsetRow* declared) {
  CandidateVerdict verdict;
  // Of a charset and its superset that both read the input, the superset
  // is what such files were written with.
  std::vector<const CandidateReading*> viable;
  std::vector<WeighedCandidate> lostAtOnce;
  for (const CandidateReading& candidate : candidates) {
    if (!candidate.Viable()) {
      lostAtOnce.push_back({candidate.row->name, candidate.lostBecause});
      continue;
    }
    if (candidate.row->superset != nullptr) {
      const CandidateReading* superset = Find(candidates, candidate.row->superset);
      if (superset != nullptr && superset->Viable()) {
        lostAtOnce.push_back({candidate.row->name, std::string(candidate.row->superset) + " reads all it reads"});
        continue;
      }
    }
    viable.push_back(&candidate);
  }
  if (viable.empty()) {
    verdict.reason = "no charset reads it as text";
    verdict.candidates = std::move(lostAtOnce);
    return verdict;
  }
  std::stable_sort(viable.begin(), viable.end(),
                   [](const CandidateReading* a, const CandidateReading* b) { return a->Total() < b->Total(); });
  // The likeliest is the reading that no other leads where the two
  // differ; the others are ranked by how far behind it they are so.
  const bool punctuationPriced = std::any_of(viable.begin(), viable.end(), [](const CandidateReading* reading) {
    return reading->sharedPunctuationCost != 0;
  });
  for (int round = 0; punctuationPriced && round < 4; ++round) {
    const CandidateReading* leader = viable.front();
    std::vector<std::pair<std::int64_t, const CandidateReading*>> ranked;
    ranked.reserve(viable.size());
    for (const CandidateReading* reading : viable)
      ranked.emplace_back(Behind(*reading, *leader, scan), reading);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ranked.size(); ++i)
      viable[i] = ranked[i].second;
    if (viable.front() == leader)
      break;
  }
  const CandidateReading* best = viable.front();
  verdict.best = best;
  // Which readings give the best one's text, asked once each.
  std::vector<bool> sameAsBest(viable.size());
  for (std::size_t i = 0; i < viable.size(); ++i) {
    sameAsBest[i] = i == 0 || SameText(*viable[i], *best, scan);
    if (!sameAsBest[i] && verdict.runnerUp == nullptr)
      verdict.runnerUp = viable[i];
  }
  if (verdict.runnerUp != nullptr)
    verdict.marginBits = double(Behind(*verdict.runnerUp, *best, scan)) / weights::kCostUnitsPerBit;

  // A declaration breaks ties: it is taken when it reads the input
  // plausibly and no reading leads it by the margin. Far behind another
  // reading, or no text at all, it is set aside.
  const CandidateReading* declaredReading = nullptr;
  for (const CandidateReading& candidate : candidates)
    if (declared != nullptr && candidate.row == declared && candidate.Viable() && candidate.language != nullptr)
      declaredReading = &candidate;
  if (declaredReading != nullptr) {
    // A subset that its superset's reading left out may lead it.
    const double behind =
        (double(declaredReading->Total()) - double(best->Total())) / weights::kCostUnitsPerBit;
    if (Plausible(*declaredReading) && behind < RequiredMarginBits(*best)) {
      verdict.chosen = declaredReading;
    } else {
      verdict.declarationSetAside = declaredReading;
      verdict.declaredReads = Plausible(*declaredReading)
                                  ? "reads it as " + std::string(declaredReading->language->name) + ", " +
                                        Bits(behind) + " bits less likely"
                                  : "reads it as no language";
    }
  }
  const auto cannotTell = [&](const std::string& why) {
    verdict.reason = "cannot tell " + Described(*best) + " from " + Described(*verdict.runnerUp) + ": " + why;
    verdict.unseparated = {best, verdict.runnerUp};
  };
  if (verdict.chosen != nullptr) {
    // The declaration broke a tie, or there was none.
  } else if (!Plausible(*best)) {
    verdict.reason = "no charset reads it as plausible text: the likeliest is " + Described(*best);
  } else if (verdict.runnerUp != nullptr && verdict.runnerUp->cost == best->cost) {
    // The same words to the models, in letters that are one to a reader
    // (Romanian's cedilla and comma below), or in characters that the
    // language never writes in either reading: priors alone cannot tell.
    // (Parting such readings by their priors answered the rarer page's text
    // with the commoner page on the held-out set.)
    const std::string letters = LettersThatDiffer(*best, *verdict.runnerUp, scan);
    cannotTell((SameWordsToTheModels(*best, *verdict.runnerUp, scan) ? "they read it as the same words"
                                                                      : "they read it as equally likely text") +
               (letters.empty() ? "" : ", but " + letters));
  } else if (verdict.runnerUp != nullptr && verdict.marginBits < RequiredMarginBits(*best)) {
    cannotTell(Bits(verdict.marginBits) + " bits apart");
  } else {
    // Of the readings of the same text, the registry's first.
    verdict.chosen = best;
    for (std::size_t i = 0; i < viable.size(); ++i)
      if (sameAsBest[i] && std::less<const CharsetRow*>()(viable[i]->row, verdict.chosen->row))
        verdict.chosen = viable[i];
  }

  const bool chosenReadsAsBest =
      verdict.chosen != nullptr && (verdict.chosen == best || SameText(*verdict.chosen, *best, scan));
  for (std::size_t i = 0; i < viable.size(); ++i) {
    const CandidateReading* reading = viable[i];
    if (reading == verdict.chosen)
      continue;
    const bool sameAsChosen = verdict.chosen != nullptr &&
                              (chosenReadsAsBest ? bool(sameAsBest[i]) : SameText(*reading, *verdict.chosen, scan));
    if (sameAsChosen) {
      verdict.candidates.push_back({reading->row->name, ""});
      continue;
    }
    const double behind = double(Behind(*reading, *best, scan)) / weights::kCostUnitsPerBit;
    verdict.candidates.push_back(
        {reading->row->name, reading == best ? "reads it as " + std::string(reading->language->name) + ", " +
                                                   Bits(BitsPerCharacter(*reading)) + " bits a character"
                                             : "reads it as " + std::string(reading->language->name) + ", " +
                                                   Bits(behind) + " bits less likely"});
  }
  // The answer first, then the readings of the same text, the others by
  // likelihood, and last what lost at once.
  std::stable_partition(verdict.candidates.begin(), verdict.candidates.end(),
                        [](const WeighedCandidate& candidate) { return candidate.lostBecause.empty(); });
  for (const WeighedCandidate& lost : lostAtOnce)
    if (verdict.chosen == nullptr || lost.charset != verdict.chosen->row->name)
      verdict.candidates.push_back(lost);
  if (verdict.chosen != nullptr)
    verdict.candidates.insert(verdict.candidates.begin(), WeighedCandidate{verdict.chosen->row->name, ""});
  return verdict;
}

} // namespace Tarsel::Core::decision
