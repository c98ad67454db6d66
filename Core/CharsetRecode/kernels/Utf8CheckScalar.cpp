// The scalar UTF-8 check: the reference for the vector ones, and what
// finds, for them, where the text stops being UTF-8.

#include "AsciiScan.h"
#include "Utf8CheckPaths.h"
#include "Utf8Sequence.h"

namespace Tarsel::Core::kernels {

Utf8CheckResult CheckUtf8Scalar(const unsigned char* bytes, std::size_t size) {
  std::size_t at = 0;
  for (;;) {
    at += AsciiPrefix(bytes + at, size - at);
    if (at == size)
      return {KernelStatus::Ok, size, 0};
    const Utf8Sequence sequence = ReadUtf8Sequence(bytes + at, size - at);
    if (sequence.status != KernelStatus::Ok)
      return {sequence.status, at, sequence.byte};
    at += sequence.length;
  }
}

} // namespace Tarsel::Core::kernels
