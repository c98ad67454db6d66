/*
 * Lets bytes in memory pass through streams that work on file descriptors, by way of anonymous
 * files from memfd_create. InputOfBytes fills such a file and returns an input stream over it;
 * MemoryOutput keeps a descriptor of its own beside its output stream, and Contents reads the
 * written bytes back through it.
 */
#include "MemoryFiles.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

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
  // After Release this is close(-1), which merely fails with EBADF.
  ~Descriptor() { ::close(descriptor_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return descriptor_; }
  int Release() noexcept { return std::exchange(descriptor_, -1); }

private:
  int descriptor_;
};

int MemoryFile(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

} // namespace

boost::intrusive_ptr<DataInputFile> InputOfBytes(std::string_view bytes) {
  const Descriptor file(MemoryFile("charsetrecode-input"));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write moves `done` on and the loop sends the rest. pwrite leaves the file position
    // at 0, where a stream sharing it starts reading.
    const ssize_t written = ::pwrite(file.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      throw std::system_error(errno, std::generic_category(), "Cannot hold the bytes in memory");
    done += static_cast<std::size_t>(written);
  }
  return DataInputFile::FromDescriptor(file.Get(), ioPath("<bytes>"));
}

MemoryOutput::MemoryOutput() {
  Descriptor file(MemoryFile("charsetrecode-output"));
  stream_ = DataOutputFile::FromDescriptor(file.Get(), ioPath("<output>"));
  // Released last: if making the stream throws, the destructor of MemoryOutput does not run, and
  // `file` still closes the descriptor.
  descriptor_ = file.Release();
}

MemoryOutput::~MemoryOutput() { ::close(descriptor_); }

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
