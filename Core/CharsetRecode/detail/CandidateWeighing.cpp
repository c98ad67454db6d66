// The detector's answer as one candidate among its near relatives.

#include "CandidateWeighing.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "CharsetReading.h"
#include "Plausibility.h"

namespace Tarsel::Core::detail {

namespace {

// Code pages whose readings of one another's text are both letters often
// enough to be mistaken, each group in the order of preference among pages
// that read a sample as the same text: a Windows page before the ISO page
// it extends, whose reading of 0x80-0x9F would be control characters.
const std::vector<std::vector<const char*>>& Groups() {
  static const std::vector<std::vector<const char*>> groups = {
      {"WINDOWS-1252", "ISO-8859-1", "ISO-8859-15", "WINDOWS-1250", "ISO-8859-2", "IBM852", "MAC-CENTRALEUROPE",
       "ISO-8859-16", "WINDOWS-1254", "ISO-8859-9", "ISO-8859-3", "WINDOWS-1257", "ISO-8859-13", "ISO-8859-4",
       "ISO-8859-10"},
      {"WINDOWS-1251", "KOI8-R", "KOI8-U", "ISO-8859-5", "IBM866", "IBM855", "MAC-CYRILLIC"},
      {"WINDOWS-1253", "ISO-8859-7"},
      {"WINDOWS-1255", "ISO-8859-8"},
      {"WINDOWS-1256", "ISO-8859-6"},
      {"CP874", "TIS-620", "ISO-8859-11"},
      {"WINDOWS-1258", "VISCII"},
  };
  return groups;
}

const std::vector<const char*>* GroupOf(const std::string& charset);

// Pages of one script and region whose readings the detector tells apart
// only by its language model: where they read the same bytes as other text
// just as plausibly, too little text is no answer.
const std::vector<std::vector<const char*>>& Families() {
  static const std::vector<std::vector<const char*>> families = {
      {"WINDOWS-1252", "ISO-8859-1", "ISO-8859-15", "WINDOWS-1254", "ISO-8859-9"},
      {"WINDOWS-1250", "ISO-8859-2", "IBM852", "MAC-CENTRALEUROPE", "ISO-8859-16"},
      {"WINDOWS-1254", "ISO-8859-9", "ISO-8859-3"},
      {"WINDOWS-1257", "ISO-8859-13", "ISO-8859-4", "ISO-8859-10"},
  };
  return families;
}

bool SameFamily(const std::string& a, const std::string& b) {
  const auto in = [](const std::vector<const char*>& family, const std::string& name) {
    return std::any_of(family.begin(), family.end(), [&](const char* member) { return ::strcasecmp(member, name.c_str()) == 0; });
  };
  for (const auto& family : Families())
    if (in(family, a) && in(family, b))
      return true;
  // The groups of other scripts are a family each.
  const auto* group = GroupOf(a);
  return group != nullptr && group == GroupOf(b) && group != &Groups().front();
}

// The Windows page that reads all an ISO page reads, and 0x80-0x9F as
// punctuation where the ISO page has control characters.
std::string WindowsSiblingOf(const std::string& charset) {
  static const struct {
    const char* iso;
    const char* windows;
  } siblings[] = {{"ISO-8859-1", "WINDOWS-1252"}, {"ISO-8859-9", "WINDOWS-1254"}, {"TIS-620", "CP874"},
                  {"ISO-8859-11", "CP874"}};
  for (const auto& entry : siblings)
    if (::strcasecmp(charset.c_str(), entry.iso) == 0)
      return entry.windows;
  return {};
}

// The vendor's extension of a multi-byte charset, which reads what its
// standard form refuses.
std::string SupersetOf(const std::string& charset) {
  static const struct {
    const char* named;
    const char* superset;
  } supersets[] = {{"SHIFT_JIS", "CP932"}, {"GB2312", "GB18030"}, {"EUC-CN", "GB18030"}, {"GBK", "GB18030"},
                   {"EUC-KR", "CP949"},    {"UHC", "CP949"},      {"BIG5", "CP950"},   {"TIS-620", "CP874"}};
  for (const auto& entry : supersets)
    if (::strcasecmp(charset.c_str(), entry.named) == 0)
      return entry.superset;
  return {};
}

const std::vector<const char*>* GroupOf(const std::string& charset) {
  for (const auto& group : Groups())
    for (const char* name : group)
      if (::strcasecmp(charset.c_str(), name) == 0)
        return &group;
  return nullptr;
}

struct Weighed {
  std::string charset;
  CharsetReading reading;
  Plausibility plausibility;
};

// A multi-byte charset, or any that no group holds: it reads the sample as
// text, or its superset does, or there is no answer.
Weighing WeighAlone(const std::string& detected, const std::string& sample, bool cut, std::uint64_t nonAscii) {
  Weighing weighing;
  std::vector<std::string> names{detected};
  if (const std::string superset = SupersetOf(detected); !superset.empty())
    names.push_back(superset);
  for (const std::string& name : names) {
    const CharsetReading reading = ReadAs(name, sample, cut);
    std::string lost;
    if (!reading.known)
      lost = "iconv has no converter for it";
    else if (!reading.valid)
      lost = "refuses the byte at " + std::to_string(reading.invalidAt);
    else if (const Plausibility judged = CheckPossible(reading.text); !judged.possible)
      lost = "reads " + judged.flaw;
    if (lost.empty() && weighing.charset.empty()) {
      weighing.charset = name;
      if (name != detected)
        weighing.reason = detected + " " + weighing.candidates.front().lostBecause + "; " + name + " reads it";
      weighing.candidates.push_back({name, ""});
      break;
    }
    weighing.candidates.push_back({name, lost});
  }
  if (weighing.charset.empty())
    weighing.reason = "the detector names " + detected + ", which " + weighing.candidates.front().lostBecause + " (" +
                      NonAsciiBytes(nonAscii) + ")";
  return weighing;
}

// Letters that are one letter to a reader and to the detector's language
// model, in two spellings: Romanian's s and t with a comma below or a
// cedilla.
bool AreVariants(char32_t a, char32_t b) {
  static const char32_t pairs[][2] = {{0x015F, 0x0219}, {0x015E, 0x0218}, {0x0163, 0x021B}, {0x0162, 0x021A}};
  for (const auto& pair : pairs)
    if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0]))
      return true;
  return false;
}

