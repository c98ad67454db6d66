/*
 * Makes names and messages fit for a terminal, walking them one UTF-8 sequence at a time with
 * SequenceAt. Names and quoted values share one routine, which builds the quoted form as it reads
 * and decides at the end whether the plain name will do. Other text keeps its characters and only
 * has what a terminal must not receive replaced by octal. Both paths escape by the same test, and
 * a byte that begins no valid sequence fails it too.
 */
#include "report/DisplayText.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "report/Utf8Sequence.h"

namespace charset_recode {

namespace {

// Characters a terminal acts on instead of showing: the C0 and C1 controls,
// DEL, and the controls that change the direction of what follows.
bool IsUnsafe(char32_t character) {
  return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x061C ||
         character == 0x200E || character == 0x200F || (character >= 0x2028 && character <= 0x202E) ||
         (character >= 0x2066 && character <= 0x2069);
}

// Characters the shell reads as more than themselves at `at` of a word of
// `size` bytes, as coreutils' quoting counts them.
bool IsShellSpecial(char c, std::size_t at, std::size_t size) {
  switch (c) {
  case '#':
  case '~':
    return at == 0;
  case '{':
  case '}':
    return size == 1;
  default:
    // strchr also finds the terminator of its list, hence the test for NUL.
    return std::strchr(" !\"$&'()*;<=>?[\\]^`|", c) != nullptr && c != '\0';
  }
}

// Always three digits, so that a digit following in the text is not read as part of the escape.
std::string Octal(unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
  return escaped;
}

// The escape of one byte within $'...'.
std::string ShellEscape(unsigned char byte) {
  switch (byte) {
  case '\a': return "\\a";
  case '\b': return "\\b";
  case '\t': return "\\t";
  case '\n': return "\\n";
  case '\v': return "\\v";
  case '\f': return "\\f";
  case '\r': return "\\r";
  case 0x1B: return "\\E";
  default: return Octal(byte);
  }
}

std::string ShellQuoted(const std::string& name, bool always) {
  enum class Segment { None, Quoted, Escaped } segment = Segment::None;
  std::string out;
  // An empty name is never plain: unquoted, it would be no word at all to the shell.
  bool plain = !name.empty();
  // Closes the open segment and starts the wanted one; a newline between a and b gives
  // 'a'$'\n''b'.
  const auto enter = [&](Segment wanted) {
    if (segment == wanted)
      return;
    if (segment != Segment::None)
      out += '\'';
    if (wanted == Segment::Quoted)
      out += '\'';
    else if (wanted == Segment::Escaped)
      out += "$'";
    segment = wanted;
  };
  for (std::size_t at = 0; at < name.size();) {
    char32_t character = 0;
    const std::size_t length = SequenceAt(name, at, character);
    if (length == 0 || IsUnsafe(character)) {
      plain = false;
      enter(Segment::Escaped);
      // Each byte of an unsafe character is escaped alone: U+0085 becomes \302\205. After an
      // invalid byte, reading resumes at the very next one.
      for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
        out += ShellEscape(static_cast<unsigned char>(name[at + i]));
      at += length == 0 ? 1 : length;
      continue;
    }
    if (length == 1 && IsShellSpecial(name[at], at, name.size()))
      plain = false;
    // Single quotes cannot hold a single quote, so it stands outside them behind a backslash: it's
    // becomes 'it'\''s'.
    if (name[at] == '\'') {
      enter(Segment::None);
      out += "\\'";
    } else {
      enter(Segment::Quoted);
      out.append(name, at, length);
    }
    at += length;
  }
  if (plain && !always)
    return name;
  if (name.empty())
    return "''";
  enter(Segment::None);
  return out;
}

} // namespace

std::string QuotedName(const std::string& name) { return ShellQuoted(name, false); }

std::string Quoted(const std::string& text) { return ShellQuoted(text, true); }

std::string Displayed(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t character = 0;
    const std::size_t length = SequenceAt(text, at, character);
    if (length == 0 || IsUnsafe(character)) {
      for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
        shown += Octal(static_cast<unsigned char>(text[at + i]));
      at += length == 0 ? 1 : length;
      continue;
    }
    shown.append(text, at, length);
    at += length;
  }
  return shown;
}

} // namespace charset_recode
