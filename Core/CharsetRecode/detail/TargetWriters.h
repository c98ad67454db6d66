#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <CharsetRecode/CharsetConversion.h>

namespace Tarsel::Core {
class DataOutputFile;
}

namespace Tarsel::Core::detail {

// Where a writer stopped in its UTF-8: nowhere (it wrote all of it), at a
// sequence that is not well-formed, at one the end of the text cuts, or at
// a character the target has no form for that it was not to replace or drop.
struct WriterStop {
  enum class Kind { None, InvalidSequence, CutAtEnd, NoForm };
  Kind kind = Kind::None;
  std::size_t at = 0;
};

// Writes UTF-8 text in one target charset to an output, piece by piece,
// each piece beginning where a character begins. Its buffers are bounded,
// whatever the size of a piece.
class TargetWriter {
public:
  virtual ~TargetWriter();

  // The target form of `text`, written up to where it stops.
  virtual WriterStop Write(const unsigned char* text, std::size_t size) = 0;
  // The target in its initial state again, at the end of the text.
  virtual void End() {}
  // Whether the target may have no form for some character.
  virtual bool Refuses() const { return true; }
  // The kernel and its path that write, for ConversionResult::kernelPath.
  virtual std::string KernelPath() const { return {}; }
};

// The writer of `charset` (which is not UTF-8), with its mark if it has
// one, through the fastest path that writes what iconv writes: the
// library's UTF-16 encoder, UTF-32 by itself, a single-byte charset of the
// registry by its reverse table, any other by iconv. Counts what it
// replaces or drops in `result`. Throws UnsupportedCharset (To) when iconv
// cannot write the charset, before anything is written.
std::unique_ptr<TargetWriter> MakeTargetWriter(const std::string& charset, DataOutputFile& output,
                                               const ConversionOptions& options, ConversionResult& result);

// The character that well-formed UTF-8 begins with at `text`, and its length.
char32_t CodePointAt(const unsigned char* text, std::size_t* length = nullptr);

} // namespace Tarsel::Core::detail
