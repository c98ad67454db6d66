// UTF-16 and UTF-32 without a mark, told by how their units read, and UTF-8
// told by its sequences.

#include "UnmarkedUnicode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "../kernels/Utf8Check.h"
#include "../decision/TextCharacters.h"

namespace Tarsel::Core::detail {

namespace {

bool IsPrintableAscii(std::uint32_t byte) { return byte >= 0x20 && byte < 0x7F; }

// How one byte order reads the sample.
struct Reading {
  bool text = true;          // every unit a character of text
  std::size_t ascii = 0;     // characters below U+0080
  std::size_t characters = 0;
  std::size_t asciiPairs = 0; // characters from U+0100 whose two bytes are printable ASCII
  std::size_t pairs = 0;      // surrogate pairs
  std::size_t cjk = 0;        // ideographs, kana, Hangul, full-width forms
};

std::uint32_t Unit16(const unsigned char* p, bool little) {
  return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
}

std::uint32_t Unit32(const unsigned char* p, bool little) {
  return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24)
                : (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void Count(Reading& reading, std::uint32_t c) {
  ++reading.characters;
  if (c < 0x80)
    ++reading.ascii;
  else if (c >= 0x100 && c <= 0xFFFF && IsPrintableAscii(c >> 8) && IsPrintableAscii(c & 0xFF))
    ++reading.asciiPairs;
  if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000)
    ++reading.cjk;
  if (!decision::IsTextCharacter(c))
    reading.text = false;
}

// Without zero bytes only CJK text is UTF-16: nearly all of it ideographs,
// kana or Hangul, and fewer ASCII pairs than text in a single-byte charset
// read two bytes a unit gives.
bool ReadsAsCjk(const Reading& reading) {
  return reading.text && reading.characters >= 16 && reading.cjk * 10 >= reading.characters * 9 &&
         reading.asciiPairs * 2 <= reading.characters;
}

// Text of an alphabet has spaces, or other ASCII, between its words; text
// with none at all is CJK. Bytes that merely happen to be characters (ten
// random ones read as Latin, a combining mark, an ideograph and kana) are
// neither.
bool HasSpacesOrIsCjk(const Reading& reading) {
  return reading.ascii != 0 || reading.cjk * 10 >= reading.characters * 9;
}

Reading ReadUtf16(const unsigned char* bytes, std::size_t units, bool little, bool cut) {
  Reading reading;
  for (std::size_t i = 0; i < units && reading.text; ++i) {
    const std::uint32_t unit = Unit16(bytes + 2 * i, little);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == units) {
        reading.text = cut; // its trail unit lies beyond the sample
        break;
      }
      const std::uint32_t trail = Unit16(bytes + 2 * (i + 1), little);
      if (trail < 0xDC00 || trail > 0xDFFF) {
        reading.text = false;
        break;
      }
      Count(reading, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
      ++reading.pairs;
      ++i;
      continue;
    }
    Count(reading, unit);
  }
  return reading;
}

Reading ReadUtf32(const unsigned char* bytes, std::size_t units, bool little) {
  Reading reading;
  for (std::size_t i = 0; i < units && reading.text; ++i)
    Count(reading, Unit32(bytes + 4 * i, little));
  return reading;
}

// Text in a single-byte charset read two bytes a unit gives characters
// whose both bytes are printable ASCII; real UTF-16 text gives fewer, even
// kana, whose low bytes run past 0x7E.
bool LooksLikeSingleByteText(const Reading& reading) {
  const std::size_t wide = reading.characters - reading.ascii;
  return wide >= 2 && reading.asciiPairs * 4 >= wide * 3;
}

UnicodeVerdict Choose(Reading little, Reading big, const char* littleName, const char* bigName, const char* form,
                      bool zeroBytes) {
  if (!zeroBytes) {
    little.text = ReadsAsCjk(little);
    big.text = ReadsAsCjk(big);
  } else {
    little.text = little.text && HasSpacesOrIsCjk(little);
    big.text = big.text && HasSpacesOrIsCjk(big);
  }
  const bool littleReads = little.text && !LooksLikeSingleByteText(little);
  const bool bigReads = big.text && !LooksLikeSingleByteText(big);
  UnicodeVerdict verdict;
  if (!littleReads && !bigReads)
    return verdict;
  const auto evidence = [&](const Reading& reading) {
    std::string text = std::to_string(reading.characters) + " characters as " + form + ", " +
                       std::to_string(reading.ascii) + " of them ASCII";
    if (reading.pairs != 0)
      text += ", " + std::to_string(reading.pairs) + " surrogate pairs";
    return text;
  };
  // The wrong byte order turns ASCII into characters of other scripts.
  if (littleReads && (!bigReads || little.ascii > big.ascii)) {
    verdict.charset = littleName;
    verdict.reason = evidence(little);
  } else if (bigReads && (!littleReads || big.ascii > little.ascii)) {
    verdict.charset = bigName;
    verdict.reason = evidence(big);
  } else {
    verdict.ambiguous = true;
    verdict.reason = std::string("cannot tell ") + littleName + " from " + bigName + " (both read as text)";
  }
  return verdict;
}

} // namespace

UnicodeVerdict UnmarkedUnicode(const std::string& sample, bool cut, bool zeroBytes) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
  // Text holds no zero byte, and one stray zero byte does not make it
  // Unicode, however short: Unicode without two is CJK's to tell
  // (zeroBytes false).
  if (sample.size() < 4 || (zeroBytes && std::count(sample.begin(), sample.end(), '\0') < 2))
    return {};
  if (sample.size() % 4 == 0 || cut) {
    const UnicodeVerdict utf32 = Choose(ReadUtf32(bytes, sample.size() / 4, true),
                                        ReadUtf32(bytes, sample.size() / 4, false), "UTF-32LE", "UTF-32BE", "UTF-32",
                                        true);
    if (!utf32.charset.empty() || utf32.ambiguous)
      return utf32;
  }
  return Choose(ReadUtf16(bytes, sample.size() / 2, true, cut), ReadUtf16(bytes, sample.size() / 2, false, cut),
                "UTF-16LE", "UTF-16BE", "UTF-16", zeroBytes);
}

bool IsMultiByteUtf8(const std::string& sample, bool cut) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
  // A sequence that the end of a cut sample cuts is the rest of the file's
  // to bear out.
  const std::size_t whole = cut ? kernels::WholeSequencesPrefix(bytes, sample.size()) : sample.size();
  return std::any_of(bytes, bytes + whole, [](unsigned char byte) { return byte >= 0x80; }) &&
         kernels::ChosenUtf8Check()(bytes, whole).status == kernels::KernelStatus::Ok;
}

} // namespace Tarsel::Core::detail
