#include "MemoryFiles.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace charsetrecode_python {

using Tarsel::ioPath;
using Tarsel::Core::DataInputFile;
using Tarsel::Core::DataOutputFile;

namespace {

// Owns a descriptor; the streams made over it take their own copies.
class Descriptor {
public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {
    if (descriptor_ < 0)
      throw std::system_error(errno, std::generic_category(), "Cannot make a file in memory");
  }
  ~Descriptor() { ::close(descriptor_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return descriptor_; }

private:
  int descriptor_;
};

int MemoryFile(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

// One memory file a thread for the input and one for the output, each made
// once and emptied for every call that uses it: making one costs more than
// the decision of a short text. A call holds the thread until it returns,
// and the streams over them are gone by then.
struct ThreadFile {
  Descriptor file;
  std::size_t size = 0;
};

ThreadFile& InputFile() {
  thread_local ThreadFile input{Descriptor(MemoryFile("charsetrecode-input"))};
  return input;
}

ThreadFile& OutputFile() {
  thread_local ThreadFile output{Descriptor(MemoryFile("charsetrecode-output"))};
  return output;
}

// Holds `size` bytes from the start, and reads or writes from there.
void Rewind(ThreadFile& memory, std::size_t size) {
  if ((size < memory.size && ::ftruncate(memory.file.Get(), static_cast<off_t>(size)) != 0) ||
      ::lseek(memory.file.Get(), 0, SEEK_SET) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot hold the bytes in memory");
  memory.size = size;
}

} // namespace

boost::intrusive_ptr<DataInputFile> InputOfBytes(std::string_view bytes) {
  ThreadFile& memory = InputFile();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(memory.file.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      memory.size = std::max(memory.size, done);
      throw std::system_error(errno, std::generic_category(), "Cannot hold the bytes in memory");
    }
    done += static_cast<std::size_t>(written);
  }
  Rewind(memory, bytes.size());
  return DataInputFile::FromDescriptor(memory.file.Get(), ioPath("<bytes>"));
}

MemoryOutput::MemoryOutput() : descriptor_(OutputFile().file.Get()) {
  // What the last call wrote is there still, whatever its size.
  OutputFile().size = std::numeric_limits<std::size_t>::max();
  Rewind(OutputFile(), 0);
  stream_ = DataOutputFile::FromDescriptor(descriptor_, ioPath("<output>"));
}

MemoryOutput::~MemoryOutput() = default;

std::string MemoryOutput::Contents() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot read the UTF-8 back");
  // The size is taken once, so the result holds what has reached the file by now; bytes still
  // buffered in a stream are not in it. An empty file gives an empty string without a read.
  std::string contents(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t read = ::pread(descriptor_, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
    if (read < 0 && errno == EINTR)
      continue;
    if (read <= 0)
      throw std::system_error(errno, std::generic_category(), "Cannot read the UTF-8 back");
    done += static_cast<std::size_t>(read);
  }
  return contents;
}

} // namespace charsetrecode_python
