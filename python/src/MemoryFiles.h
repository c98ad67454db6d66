#pragma once

#include <string>
#include <string_view>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>

namespace charsetrecode_python {

// Bytes in memory as a regular file (a memfd, the thread's own, made once),
// so that the library decides and converts them exactly as it does a file
// on disk. The stream is to be gone before the thread's next call.
boost::intrusive_ptr<Tarsel::Core::DataInputFile> InputOfBytes(std::string_view bytes);

// A file in memory to convert into (the thread's own, emptied), and what
// was written to it once the conversion has finished it.
class MemoryOutput {
public:
  MemoryOutput();
  ~MemoryOutput();
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;

  Tarsel::Core::DataOutputFile& Stream() { return *stream_; }
  std::string Contents() const;

private:
  int descriptor_; // the thread's, not closed here
  boost::intrusive_ptr<Tarsel::Core::DataOutputFile> stream_;
};

} // namespace charsetrecode_python
