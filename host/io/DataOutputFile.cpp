#include <Tarsel/Core/DataOutputFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>

#include <Tarsel/CallStack.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include "DescriptorIdentity.h"
#include "OpenFile.h"
#include "PageAlignedBuffer.h"
#include "SystemCalls.h"
#include "SystemError.h"

namespace Tarsel::Core {

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Adopt(const ioPath& path, int descriptor) {
  try {
    return boost::intrusive_ptr<DataOutputFile>(new DataOutputFile(path, descriptor));
  } catch (...) {
    ::close(descriptor);
    throw;
  }
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Create(const ioPath& path) {
  return Adopt(path, detail::OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, "Cannot create"));
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Open(const ioPath& path) {
  return Adopt(path, detail::OpenFile(path, O_WRONLY | O_CREAT, "Cannot create"));
}

DataOutputFile::DataOutputFile(ioPath path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

// A caller that never finishes (one leaving by an exception) still gets
// every byte it wrote into the file, as far as the system takes them.
DataOutputFile::~DataOutputFile() {
  WriteOutBuffer();
  Close();
}

void DataOutputFile::Empty() {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", path_, errno);
  if (S_ISREG(status.st_mode) && ::ftruncate(descriptor_, 0) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", path_, errno);
}

FileIdentity DataOutputFile::Identity() const { return detail::IdentityOf(descriptor_, path_); }

std::uint64_t DataOutputFile::WriteToSystem(const unsigned char* data, std::uint64_t count) noexcept {
  std::uint64_t written = 0;
  while (written < count) {
    const ssize_t put = detail::system::write(descriptor_, data + written, count - written);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      // write(2) takes nothing without an error only where it never will.
      error_ = put < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::uint64_t>(put);
  }
  return written;
}

bool DataOutputFile::WriteOutBuffer() noexcept {
  if (buffered_ != 0 && error_ == 0)
    written_ += WriteToSystem(buffer_->get(), buffered_);
  buffered_ = 0;
  return error_ == 0;
}

std::uint64_t DataOutputFile::Write(const void* data, std::uint64_t count) {
  const auto* from = static_cast<const unsigned char*>(data);
  if (error_ != 0)
    return 0;
  if (descriptor_ < 0) {
    error_ = EBADF;
    return 0;
  }
  if (!wroteBefore_) {
    wroteBefore_ = true;
    const std::uint64_t put = WriteToSystem(from, count);
    written_ += put;
    return put;
  }
  if (!buffer_)
    buffer_ = std::make_unique<detail::PageAlignedBuffer>(kBufferSize);
  std::uint64_t taken = 0;
  while (taken < count) {
    // The buffer fills up to the next multiple of its size in the file, so
    // that every block but the first starts on a page of its own.
    const std::uint64_t room = kBufferSize - written_ % kBufferSize - buffered_;
    const std::uint64_t step = std::min(room, count - taken);
    std::memcpy(buffer_->get() + buffered_, from + taken, step);
    buffered_ += step;
    taken += step;
    if (step == room && !WriteOutBuffer())
      return 0;
  }
  return count;
}

void DataOutputFile::Close() noexcept {
  if (descriptor_ < 0)
    return;
  // Linux releases the descriptor even when close reports an error, and an
  // interrupted close is no failure of the data: never close twice.
  if (detail::system::close(descriptor_) != 0 && errno != EINTR && error_ == 0)
    error_ = errno;
  descriptor_ = -1;
}

void DataOutputFile::Finish() {
  WriteOutBuffer();
  Close();
  if (error_ != 0) {
    IOException exception;
    exception << ErrorDescription("Write '" + path_.utf8string() + "' failed") << boost::errinfo_errno(error_)
              << ErrorCallStack(GetCallStack());
    TARSEL_THROW(exception);
  }
}

} // namespace Tarsel::Core
