// Encoding detection from content: uchardet's judgement of a file's first
// bytes, and the language fallback when it has none.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstdint>
#include <locale>
#include <new>
#include <stdexcept>
#include <string>

#include <uchardet.h>

#include <Tarsel/Core/DataInputFile.h>

#include "detail/LocaleCodeset.h"
#include "detail/ReusedDetector.h"

namespace Tarsel::Core {

namespace {

// The default locale's name; empty when the environment names a locale that
// this machine lacks, which says nothing of the file and must not stop the
// language fallback.
std::string DefaultLocaleName() {
  try {
    return std::locale("").name();
  } catch (const std::runtime_error&) {
    return {};
  }
}

} // namespace

std::string CharsetEncoding::DetectStringCharsetEncoding(const std::string& data) {
  const detail::Detector detector(uchardet_new());
  if (!detector)
    throw std::bad_alloc();
  const int status = uchardet_handle_data(detector.get(), data.data(), data.size());
  uchardet_data_end(detector.get());
  if (status != 0)
    return {};
  return uchardet_get_charset(detector.get());
}

std::string CharsetEncoding::DetectCharsetEncoding(const ioPath& path) {
  const auto stream = DataInputFile::Create(path);
  char sample[100];
  const std::uint64_t delivered = stream->Read(sample, sizeof sample);
  std::string answer = DetectStringCharsetEncoding(std::string(sample, delivered));
  if (!answer.empty())
    return answer;
  // The stream stays held until the fallback has answered.
  return DetectCharsetEncodingImpl(path, detail::LocaleCodeset(DefaultLocaleName()));
}

} // namespace Tarsel::Core
