#pragma once

#include <cstddef>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>

namespace Tarsel::Core::c_interface {

// Bytes in memory as a regular file of their own (a memfd), so that they
// are decided and converted exactly as a file on disk is.
boost::intrusive_ptr<DataInputFile> InputOfBytes(const void* data, std::size_t size);

// A file in memory to convert into, and what was written to it once the
// conversion has finished it.
class MemoryOutput {
public:
  MemoryOutput();
  ~MemoryOutput();
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;

  DataOutputFile& Stream() { return *stream_; }
  std::string Contents() const;

private:
  int descriptor_;
  boost::intrusive_ptr<DataOutputFile> stream_;
};

} // namespace Tarsel::Core::c_interface