// How many positions of two readings differ, variants of one letter aside.
std::size_t Differences(const std::u32string& a, const std::u32string& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    count += a[i] != b[i] && !AreVariants(a[i], b[i]);
  return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Pages that the detector (uchardet 0.0.7) never names: when one of them
// reads the sample otherwise, the detector's answer was no choice between
// the two.
bool DetectorNames(const std::string& charset) {
  for (const char* name : {"WINDOWS-1254", "KOI8-U", "ISO-8859-8", "ISO-8859-11", "CP874"})
    if (::strcasecmp(charset.c_str(), name) == 0)
      return false;
  return true;
}

// Where near relatives read the sample as other text just as plausibly,
// the detector's language model decides only with this much to go on: this
// many bytes read otherwise, or this many non-ASCII bytes in all.
constexpr std::size_t kEnoughDifferences = 8;
constexpr std::uint64_t kEnoughNonAscii = 32;

} // namespace

std::string NonAsciiBytes(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " non-ASCII byte" : " non-ASCII bytes");
}

Weighing WeighCandidates(const std::string& detected, const std::string& sample, bool cut, std::uint64_t nonAscii,
                         const std::string& userCharset) {
  const std::vector<const char*>* group = GroupOf(detected);
  if (group == nullptr)
    return WeighAlone(detected, sample, cut, nonAscii);

  // The group's pages, and the main page of each other script, for the
  // detector may have taken one script for another.
  std::vector<const char*> names(group->begin(), group->end());
  for (const auto& other : Groups())
    if (&other != group)
      names.push_back(other.front());
  if (group != &Groups().front())
    names.push_back("WINDOWS-1250");

  Weighing weighing;
  std::vector<Weighed> possible;
  for (const char* name : names) {
    Weighed weighed{name, ReadAs(name, sample, cut), {}};
    if (!weighed.reading.known)
      continue; // a page this system's iconv lacks
    if (!weighed.reading.valid) {
      weighing.candidates.push_back({name, "has no character for the byte at " + std::to_string(weighed.reading.invalidAt)});
      continue;
    }
    weighed.plausibility = CheckPossible(weighed.reading.text);
    if (!weighed.plausibility.possible) {
      weighing.candidates.push_back({name, "reads " + weighed.plausibility.flaw});
      continue;
    }
    possible.push_back(std::move(weighed));
  }
  if (possible.empty()) {
    weighing.reason = "no code page near " + detected + " reads it as text (" + NonAsciiBytes(nonAscii) + ")";
    return weighing;
  }

  // Only where the readings differ do they tell the pages apart. A page that
  // composes (WINDOWS-1258) gives fewer characters than bytes: past the
  // shortest reading, every position counts.
  std::size_t longest = 0;
  for (const Weighed& weighed : possible)
    longest = std::max(longest, weighed.reading.text.size());
  std::vector<bool> differs(longest, false);
  const std::u32string& first = possible.front().reading.text;
  for (std::size_t i = 0; i < longest; ++i)
    for (const Weighed& other : possible)
      if (i >= other.reading.text.size() || i >= first.size() || other.reading.text[i] != first[i])
        differs[i] = true;
  for (Weighed& weighed : possible)
    weighed.plausibility = JudgeReading(weighed.reading.text, &differs);

  std::uint64_t best = UINT64_MAX;
  for (const Weighed& weighed : possible)
    best = std::min(best, weighed.plausibility.penalty);
  std::vector<const Weighed*> likeliest;
  for (const Weighed& weighed : possible) {
    if (weighed.plausibility.penalty <= best + 1)
      likeliest.push_back(&weighed);
    else
      weighing.candidates.push_back({weighed.charset, "reads it less plausibly (" +
                                                          std::to_string(weighed.plausibility.penalty) + " unlikely characters against " +
                                                          std::to_string(best) + ")"});
  }

  const auto sameText = [](const Weighed* a, const Weighed* b) { return a->reading.text == b->reading.text; };
  const auto detectedAmong = std::find_if(likeliest.begin(), likeliest.end(), [&](const Weighed* w) {
    return ::strcasecmp(w->charset.c_str(), detected.c_str()) == 0;
  });
  const Weighed* anchor = nullptr;
  if (detectedAmong != likeliest.end())
    anchor = *detectedAmong;
  else
    for (const Weighed* weighed : likeliest)
      if (anchor == nullptr && weighed->plausibility.penalty == best)
        anchor = weighed;
  // Rivals: the likeliest that read other text and either are the anchor's
  // near relatives or read it more plausibly than it; with little text, any
  // of them, for then the detector's word is little more than a guess.
  std::vector<const Weighed*> rivals;
  std::size_t fewest = SIZE_MAX; // bytes between the anchor and its nearest rival
  bool likelierRival = false;
  bool unnamedRival = false;
  for (const Weighed* weighed : likeliest)
    if (!sameText(weighed, anchor) &&
        (nonAscii < kEnoughNonAscii || SameFamily(weighed->charset, anchor->charset) ||
         weighed->plausibility.penalty < anchor->plausibility.penalty)) {
      rivals.push_back(weighed);
      likelierRival = likelierRival || weighed->plausibility.penalty < anchor->plausibility.penalty;
      unnamedRival = unnamedRival || !DetectorNames(weighed->charset);
      fewest = std::min(fewest, Differences(weighed->reading.text, anchor->reading.text));
    }

  const Weighed* chosen = nullptr;
  if (rivals.empty()) {
    chosen = anchor;
    // Of pages that read the sample alike, the one that reads the rest of
    // the input best: the Windows page, should 0x80-0x9F come later.
    const std::string sibling = WindowsSiblingOf(anchor->charset);
    for (const Weighed* weighed : likeliest)
      if (!sibling.empty() && ::strcasecmp(weighed->charset.c_str(), sibling.c_str()) == 0)
        chosen = weighed;
  } else if (detectedAmong != likeliest.end() && !likelierRival && !unnamedRival && fewest > 0 &&
             (fewest >= kEnoughDifferences || nonAscii >= kEnoughNonAscii)) {
    chosen = anchor;
    weighing.reason = "the detector's choice among readings as plausible, " + std::to_string(fewest) + " bytes apart";
  } else if (!userCharset.empty()) {
    const CharsetReading users = ReadAs(userCharset, sample, cut);
    for (const Weighed* weighed : likeliest)
      if (chosen == nullptr && users.valid && users.text == weighed->reading.text) {
        chosen = weighed;
        weighing.languageBrokeTie = true;
        weighing.reason = "the user's language reads it as " + userCharset + " does";
      }
  }
  if (chosen == nullptr) {
    weighing.reason = "cannot tell " + anchor->charset + " from " + rivals.front()->charset + " (" + NonAsciiBytes(nonAscii) + ")";
    weighing.candidates.push_back({anchor->charset, "reads it as other text than " + rivals.front()->charset + ", as plausibly"});
    for (const Weighed* rival : rivals)
      weighing.candidates.push_back({rival->charset, "reads it as other text than " + anchor->charset + ", as plausibly"});
    return weighing;
  }

  weighing.charset = chosen->charset;
  for (const Weighed* weighed : likeliest)
    if (weighed != chosen && !sameText(weighed, chosen) && std::find(rivals.begin(), rivals.end(), weighed) != rivals.end())
      weighing.candidates.push_back({weighed->charset, "reads it as other text; the detector's language model decides"});
  weighing.candidates.insert(weighing.candidates.begin(), WeighedCandidate{chosen->charset, ""});
  // The detector's near relatives first: they are the ones that matter.
  std::stable_partition(weighing.candidates.begin() + 1, weighing.candidates.end(),
                        [&](const WeighedCandidate& candidate) { return GroupOf(candidate.charset) == group; });
  return weighing;
}

} // namespace Tarsel::Core::detail
