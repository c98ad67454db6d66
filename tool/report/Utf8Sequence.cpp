/*
 * Adapts the kernel's UTF-8 reader to a std::string, folding its status into the returned length.
 */
#include "report/Utf8Sequence.h"

#include "kernels/Utf8Sequence.h"

namespace charset_recode {

std::size_t SequenceAt(const std::string& text, std::size_t at, char32_t& character) {
  using Tarsel::Core::kernels::KernelStatus;
  // `at` must not exceed the size, or the unsigned subtraction wraps.
  const auto sequence =
      Tarsel::Core::kernels::ReadUtf8Sequence(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
  // `character` is left unset here, so test the length first.
  if (sequence.status != KernelStatus::Ok)
    return 0;
  character = sequence.character;
  return sequence.length;
}

} // namespace charset_recode
