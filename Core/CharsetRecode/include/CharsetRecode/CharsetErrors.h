#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// A charset that glibc's iconv cannot convert from: a name it does not know,
// or one it has no converter for.
class CHARSETRECODE_EXPORT UnsupportedCharset : public std::invalid_argument {
public:
  explicit UnsupportedCharset(const std::string& charset);
  ~UnsupportedCharset() override;

  const std::string& charset() const noexcept { return charset_; }

private:
  std::string charset_;
};

// Input that is not text in the charset it was converted from: an invalid
// sequence, or an incomplete one at the end of the input.
class CHARSETRECODE_EXPORT InvalidCharsetInput : public std::runtime_error {
public:
  InvalidCharsetInput(const std::string& charset, std::uint64_t byteOffset, bool incomplete);
  ~InvalidCharsetInput() override;

  const std::string& charset() const noexcept { return charset_; }
  // Where the sequence begins, in bytes from where the conversion began to
  // read (the file's first byte, for a file).
  std::uint64_t byte_offset() const noexcept { return byteOffset_; }
  // The input ends inside the sequence.
  bool incomplete() const noexcept { return incomplete_; }

private:
  std::string charset_;
  std::uint64_t byteOffset_;
  bool incomplete_;
};

// A stream whose text, past an ASCII beginning, reads as no one charset:
// the conversion by a decision stops there, having written the ASCII.
class CHARSETRECODE_EXPORT UndecidedCharset : public std::runtime_error {
public:
  UndecidedCharset(std::uint64_t byteOffset, const std::string& reason);
  ~UndecidedCharset() override;

  // Where the text that was decided on begins, in bytes from where the
  // conversion began to read.
  std::uint64_t byte_offset() const noexcept { return byteOffset_; }
  // Why it has no charset, as the decision says.
  const std::string& reason() const noexcept { return reason_; }

private:
  std::uint64_t byteOffset_;
  std::string reason_;
};

} // namespace Tarsel::Core
