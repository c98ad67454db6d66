#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Tarsel::Core {
class DataInputFile;
}

namespace Tarsel::Core::decision {

// What a decision knows of its input before it weighs any charset.
struct InputScan {
  // The first bytes, up to the sample's size: what marks, Unicode without a
  // mark and binary data are told by.
  std::string head;
  bool headCut = false; // the input goes on past the head
  // From shortly before the first byte from 0x80, wherever it lies, up to
  // the sample's size; the head when every byte is ASCII.
  std::string sample;
  bool sampleCut = false; // the input goes on past the sample
  // In a regular file, the words around each byte value from 0x80 that
  // occurs only past the sample, a window each, as the file holds them:
  // where a window begins and ends inside a character is each charset's
  // to find.
  std::vector<std::string> lateWindows;
  // Bytes whose values take part: all of a regular file, else the head.
  std::uint64_t examined = 0;
  std::uint64_t nonAscii = 0; // among those
  std::array<bool, 256> present{}; // the byte values among those
  // Lines that hold a byte from 0x80: valid UTF-8, or not; and the first
  // of each kind, to weigh each part by when there are both.
  std::uint64_t utf8Lines = 0;
  std::uint64_t otherLines = 0;
  std::string utf8Text;
  std::string otherText;
  // In a regular file, where its first hole begins: zeros, not read, and
  // zeros are binary data. UINT64_MAX when it has none.
  std::uint64_t holeAt = UINT64_MAX;
};

// Looks through all of a regular file, in bounded memory and without
// moving the stream (unless `wholeFile` is false); through the first
// `sampleSize` bytes of any other input, by Peek.
InputScan ScanInput(DataInputFile& input, std::uint64_t sampleSize, bool wholeFile = true);

// Text already in memory as a sample of its own (part of a file's text):
// its bytes and which values they hold, nothing of a file around it.
InputScan SampleOf(const std::string& text);

} // namespace Tarsel::Core::decision
