#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Tarsel::Core::detail {

// Where a text names its own charset.
enum class DeclarationKind {
  XmlEncoding,     // <?xml version="1.0" encoding="ISO-8859-1"?>
  HtmlMetaCharset, // <meta charset="windows-1251">
  HtmlContentType, // <meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
  CssCharset,      // @charset "ISO-8859-1";
  EmacsCoding,     // -*- coding: latin-1 -*-
  VimFileEncoding, // vim: set fileencoding=latin1 :
  PythonCoding,    // # coding: latin-1
};

// "XML declaration", "HTML meta charset", ...: for a person to read.
const char* DeclarationKindName(DeclarationKind kind);

// A charset named in a text, and where its name stands.
struct Declaration {
  DeclarationKind kind;
  std::string charset;  // as written
  std::size_t offset;   // of the name's first byte in the text looked at
  std::size_t length;   // of the name
};

// Declarations are looked for within the first this many bytes: where HTML
// wants its meta charset, and more than two lines of coding cookies need.
constexpr std::size_t kDeclarationsWithin = 1024;

// The declarations in the head of a text whose ASCII bytes stand for
// themselves (UTF-8, or any charset that keeps ASCII as it is), in the order
// they stand: the XML declaration or CSS's @charset where the text begins
// (after a UTF-8 mark), the meta tags of HTML within kDeclarationsWithin
// bytes, and one coding cookie on each of the first two lines. A cookie
// counts only where its tool would read it: Emacs's between "-*-" marks,
// vim's in a modeline, Python's on a comment line. `head` may be cut
// anywhere: a name that reaches its end counts only when `whole` says that
// the text ends there too.
std::vector<Declaration> FindDeclarations(std::string_view head, bool whole);

// Whether `charset` is a name of UTF-8 ("UTF-8", "utf8", ...).
bool NamesUtf8(std::string_view charset);

// `head` with the name of each declaration that does not name UTF-8
// already replaced by UTF-8's, in the case its tool writes it: "utf-8" in a
// coding cookie, "UTF-8" where the old name was in capitals, else "utf-8".
// `declarations` are FindDeclarations's for `head`.
std::string DeclaringUtf8(std::string_view head, const std::vector<Declaration>& declarations);

} // namespace Tarsel::Core::detail
