#pragma once

#include <cstddef>
#include <vector>

#include "VectorUnit.h"

namespace Tarsel::Core::detail {

// Whether `size` bytes are well-formed UTF-8 as Unicode defines it:
// shortest forms only, no surrogates, nothing above U+10FFFF, every
// sequence whole. glibc's iconv takes all of it unchanged, and a little
// more (forms up to 0x7FFFFFFF), which the conversion leaves to iconv. A
// vector path finds the same as the scalar one.
using Utf8Check = bool (*)(const unsigned char* bytes, std::size_t size);

// The units this build has a UTF-8 check for and this processor can run,
// VectorUnit::None (the scalar check) first.
std::vector<VectorUnit> RunnableUtf8Checks();

// The check for a unit of RunnableUtf8Checks.
Utf8Check Utf8CheckFor(VectorUnit unit);

// The check CHARSETRECODE_PATH forces, else the fastest as measured here,
// chosen once.
Utf8Check BestUtf8Check();

// How many of `size` bytes come before a sequence that the end of the
// buffer may have cut: its lead and the continuation bytes after it, at
// most three bytes in all. Bytes that can be no such sequence stay in.
std::size_t WholeSequencesPrefix(const unsigned char* bytes, std::size_t size);

} // namespace Tarsel::Core::detail
