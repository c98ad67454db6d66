#pragma once

#include <cstdint>
#include <string>

#include "LanguageModel.h"

namespace Tarsel::Core {
class DataInputFile;
}

namespace Tarsel::Core::decision {

// How a charset that the caller names reads an input, scored by the models
// as the weighing scores every reading, but alone: a named charset that
// reads its file plausibly costs one reading, not the weighing of all.
struct NamedReading {
  // Whether it was scored: the registry holds the charset with a model of
  // its languages, it reads every byte of the sample, and that sample holds
  // text beyond ASCII. Otherwise there is nothing to hold the name to, or
  // the conversion names the byte it stops at.
  bool scored = false;
  // It clears the weighing's floor, and reads as its language's own text
  // does, near enough that no other reading could lead it by much.
  bool plausible = true;
  // It reads zero bytes, or bytes beyond ASCII as controls: the models
  // fold them away, but no language writes them.
  bool controls = false;
  double bitsPerCharacter = 0;
  const LanguageModel* language = nullptr; // the best-fitting of the charset's
  std::uint64_t units = 0; // characters scored
  std::uint64_t cost = 0;  // in the models' units
  // What it read: the sample, and its text.
  std::string sample;
  bool cut = false;
  std::u32string text;
};

// Whether `charset` reads the sample as the same text as the named charset:
// a superset of it, or a page that differs only where the text does not go.
bool ReadsTheSame(const NamedReading& named, const std::string& charset);

// Whether `charset`'s reading of the sample, scored as the named one is,
// leads it far enough to call the named reading no language: by as many
// bits in all as a run of lines needs to be another page's, and by a bit
// a character of the named reading.
bool LeadsFar(const NamedReading& named, const std::string& charset);

// `input`'s sample (its head's, as far as `sampleSize`) read as `charset`,
// without moving the stream.
NamedReading ReadAsNamed(DataInputFile& input, const std::string& charset, std::uint64_t sampleSize);

} // namespace Tarsel::Core::decision
