#include <Tarsel/Core/DataOutputFile.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "OpenFile.h"

namespace Tarsel::Core {

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Create(const ioPath& path) {
  const int descriptor = detail::OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, "Cannot create");
  try {
    return boost::intrusive_ptr<DataOutputFile>(new DataOutputFile(descriptor));
  } catch (...) {
    ::close(descriptor);
    throw;
  }
}

DataOutputFile::DataOutputFile(int descriptor) : descriptor_(descriptor) {}

DataOutputFile::~DataOutputFile() { ::close(descriptor_); }

std::uint64_t DataOutputFile::Write(const void* data, std::uint64_t count) {
  const auto* from = static_cast<const unsigned char*>(data);
  std::uint64_t written = 0;
  while (written < count) {
    const ssize_t put = ::write(descriptor_, from + written, count - written);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      break; // the count tells the caller how far it got
    }
    if (put == 0)
      break;
    written += static_cast<std::uint64_t>(put);
  }
  return written;
}

} // namespace Tarsel::Core
