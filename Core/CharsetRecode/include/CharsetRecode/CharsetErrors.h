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
  // Which way the conversion went that has no converter.
  enum class Direction { From, To };

  explicit UnsupportedCharset(const std::string& charset, Direction direction = Direction::From);
  ~UnsupportedCharset() override;

  const std::string& charset() const noexcept { return charset_; }
  Direction direction() const noexcept { return direction_; }

private:
  std::string charset_;
  Direction direction_;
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

// A character of the text that the charset it is converted to has no form
// for, where the conversion was not asked to replace or drop it:
// "'ő' (U+0151) at line 3, byte 41 has no form in WINDOWS-1252".
class CHARSETRECODE_EXPORT UnrepresentableCharacter : public std::runtime_error {
public:
  UnrepresentableCharacter(const std::string& charset, char32_t codePoint, std::uint64_t line,
                           std::uint64_t byteOffset);
  ~UnrepresentableCharacter() override;

  // The charset converted to.
  const std::string& charset() const noexcept { return charset_; }
  char32_t code_point() const noexcept { return codePoint_; }
  // The line the character stands on, from 1: line feeds of the text before it, plus one.
  std::uint64_t line() const noexcept { return line_; }
  // Where the character begins in the input, in bytes from where the
  // conversion began to read.
  std::uint64_t byte_offset() const noexcept { return byteOffset_; }

private:
  std::string charset_;
  char32_t codePoint_;
  std::uint64_t line_;
  std::uint64_t byteOffset_;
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
