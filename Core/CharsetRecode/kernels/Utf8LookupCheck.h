#pragma once

// The vector UTF-8 check, written once for every vector unit: each pair of
// adjacent bytes is classified by three 16-entry table lookups (the first
// byte's high and low nibble, the second's high nibble) whose AND is
// non-zero exactly where the pair is an error: a continuation byte too
// many or too few, an overlong form, a surrogate, a code point past
// U+10FFFF. The third and fourth bytes of longer sequences are checked by
// what stands two and three bytes before them. Pure ASCII blocks only
// check that nothing was left unfinished before them. The error is looked
// at once a stretch of blocks; in the stretch that has one, the scalar
// check finds where, from the start of the sequence the stretch begins in.
//
// Included by one source per vector unit, which defines
// CHARSETRECODE_UTF8_TARGET (the function attribute of its unit, or
// nothing) and a traits class V with `Vector`, `kSize`, `Load`, `Splat`,
// `And`, `Or`, `Xor`, `High4`, `Low4`, `Lookup`, `Previous<N>`,
// `SubSaturated`, `IsAscii` and `IsZero`.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Utf8CheckPaths.h"

namespace Tarsel::Core::kernels::utf8_lookup {

// What a pair of bytes can be wrong by, one bit each.
inline constexpr std::uint8_t kTooShort = 1 << 0;     // a lead, then no continuation
inline constexpr std::uint8_t kTooLong = 1 << 1;      // ASCII, then a continuation
inline constexpr std::uint8_t kOverlong3 = 1 << 2;    // E0 80..9F
inline constexpr std::uint8_t kTooLarge = 1 << 3;     // F4 90..BF, or F5 and up
inline constexpr std::uint8_t kSurrogate = 1 << 4;    // ED A0..BF
inline constexpr std::uint8_t kOverlong2 = 1 << 5;    // C0 or C1, then anything
inline constexpr std::uint8_t kTooLarge1000 = 1 << 6; // F5 and up, then 80..8F
inline constexpr std::uint8_t kOverlong4 = 1 << 6;    // F0 80..8F
inline constexpr std::uint8_t kTwoContinuations = 1 << 7;
inline constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

inline constexpr std::uint8_t kFirstHigh[16] = {
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};

inline constexpr std::uint8_t kFirstLow[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000};

inline constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort, kTooShort, kTooShort, kTooShort};

// Set by Check, in code built for the unit.
template <class V>
struct State {
  typename V::Vector previous;
  typename V::Vector unfinished; // a sequence the last block cut
  typename V::Vector error;
};

// Non-zero in the last three bytes where a sequence begins that needs more
// bytes than the block has left.
template <class V>
CHARSETRECODE_UTF8_TARGET inline typename V::Vector Unfinished(typename V::Vector input) {
  alignas(64) std::uint8_t limits[V::kSize];
  std::memset(limits, 0xFF, sizeof limits);
  limits[V::kSize - 3] = 0xF0 - 1;
  limits[V::kSize - 2] = 0xE0 - 1;
  limits[V::kSize - 1] = 0xC0 - 1;
  return V::SubSaturated(input, V::Load(limits));
}

template <class V>
CHARSETRECODE_UTF8_TARGET inline void CheckBlock(State<V>& state, typename V::Vector input) {
  using Vector = typename V::Vector;
  if (V::IsAscii(input)) {
    state.error = V::Or(state.error, state.unfinished);
    state.unfinished = V::Splat(0);
    state.previous = input;
    return;
  }
  const Vector previous1 = V::template Previous<1>(input, state.previous);
  const Vector special = V::And(V::And(V::Lookup(kFirstHigh, V::High4(previous1)), V::Lookup(kFirstLow, V::Low4(previous1))),
                                V::Lookup(kSecondHigh, V::High4(input)));
  const Vector previous2 = V::template Previous<2>(input, state.previous);
  const Vector previous3 = V::template Previous<3>(input, state.previous);
  // 0x80 where the byte must be the third or fourth of a sequence.
  const Vector must23 = V::Or(V::SubSaturated(previous2, V::Splat(0xE0 - 0x80)),
                              V::SubSaturated(previous3, V::Splat(0xF0 - 0x80)));
  state.error = V::Or(state.error, V::Xor(V::And(must23, V::Splat(0x80)), special));
  state.unfinished = Unfinished<V>(input);
  state.previous = input;
}

// Where the text that the vector check found wrong from `stretch` on, all
// before it being right, stops being UTF-8.
inline Utf8CheckResult Locate(const unsigned char* bytes, std::size_t size, std::size_t stretch) {
  const std::size_t from = WholeSequencesPrefix(bytes, stretch);
  const Utf8CheckResult rest = CheckUtf8Scalar(bytes + from, size - from);
  return {rest.status, from + rest.valid, rest.byte};
}

// Bytes between two looks at the error: a multiple of every unit's block.
inline constexpr std::size_t kStretch = 256;

template <class V>
CHARSETRECODE_UTF8_TARGET Utf8CheckResult Check(const unsigned char* bytes, std::size_t size) {
  static_assert(kStretch % V::kSize == 0);
  State<V> state;
  state.previous = state.unfinished = state.error = V::Splat(0);
  std::size_t stretch = 0;
  std::size_t at = 0;
  for (; at + V::kSize <= size; at += V::kSize) {
    CheckBlock(state, V::Load(bytes + at));
    if ((at + V::kSize) % kStretch == 0) {
      if (!V::IsZero(state.error))
        return Locate(bytes, size, stretch);
      stretch = at + V::kSize;
    }
  }
  if (at < size) {
    // The rest, padded with ASCII: a sequence it cuts is too short.
    alignas(64) unsigned char last[V::kSize] = {};
    std::memcpy(last, bytes + at, size - at);
    CheckBlock(state, V::Load(last));
  }
  if (!V::IsZero(V::Or(state.error, state.unfinished)))
    return Locate(bytes, size, stretch);
  return {KernelStatus::Ok, size, 0};
}

} // namespace Tarsel::Core::kernels::utf8_lookup
