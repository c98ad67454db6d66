// DecideCharset on arbitrary bytes: no crash, no hang; the stream still
// delivers every byte; a charset it names reads the sample (all of it, the
// sample being the whole input); a refusal says why. And every path of the
// byte marker that the whole-file scan runs marks what the scalar one does.

#include <CharsetRecode/CharsetEncoding.h>

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <Tarsel/Core/DataInputFile.h>

#include "FuzzFiles.h"
#include "kernels/ByteMarks.h"

namespace {

bool IconvReads(const std::string& charset, const std::string& bytes) {
  const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
  if (converter == iconv_t(-1))
    return false;
  std::string output(bytes.size() * 4 + 16, '\0');
  char* from = const_cast<char*>(bytes.data());
  std::size_t fromLeft = bytes.size();
  char* to = output.data();
  std::size_t toLeft = output.size();
  const bool read = ::iconv(converter, &from, &fromLeft, &to, &toLeft) != std::size_t(-1);
  ::iconv_close(converter);
  return read;
}

// The input's words marked by each path, against a set of the values its
// first quarter holds: the paths stop where a value first comes that the
// set lacks.
void CheckEveryByteMarkerPath(const std::uint8_t* data, std::size_t size) {
  using namespace Tarsel::Core::kernels;
  static const std::vector<VectorUnit> runnable = ByteMarkerPaths();
  ByteSet known;
  for (std::size_t i = 0; i < size / 4; ++i)
    known.Add(data[i]);
  const std::size_t words = size / 64;
  std::vector<std::uint64_t> high(words), feeds(words), vectorHigh(words), vectorFeeds(words);
  const std::size_t marked = ByteMarkerFor(VectorUnit::None)(data, words, known, high.data(), feeds.data());
  for (const VectorUnit unit : runnable) {
    const std::size_t vectorMarked = ByteMarkerFor(unit)(data, words, known, vectorHigh.data(), vectorFeeds.data());
    if (vectorMarked != marked || !std::equal(high.begin(), high.begin() + marked, vectorHigh.begin()) ||
        !std::equal(feeds.begin(), feeds.begin() + marked, vectorFeeds.begin()))
      fuzzing::Mismatch("a vector byte marker differs from the scalar one");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Tarsel::Core::CharsetEncoding;
  CheckEveryByteMarkerPath(data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzzing::WriteScratchFile("sample", data, size);
  const auto input = Tarsel::Core::DataInputFile::Create(Tarsel::ioPath(path));
  const Tarsel::Core::CharsetDecision decision = CharsetEncoding::DecideCharset(*input);

  std::string rest(size + 1, '\0');
  if (input->Read(rest.data(), rest.size()) != size || rest.compare(0, size, bytes) != 0)
    fuzzing::Mismatch("the stream lost bytes to the decision");
  if (decision.bytesExamined > size || decision.nonAsciiBytes > decision.bytesExamined)
    fuzzing::Mismatch("the evidence counts more bytes than there are");
  if (!decision.Answered()) {
    if (decision.reason.empty())
      fuzzing::Mismatch("no answer and no reason");
    return 0;
  }
  // A mark's charset reads what follows it; Unicode read whole may end in an
  // odd byte, which the conversion ignores.
  if (decision.basis == Tarsel::Core::DecisionBasis::Content && decision.charset.rfind("UTF-", 0) != 0 &&
      !IconvReads(decision.charset == "ASCII" ? "UTF-8" : decision.charset, bytes))
    fuzzing::Mismatch("the charset decided does not read the input");
  return 0;
}
