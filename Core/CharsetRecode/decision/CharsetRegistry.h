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

} // namespace Tarsel::Core::decision
