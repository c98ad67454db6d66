#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CharsetRecode/Export.h>

namespace Tarsel::Core {

// What a conversion to a charset does with a character the charset has no
// form for: fails at it (UnrepresentableCharacter), writes what iconv's
// transliteration gives for it in the process's locale (a letter without
// its accent, "?" where there is nothing better), or leaves it out.
enum class Unrepresentable { Fail, Replace, Drop };

// How CharsetEncoding::ConvertToUtf8 writes its UTF-8, and
// CharsetEncoding::Convert its charset.
struct CHARSETRECODE_EXPORT ConversionOptions {
  // A byte-order mark first; without, none at all (a mark the input begins
  // with is never written twice).
  bool mark = false;
  // Where the text's head names its charset (an XML declaration, an HTML
  // meta tag, CSS's @charset, an Emacs, vim or Python coding cookie), the
  // UTF-8 names UTF-8 instead, so that its readers read it right. True
  // leaves every byte of the text as it was.
  bool keepDeclarations = false;
  // To UTF-16 or UTF-32 by those names, which leave the byte order open: a
  // byte-order mark first, little-endian after it, as iconv writes them
  // here. False: no mark, and big-endian, as a reader without one takes
  // them. UTF-16LE, UTF-16BE, UTF-32LE and UTF-32BE never have one.
  bool unicodeMark = true;
  Unrepresentable unrepresentable = Unrepresentable::Fail;
};

// A declaration of the text that the UTF-8 names UTF-8 in.
struct CHARSETRECODE_EXPORT RewrittenDeclaration {
  std::string kind;    // "XML declaration", "HTML meta charset", ...
  std::string charset; // the name it gave before, as written
};

// What a conversion did.
struct CHARSETRECODE_EXPORT ConversionResult {
  std::uint64_t bytesRead = 0;    // of the input, from where it stood
  std::uint64_t bytesWritten = 0; // of the output, the mark included
  // Bytes at the end of the input that carried no character and were left
  // out: 1 for UTF-16 of an odd length; 0 otherwise.
  std::uint64_t bytesLeftOut = 0;
  std::vector<RewrittenDeclaration> declarations;
  // Characters the target charset has no form for, replaced or left out
  // as ConversionOptions::unrepresentable asked.
  std::uint64_t charactersReplaced = 0;
  std::uint64_t charactersDropped = 0;
  // The kernel that did the work and its path, as KernelPaths names them
  // ("UTF-16 decoder ssse3", "UTF-8 check avx2", "UTF-16 encoder avx2");
  // empty where none ran.
  std::string kernelPath;
};

} // namespace Tarsel::Core
