// What a text says of its own charset, and the same text saying UTF-8.

#include "Declarations.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Tarsel::Core::detail {

namespace {

// Compares plain ASCII values, so no locale plays a part and bytes of 0x80 and above are never
// spaces, whatever the sign of char.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The bytes of a charset's name in every form these declarations take.
bool IsNameByte(char c) {
  // Quotes, spaces, ';', ':' and '>' are left out, so a run of these bytes ends by itself at the
  // delimiters the declarations put after a name.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// With `anyCase` only the text is folded, not `word`, so callers must pass `word` in lower case.
bool StartsWithAt(std::string_view text, std::size_t at, std::string_view word, bool anyCase) {
  // The first test keeps the subtraction from wrapping when `at` lies past the end of the text.
  if (at > text.size() || text.size() - at < word.size())
    return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((anyCase ? Lower(text[at + i]) : text[at + i]) != word[i])
      return false;
  return true;
}

// The first `word` at or after `from` and before `end`, or npos. A first
// byte that case does not change is looked for by memchr: the cookies are
// looked for along whole lines of a head that has none.
std::size_t Find(std::string_view text, std::string_view word, std::size_t from, std::size_t end, bool anyCase) {
  end = std::min(end, text.size());
  const char first = word.front();
  // Words such as "<meta" keep the memchr path even with `anyCase`, because '<' has no other case;
  // "charset" with `anyCase` is tried byte by byte.
  const bool exactFirst = !anyCase || first < 'a' || first > 'z';
  for (std::size_t at = from; at < end && end - at >= word.size(); ++at) {
    if (exactFirst) {
      // Searches only the starts from which the whole word still fits: with 10 bytes left and a
      // word of 5, that is 6 places. The loop's condition keeps the count at 1 or more.
      const void* const found = std::memchr(text.data() + at, first, end - at - word.size() + 1);
      if (found == nullptr)
        return std::string_view::npos;
      at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    }
    if (StartsWithAt(text, at, word, anyCase))
      return at;
  }
  return std::string_view::npos;
}

std::size_t SkipSpaces(std::string_view text, std::size_t at, std::size_t end) {
  while (at < end && IsSpace(text[at]))
    ++at;
  return at;
}

// Reads the text's declarations of one head.
class Scan {
public:
  Scan(std::string_view head, bool whole) : head_(head), whole_(whole) {}

  // The name that begins at `at`, before `end`: counted only where what
  // follows it is seen to end it.
  std::optional<Declaration> NameAt(DeclarationKind kind, std::size_t at, std::size_t end) const {
    std::size_t stop = at;
    while (stop < end && IsNameByte(head_[stop]))
      ++stop;
    // A run that meets the end of a cut head may be only part of a name, as "windows-12" is of
    // "windows-1251", so it is dropped unless the text ends there too. An empty run gives nothing
    // either.
    if (stop == at || (stop == head_.size() && !whole_))
      return std::nullopt;
    return Declaration{kind, std::string(head_.substr(at, stop - at)), at, stop - at};
  }

  void Add(std::optional<Declaration> declaration) {
    if (declaration)
      found_.push_back(std::move(*declaration));
  }

  // Where the text begins, past a UTF-8 mark.
  std::size_t Start() const { return StartsWithAt(head_, 0, "\xEF\xBB\xBF", false) ? 3 : 0; }

  void XmlDeclaration() {
    std::size_t at = SkipSpaces(head_, Start(), head_.size());
    // The byte after "<?xml" must be a space, which keeps out "<?xml-stylesheet".
    if (!StartsWithAt(head_, at, "<?xml", false) || at + 5 >= head_.size() || !IsSpace(head_[at + 5]))
      return;
    // When the head is cut before "?>", the search runs to the end of the head, so an encoding
    // that is complete by then still counts.
    const std::size_t close = Find(head_, "?>", at, head_.size(), false);
    const std::size_t end = close == std::string_view::npos ? head_.size() : close;
    for (at += 5; (at = Find(head_, "encoding", at, end, false)) != std::string_view::npos; at += 8) {
      // A match inside a longer attribute name is passed over. Looking one byte back is in bounds,
      // since the search starts behind "<?xml".
      if (!IsSpace(head_[at - 1]))
        continue;
      std::size_t value = SkipSpaces(head_, at + 8, end);
      if (value == end || head_[value] != '=')
        return;
      value = SkipSpaces(head_, value + 1, end);
      if (value == end || (head_[value] != '"' && head_[value] != '\''))
        return;
      const char quote = head_[value];
      const auto name = NameAt(DeclarationKind::XmlEncoding, value + 1, end);
      // The name must run right up to the same quote that opened it; a value with other bytes in
      // it, or one cut before its quote, adds nothing.
      if (name && name->offset + name->length < end && head_[name->offset + name->length] == quote)
        Add(name);
      return;
    }
  }

  void CssCharset() {
    // As CSS reads it: these bytes exactly, where the style sheet begins.
    const std::size_t at = Start();
    if (!StartsWithAt(head_, at, "@charset \"", false))
      return;
    // 10 is the length of `@charset "`, so the name begins right after the quote.
    const auto name = NameAt(DeclarationKind::CssCharset, at + 10, head_.size());
    if (name && StartsWithAt(head_, name->offset + name->length, "\";", false))
      Add(name);
  }

  void HtmlMetaTags() {
    const std::size_t end = std::min(head_.size(), kDeclarationsWithin);
    // MetaTag does not report where it stopped, so the search goes on just behind "<meta", through
    // the tag's own attributes.
    for (std::size_t at = 0; (at = Find(head_, "<meta", at, end, true)) != std::string_view::npos; at += 5)
      if (at + 5 < end && (IsSpace(head_[at + 5]) || head_[at + 5] == '/'))
        MetaTag(at + 5, end);
  }

  void CodingCookies() {
    std::size_t begin = 0;
    for (int line = 0; line < 2 && begin < head_.size(); ++line) {
      std::size_t end = head_.find('\n', begin);
      if (end == std::string_view::npos)
        end = head_.size();
      end = std::min(end, kDeclarationsWithin);
      if (begin >= end)
        break;
      // One line adds at most one cookie, and the order matters: "# -*- coding: latin-1 -*-" would
      // also pass as Python's, and "# vim: set fileencoding=latin1 :" too, since "fileencoding="
      // ends in "coding=".
      if (auto cookie = EmacsCookie(begin, end))
        Add(cookie);
      else if (auto modeline = VimModeline(begin, end))
        Add(modeline);
      else
        Add(PythonCookie(begin, end));
      begin = end + 1;
    }
  }

  // In the order they stand; where two forms read one name (a Python
  // comment that holds a meta tag), once.
  std::vector<Declaration> Found() {
    // A stable sort keeps declarations with the same offset in the order the scans added them, so
    // the earlier scan's kind survives the step below.
    std::stable_sort(found_.begin(), found_.end(),
                     [](const Declaration& a, const Declaration& b) { return a.offset < b.offset; });
    // DeclaringUtf8 copies the text between names and needs them in order and apart, so one that
    // begins inside the last one kept is dropped. The entries are moved out of found_, so this is
    // for a single call, after all scans.
    std::vector<Declaration> apart;
    for (Declaration& declaration : found_)
      if (apart.empty() || apart.back().offset + apart.back().length <= declaration.offset)
        apart.push_back(std::move(declaration));
    return apart;
  }

private:
  // The attributes of one tag, from `at` to its '>': a charset attribute,
  // or a content type's charset beside http-equiv="Content-Type".
  void MetaTag(std::size_t at, std::size_t end) {
    std::optional<Declaration> charset;
    std::optional<Declaration> contentType;
    bool httpEquivContentType = false;
    // Each pass reads one attribute. After the skips the next byte is either part of a name or a
    // '=', and both are consumed, so the loop always moves on.
    for (;;) {
      at = SkipSpaces(head_, at, end);
      while (at < end && head_[at] == '/')
        at = SkipSpaces(head_, at + 1, end);
      if (at >= end || head_[at] == '>')
        break;
      const std::size_t nameBegin = at;
      while (at < end && !IsSpace(head_[at]) && head_[at] != '=' && head_[at] != '>' && head_[at] != '/')
        ++at;
      const std::string_view name = head_.substr(nameBegin, at - nameBegin);
      at = SkipSpaces(head_, at, end);
      // An attribute without '=' keeps this empty range as its value.
      std::size_t valueBegin = at;
      std::size_t valueEnd = at;
      if (at < end && head_[at] == '=') {
        at = SkipSpaces(head_, at + 1, end);
        if (at < end && (head_[at] == '"' || head_[at] == '\'')) {
          const char quote = head_[at];
          valueBegin = at + 1;
          valueEnd = head_.find(quote, valueBegin);
          if (valueEnd == std::string_view::npos || valueEnd >= end)
            return; // a value the head cuts: nothing of this tag counts
          at = valueEnd + 1;
        } else {
          valueBegin = at;
          // A '/' does not end an unquoted value, unlike a name, so
          // content=text/html;charset=latin1 is read whole.
          while (at < end && !IsSpace(head_[at]) && head_[at] != '>')
            ++at;
          valueEnd = at;
        }
      }
      const std::string_view value = head_.substr(valueBegin, valueEnd - valueBegin);
      if (EqualsAnyCase(name, "charset")) {
        const std::size_t nameAt = SkipSpaces(head_, valueBegin, valueEnd);
        charset = NameAt(DeclarationKind::HtmlMetaCharset, nameAt, valueEnd);
      } else if (EqualsAnyCase(name, "http-equiv")) {
        httpEquivContentType = EqualsAnyCase(value, "content-type");
      } else if (EqualsAnyCase(name, "content")) {
        contentType = ContentTypeCharset(valueBegin, valueEnd);
      }
    }
    // Decided only after the last attribute, so http-equiv and content may stand in either order.
    // A charset attribute wins over a content type, and a content type without its http-equiv is
    // ignored.
    if (charset)
      Add(charset);
    else if (httpEquivContentType)
      Add(contentType);
  }

  // "text/html; charset=windows-1251": the name after "charset=".
  std::optional<Declaration> ContentTypeCharset(std::size_t at, std::size_t end) const {
    while ((at = Find(head_, "charset", at, end, true)) != std::string_view::npos) {
      std::size_t value = SkipSpaces(head_, at + 7, end);
      at += 7;
      if (value == end || head_[value] != '=')
        continue;
      value = SkipSpaces(head_, value + 1, end);
      // The charset may have quotes of its own inside the content value; the opening one is
      // skipped and the closing one ends the name.
      if (value < end && (head_[value] == '"' || head_[value] == '\''))
        ++value;
      return NameAt(DeclarationKind::HtmlContentType, value, end);
    }
    return std::nullopt;
  }

  std::optional<Declaration> EmacsCookie(std::size_t begin, std::size_t end) const {
    const std::size_t open = Find(head_, "-*-", begin, end, false);
    if (open == std::string_view::npos)
      return std::nullopt;
    const std::size_t close = Find(head_, "-*-", open + 3, end, false);
    if (close == std::string_view::npos)
      return std::nullopt;
    // Starting behind the opening mark makes the byte before a match at least that mark's last
    // '-', which is how "-*-coding:" is accepted while "encoding:" is not. Passing `close` as the
    // end matters because '-' is a name byte: in "-*-coding:latin-1-*-" the name stops at
    // "latin-1".
    for (std::size_t at = open + 3; (at = Find(head_, "coding:", at, close, false)) != std::string_view::npos; ++at)
      if (IsSpace(head_[at - 1]) || head_[at - 1] == ';' || head_[at - 1] == '-')
        return NameAt(DeclarationKind::EmacsCoding, SkipSpaces(head_, at + 7, close), close);
    return std::nullopt;
  }

  std::optional<Declaration> VimModeline(std::size_t begin, std::size_t end) const {
    std::size_t options = std::string_view::npos;
    for (const char* marker : {"vim:", "vi:", "ex:"}) {
      const std::size_t at = Find(head_, marker, begin, end, false);
      if (at != std::string_view::npos && (at == begin || IsSpace(head_[at - 1]))) {
        options = at + std::string_view(marker).size();
        break;
      }
    }
    if (options == std::string_view::npos)
      return std::nullopt;
    // The long option is looked for along the whole line first, so it wins over "fenc=" wherever
    // the two stand. In "vim:fenc=latin1:ts=4" the marker's colon admits the option and the next
    // colon ends the name.
    for (const char* option : {"fileencoding=", "fenc="})
      for (std::size_t at = options; (at = Find(head_, option, at, end, false)) != std::string_view::npos; ++at)
        if (IsSpace(head_[at - 1]) || head_[at - 1] == ':')
          return NameAt(DeclarationKind::VimFileEncoding, at + std::string_view(option).size(), end);
    return std::nullopt;
  }

  // As Python reads it: a comment line, "coding", ':' or '=', the name.
  std::optional<Declaration> PythonCookie(std::size_t begin, std::size_t end) const {
    std::size_t at = begin;
    while (at < end && (head_[at] == ' ' || head_[at] == '\t' || head_[at] == '\f'))
      ++at;
    if (at == end || head_[at] != '#')
      return std::nullopt;
    // "coding" may be the tail of a longer word, so "# fileencoding=latin1" counts even without a
    // vim marker. The separator must follow at once; the first match that has one decides, whether
    // or not a name comes after it.
    for (; (at = Find(head_, "coding", at, end, false)) != std::string_view::npos; ++at) {
      if (at + 6 >= end || (head_[at + 6] != ':' && head_[at + 6] != '='))
        continue;
      std::size_t name = at + 7;
      while (name < end && (head_[name] == ' ' || head_[name] == '\t'))
        ++name;
      return NameAt(DeclarationKind::PythonCoding, name, end);
    }
    return std::nullopt;
  }

  static bool EqualsAnyCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && StartsWithAt(text, 0, word, true);
  }

  // A view, not a copy: the head must outlive the Scan. The declarations found hold their own
  // strings.
  std::string_view head_;
  bool whole_;
  std::vector<Declaration> found_;
};

bool IsCookie(DeclarationKind kind) {
  return kind == DeclarationKind::EmacsCoding || kind == DeclarationKind::VimFileEncoding ||
         kind == DeclarationKind::PythonCoding;
}

} // namespace

