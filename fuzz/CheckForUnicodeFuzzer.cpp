// CheckForUnicode against a reading of the five marks written apart from it.

#include <CharsetRecode/CharsetEncoding.h>

#include <string>

#include "FuzzFiles.h"

namespace {

// Each length test stands before the bytes it guards, so short or empty input is never read past
// its end.
std::string ExpectedMark(const std::uint8_t* d, std::size_t n) {
  if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF)
    return "UTF-8";
  if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF)
    return "UTF-16BE";
  if (n >= 4 && d[0] == 0x00 && d[1] == 0x00 && d[2] == 0xFE && d[3] == 0xFF)
    return "UTF-32BE";
  // Must precede the UTF-16LE test, since both marks begin FF FE: FF FE 00 00 gives UTF-32LE, but
  // the three bytes FF FE 00 fall through to UTF-16LE.
  if (n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0x00 && d[3] == 0x00)
    return "UTF-32LE";
  if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE)
    return "UTF-16LE";
  return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzzing::WriteScratchFile("marked", data, size);
  if (Tarsel::Core::CharsetEncoding::CheckForUnicode(Tarsel::ioPath(path)) != ExpectedMark(data, size))
    fuzzing::Mismatch("the mark's name differs");
  return 0;
}
