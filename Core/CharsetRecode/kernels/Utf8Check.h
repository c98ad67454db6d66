#pragma once

#include <cstddef>
#include <vector>

#include "KernelStatus.h"
#include "VectorUnit.h"

namespace Tarsel::Core::kernels {

// How much of `size` bytes is well-formed UTF-8 as Unicode defines it:
// shortest forms only, no surrogates, nothing above U+10FFFF, every
// sequence whole (CutAtEnd for one that the end cuts). glibc's iconv takes
// all of it unchanged, and a little more (forms up to 0x7FFFFFFF), which the
// conversion leaves to iconv. A vector path finds the same as the scalar
// one, to the byte.
using Utf8Check = Utf8CheckResult (*)(const unsigned char* bytes, std::size_t size);

// The check's paths this processor runs, the scalar one first.
std::vector<VectorUnit> Utf8CheckPaths();

// The check of a path of Utf8CheckPaths; VectorUnit::None is the scalar
// reference.
Utf8Check Utf8CheckFor(VectorUnit unit);

// The check of the path this process takes (KernelDispatch).
Utf8Check ChosenUtf8Check();

// How many of `size` bytes come before a sequence that the end of the
// buffer may have cut: its lead and the continuation bytes after it, at
// most three bytes in all. Bytes that can be no such sequence stay in.
std::size_t WholeSequencesPrefix(const unsigned char* bytes, std::size_t size);

} // namespace Tarsel::Core::kernels