// Returns string literals, which the caller must not free. A new kind needs its case here, or it
// gets the general name at the end.
const char* DeclarationKindName(DeclarationKind kind) {
  switch (kind) {
  case DeclarationKind::XmlEncoding:
    return "XML declaration";
  case DeclarationKind::HtmlMetaCharset:
    return "HTML meta charset";
  case DeclarationKind::HtmlContentType:
    return "HTML content type";
  case DeclarationKind::CssCharset:
    return "CSS @charset";
  case DeclarationKind::EmacsCoding:
    return "Emacs coding cookie";
  case DeclarationKind::VimFileEncoding:
    return "vim fileencoding";
  case DeclarationKind::PythonCoding:
    return "Python coding cookie";
  }
  return "declaration";
}

// Every scan runs whatever kind of text this is, and each decides by its own syntax; Found then
// merges their results into one ordered list.
std::vector<Declaration> FindDeclarations(std::string_view head, bool whole) {
  Scan scan(head, whole);
  scan.XmlDeclaration();
  scan.CssCharset();
  scan.HtmlMetaTags();
  scan.CodingCookies();
  return scan.Found();
}

// Ignores case, '-' and '_', so "UTF-8", "utf_8" and "Utf8" all fold to "utf8"; "utf-8-sig" folds
// to "utf8sig" and does not match.
bool NamesUtf8(std::string_view charset) {
  std::string folded;
  for (const char c : charset)
    if (c != '-' && c != '_')
      folded += Lower(c);
  return folded == "utf8";
}

std::string DeclaringUtf8(std::string_view head, const std::vector<Declaration>& declarations) {
  std::string text;
  std::size_t copied = 0;
  for (const Declaration& declaration : declarations) {
    // `copied` stays where it is, so the skipped name goes out unchanged with the next stretch of
    // text.
    if (NamesUtf8(declaration.charset))
      continue;
    // True when the name has no lower-case letter, so a name of digits alone counts as capitals
    // too.
    const bool capitals = std::none_of(declaration.charset.begin(), declaration.charset.end(),
                                       [](char c) { return c >= 'a' && c <= 'z'; });
    // Offsets refer to the old head, not to the growing text. For <?xml version="1.0"
    // encoding="ISO-8859-1"?> the name has offset 30 and length 10: bytes 0 to 29 are copied,
    // "UTF-8" follows, and copying resumes at 40.
    text.append(head.substr(copied, declaration.offset - copied));
    text += !IsCookie(declaration.kind) && capitals ? "UTF-8" : "utf-8";
    copied = declaration.offset + declaration.length;
  }
  // Copies what follows the last replaced name, or the whole head when nothing was replaced.
  text.append(head.substr(copied));
  return text;
}

} // namespace Tarsel::Core::detail
