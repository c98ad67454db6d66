/*
 * Moves bytes between memory and descriptor-based streams through memfd files. Input is written in
 * full before a stream is made over it. Output goes in through a stream, while the object keeps a
 * descriptor of its own to read the size and bytes back. Positioned reads and writes leave the
 * file offset where it was.
 */
#include "MemoryStreams.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace Tarsel::Core::c_interface {

namespace {

// Owns a descriptor; the streams made over it take their own copies.
class Descriptor {
public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {
    if (descriptor_ < 0)
      throw std::system_error(errno, std::generic_category(), "Cannot make a file in memory");
  }
  ~Descriptor() {
    if (descriptor_ >= 0)
      ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return descriptor_; }
  // Leaves -1 behind, which the destructor skips, so the caller must close what it gets.
  int Release() noexcept { return std::exchange(descriptor_, -1); }

private:
  int descriptor_;
};

} // namespace

boost::intrusive_ptr<DataInputFile> InputOfBytes(const void* data, std::size_t size) {
  const Descriptor file(::memfd_create("charsetrecode-input", MFD_CLOEXEC));
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // A short write resumes where it stopped: if 6 of 10 bytes are taken, the next call writes 4
    // at offset 6. With size 0 the loop never runs and data is not read.
    const ssize_t written = ::pwrite(file.Get(), bytes + done, size - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      throw std::system_error(errno, std::generic_category(), "Cannot hold the input in memory");
    done += static_cast<std::size_t>(written);
  }
  return DataInputFile::FromDescriptor(file.Get(), ioPath("<buffer>"));
}

MemoryOutput::MemoryOutput() {
  Descriptor file(::memfd_create("charsetrecode-output", MFD_CLOEXEC));
  stream_ = DataOutputFile::FromDescriptor(file.Get(), ioPath("<output>"));
  // Released only once the stream exists: if FromDescriptor throws, ~MemoryOutput does not run,
  // and file still closes the descriptor.
  descriptor_ = file.Release();
}

MemoryOutput::~MemoryOutput() { ::close(descriptor_); }

std::string MemoryOutput::Contents() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0)
    throw std::system_error(errno, std::generic_category(), "Cannot read the output back");
  std::string contents(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t read = ::pread(descriptor_, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
    if (read < 0 && errno == EINTR)
      continue;
    // Zero here means the file ended before the size fstat gave; going on would loop forever.
    if (read <= 0)
      throw std::system_error(errno, std::generic_category(), "Cannot read the output back");
    done += static_cast<std::size_t>(read);
  }
  return contents;
}

} // namespace Tarsel::Core::c_interface
