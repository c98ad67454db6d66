// Content detection on arbitrary bytes: no crash, no hang, and a file's
// answer is the detector's answer for its first 100 bytes, or the fallback's.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstdlib>
#include <string>

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("LANGUAGE", "ru_RU", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Tarsel::Core::CharsetEncoding;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string whole = CharsetEncoding::DetectStringCharsetEncoding(bytes);
  for (char c : whole)
    if (c < 0x21 || c > 0x7E)
      fuzzing::Mismatch("the detector's answer is no charset name");

  const std::string path = fuzzing::WriteScratchFile("sample", data, size);
  const std::string head = CharsetEncoding::DetectStringCharsetEncoding(bytes.substr(0, 100));
  const std::string answer = CharsetEncoding::DetectCharsetEncoding(Tarsel::ioPath(path));
  if (answer != (head.empty() ? "CP1251" : head))
    fuzzing::Mismatch("the file's answer is not that of its first 100 bytes");
  return 0;
}
