#pragma once

// What the x86 encoder paths share: the UTF-16 of well-formed UTF-8 a
// block at a time. Where a character ends in the next twelve bytes picks,
// from a table made once, the byte shuffle that puts each character's bytes
// in a lane of its own: six characters of one or two bytes in 16-bit lanes,
// or four of up to three bytes in 32-bit lanes, whose bits are then moved
// into place for all lanes at once. A character of four bytes is encoded
// alone.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Utf16EncodeUnits.h"

namespace Tarsel::Core::kernels::x86_encode {

// The shape of a step: how many characters, in 16-bit lanes or, when
// `wide`, in 32-bit lanes, and the shuffle that puts them there.
struct Shape {
  alignas(16) std::uint8_t shuffle[16];
  std::uint8_t characters;
  bool wide;
};

// Each step's bytes taken and shape by the twelve bits that say which
// bytes end a character; the bytes in an array of their own, small enough
// to stay in the first-level cache, as the next step waits for them. A
// step of no characters begins with one of four bytes, encoded alone.
struct Steps {
  std::uint8_t consumed[4096];
  std::uint16_t shape[4096];
  std::vector<Shape> shapes;
};

inline const Steps& StepsByEnds() {
  static const Steps steps = [] {
    Steps made{};
    std::map<std::vector<std::uint8_t>, std::uint16_t> known;
    for (unsigned ends = 0; ends < 4096; ++ends) {
      unsigned starts[12];
      unsigned lengths[12];
      unsigned count = 0;
      unsigned start = 0;
      for (unsigned i = 0; i < 12; ++i)
        if (ends >> i & 1) {
          starts[count] = start;
          lengths[count] = i - start + 1;
          ++count;
          start = i + 1;
        }
      unsigned narrow = 0;
      while (narrow < count && narrow < 6 && lengths[narrow] <= 2)
        ++narrow;
      unsigned wide = 0;
      while (wide < count && wide < 4 && lengths[wide] <= 3)
        ++wide;
      Shape shape{};
      for (auto& index : shape.shuffle)
        index = 0x80;
      if (narrow != 0 || wide != 0) {
        shape.wide = wide > narrow;
        shape.characters = static_cast<std::uint8_t>(shape.wide ? wide : narrow);
        for (unsigned c = 0; c < shape.characters; ++c) {
          const unsigned last = starts[c] + lengths[c] - 1;
          if (!shape.wide) {
            shape.shuffle[2 * c] = static_cast<std::uint8_t>(last);
            if (lengths[c] == 2)
              shape.shuffle[2 * c + 1] = static_cast<std::uint8_t>(starts[c]);
          } else {
            shape.shuffle[4 * c] = static_cast<std::uint8_t>(last);
            if (lengths[c] >= 2)
              shape.shuffle[4 * c + 1] = static_cast<std::uint8_t>(last - 1);
            if (lengths[c] == 3)
              shape.shuffle[4 * c + 2] = static_cast<std::uint8_t>(starts[c]);
          }
        }
        made.consumed[ends] =
            static_cast<std::uint8_t>(starts[shape.characters - 1] + lengths[shape.characters - 1]);
      }
      std::vector<std::uint8_t> key(shape.shuffle, shape.shuffle + 16);
      key.push_back(shape.characters);
      key.push_back(shape.wide);
      const auto found = known.emplace(key, static_cast<std::uint16_t>(made.shapes.size()));
      if (found.second)
        made.shapes.push_back(shape);
      made.shape[ends] = found.first->second;
    }
    return made;
  }();
  return steps;
}

// One step at `text`, a character's first byte, by the twelve bits of
// `ends`: its UTF-16 stored, the bytes it took returned.
template <ByteOrder Order>
__attribute__((target("ssse3"))) inline std::size_t EncodeStep(const Steps& steps, const unsigned char* text,
                                                              unsigned ends, unsigned char*& out) {
  const std::size_t consumed = steps.consumed[ends];
  if (consumed == 0) {
    std::size_t at = 0;
    out = utf16_encode::EncodeWellFormed<Order>(text, at, out);
    return at;
  }
  const __m128i toOrder = Order == ByteOrder::LittleEndian
                              ? _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
                              : _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m128i packWide = Order == ByteOrder::LittleEndian
                               ? _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1)
                               : _mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1, -1, -1, -1, -1);
  const Shape& shape = steps.shapes[steps.shape[ends]];
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i lanes = _mm_shuffle_epi8(block, _mm_load_si128(reinterpret_cast<const __m128i*>(shape.shuffle)));
  // Both readings of the lanes, and the shape's kept: in text that mixes
  // scripts, which it is would be mispredicted.
  const __m128i narrow = _mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi16(0x7F)),
                                      _mm_and_si128(_mm_srli_epi16(lanes, 2), _mm_set1_epi16(0x7C0)));
  const __m128i wide = _mm_or_si128(_mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi32(0x7F)),
                                                 _mm_and_si128(_mm_srli_epi32(lanes, 2), _mm_set1_epi32(0xFC0))),
                                    _mm_and_si128(_mm_srli_epi32(lanes, 4), _mm_set1_epi32(0xF000)));
  const __m128i pick = _mm_set1_epi8(static_cast<char>(-static_cast<int>(shape.wide)));
  const __m128i units = _mm_or_si128(_mm_andnot_si128(pick, _mm_shuffle_epi8(narrow, toOrder)),
                                     _mm_and_si128(pick, _mm_shuffle_epi8(wide, packWide)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
  out += 2 * shape.characters;
  return consumed;
}

// Sixteen ASCII bytes widened to units.
template <ByteOrder Order>
__attribute__((target("ssse3"))) inline void WidenSixteen(__m128i block, unsigned char* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = Order == ByteOrder::LittleEndian ? _mm_unpacklo_epi8(block, zero) : _mm_unpacklo_epi8(zero, block);
  const __m128i high = Order == ByteOrder::LittleEndian ? _mm_unpackhi_epi8(block, zero) : _mm_unpackhi_epi8(zero, block);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
}

// Encodes well-formed UTF-8 from `at`, a character's first byte, while
// sixteen bytes remain before `end`; `out` has room for sixteen bytes past
// what it writes. Where characters end, and which bytes are ASCII, is
// found for 64 bytes at once, so that each step waits only for the bytes
// the one before took.
template <ByteOrder Order>
__attribute__((target("ssse3"))) inline unsigned char* EncodeBlocks(const unsigned char* utf8, std::size_t& at,
                                                                   std::size_t end, unsigned char* out) {
  const Steps& steps = StepsByEnds();
  // Continuation bytes are those below 0xC0 as signed bytes: -128 to -65.
  const __m128i belowLead = _mm_set1_epi8(static_cast<char>(0xC0));
  while (at + 64 + 16 <= end) {
    const unsigned char* const window = utf8 + at;
    std::uint64_t continuations = 0;
    std::uint64_t nonAscii = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * i));
      continuations |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, belowLead)))) << (16 * i);
      nonAscii |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(block))) << (16 * i);
    }
    // Bit i: byte i ends a character (known up to byte 62).
    const std::uint64_t ends = ~(continuations >> 1);
    std::size_t position = 0;
    while (position <= 48) {
      // Sixteen ASCII bytes widened at once; text that has fewer in a
      // row takes them in its steps, with no branch that guesses wrong.
      if ((nonAscii >> position & 0xFFFF) == 0) {
        WidenSixteen<Order>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + position)), out);
        out += 32;
        position += 16;
        continue;
      }
      position += EncodeStep<Order>(steps, window + position, static_cast<unsigned>(ends >> position) & 0xFFF, out);
    }
    at += position;
  }
  while (at + 16 <= end) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8 + at));
    const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(block));
    if ((nonAscii & 0xFF) == 0) {
      const unsigned ascii = nonAscii == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(nonAscii));
      WidenSixteen<Order>(block, out);
      at += ascii;
      out += 2 * ascii;
      continue;
    }
    const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(block, belowLead)));
    at += EncodeStep<Order>(steps, utf8 + at, ~(continuations >> 1) & 0xFFF, out);
  }
  return out;
}

} // namespace Tarsel::Core::kernels::x86_encode
