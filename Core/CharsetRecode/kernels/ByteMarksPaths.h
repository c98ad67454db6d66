#pragma once

// The byte marker's paths, one source each, all of the shape ByteMarker.

#include "ByteMarks.h"
#include "Utf16DecodePaths.h"

namespace Tarsel::Core::kernels {

std::size_t MarkBytesScalar(const unsigned char* bytes, std::size_t words, const ByteSet& known, std::uint64_t* high,
                            std::uint64_t* feeds);

#if defined(CHARSETRECODE_X86_KERNELS)
std::size_t MarkBytesAvx2(const unsigned char* bytes, std::size_t words, const ByteSet& known, std::uint64_t* high,
                          std::uint64_t* feeds);
std::size_t MarkBytesAvx512(const unsigned char* bytes, std::size_t words, const ByteSet& known, std::uint64_t* high,
                            std::uint64_t* feeds);
#endif

} // namespace Tarsel::Core::kernels
