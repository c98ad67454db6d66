#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "LanguageModel.h"

namespace Tarsel::Core::decision {

// How a charset's bytes make characters.
enum class CharsetKind {
  SingleByte, // one byte a character, read from a table
  MultiByte,  // one or two bytes (or more) a character, ASCII as itself
  SevenBit,   // ISO-2022: escape sequences designate what the bytes mean
};

// One charset that a decision may answer, and what is known of it.
struct CharsetRow {
  const char* name;    // iconv's name, the one answered
  const char* aliases; // other spellings that declarations and detectors use, space-separated
  Script script;
  CharsetKind kind;
  // What a decision asks of the text before it answers this charset over
  // one that reads it otherwise, in bits of the models' score: the
  // charsets that few files were ever written in need more evidence.
  unsigned priorBits;
  // A charset that reads everything this one reads, and more; both read
  // the bytes, it is the one that such files were written with.
  const char* superset;
  // The languages whose text it was made for, by tag, space-separated.
  const char* languages;
  // The table of a single-byte charset; null for the others.
  const char32_t* table;
  // The Windows code page of the same bytes, 0 for a charset without one.
  unsigned codePage;
  // The name glibc's iconv opens it by.
  const char* glibcName;
};

// A Unicode encoding form: never weighed by a decision, named by marks,
// by content and by callers.
struct UnicodeForm {
  const char* name;    // iconv's name, the one answered
  const char* aliases; // other spellings, space-separated, matched as spelled but for case
  unsigned codePage;   // 0 for a form without one
  unsigned unitBytes;  // the bytes of a code unit: 1, 2 or 4
};

// Every charset a decision weighs, in the order of preference among
// charsets that read a text alike: Windows pages before the ISO pages whose
// control characters they read as punctuation, common pages before rare.
const std::vector<CharsetRow>& Charsets();

// The row of a charset by its name or any alias, case and punctuation
// aside ("MacCyrillic", "x-mac-cyrillic", "windows-1251", "cp1251"); null
// when the registry does not hold it.
const CharsetRow* FindCharset(const std::string& name);

// The language models of a row's languages that the tables hold.
const std::vector<const LanguageModel*>& ModelsOf(const CharsetRow& row);

// The Unicode forms, with their byte orders and the UCS-2 ones.
const std::vector<UnicodeForm>& UnicodeForms();

// The form by its name or an alias, case aside; null for any other name.
const UnicodeForm* FindUnicodeForm(const std::string& name);

bool IsUtf8(const std::string& charset);
// UTF-16 or UCS-2, in either byte order or by its mark: two-byte units.
bool IsUtf16(const std::string& charset);

// The name glibc's iconv opens `charset` by: a registry row's or a form's
// own name gives its glibc name; the code page table's spellings that glibc
// reads otherwise or not at all give glibc's name of the same code page;
// any other name is handed on as it is. The result lives as long as
// `charset`, or for the whole run.
const char* GlibcName(const std::string& charset);

} // namespace Tarsel::Core::decision
