#pragma once

#include <cstdint>

#include <utf8/checked.h>

#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// Input that is not well-formed UTF-16. Still utfcpp's own exception, with
// its what() ("Invalid UTF-16") and the unit it names (utf16_word()), and
// also where in the file the invalid sequence begins, counted in bytes from
// the file's first byte, mark included: the lead surrogate of a lead
// followed by no trail unit, the trail surrogate of a lone trail.
class CHARSETRECODE_EXPORT InvalidUtf16Sequence : public utf8::invalid_utf16 {
public:
  InvalidUtf16Sequence(std::uint16_t unit, std::uint64_t byteOffset, std::uint64_t convertedBytes) noexcept
      : utf8::invalid_utf16(unit), byteOffset_(byteOffset), convertedBytes_(convertedBytes) {}
  ~InvalidUtf16Sequence() override;

  std::uint64_t byte_offset() const noexcept { return byteOffset_; }

  // How many bytes of the input, from its first, the output holds the text
  // of: the chunk in which the sequence stands was not written.
  std::uint64_t converted_bytes() const noexcept { return convertedBytes_; }

private:
  std::uint64_t byteOffset_;
  std::uint64_t convertedBytes_;
};

} // namespace Tarsel::Core
