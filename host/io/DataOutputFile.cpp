#include <Tarsel/Core/DataOutputFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <algorithm>
#include <cstring>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <Tarsel/CallStack.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include "DescriptorIdentity.h"
#include "OpenFile.h"
#include "PageAlignedBuffer.h"
#include "SystemCalls.h"
#include "SystemError.h"

namespace Tarsel::Core {

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Adopt(const ioPath& path, int descriptor, const ioPath& target) {
  try {
    return boost::intrusive_ptr<DataOutputFile>(new DataOutputFile(path, descriptor, target));
  } catch (...) {
    ::close(descriptor);
    if (target.size() != 0)
      ::unlink(path.c_str());
    throw;
  }
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Create(const ioPath& path) {
  return Adopt(path, detail::OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, "Cannot create"));
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::Open(const ioPath& path) {
  return Adopt(path, detail::OpenFile(path, O_WRONLY | O_CREAT, "Cannot create"));
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::FromDescriptor(int descriptor, const ioPath& name) {
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", name, errno);
  return Adopt(name, own);
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::CreateBeside(const ioPath& target) {
  const std::string path = target.utf8string();
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", random());
    // Hidden, and named for what it will become.
    const ioPath temporary(directory + "." + name + suffix);
    try {
      return Adopt(temporary, detail::OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL, "Cannot create"), target);
    } catch (const IOException& refused) {
      const int* error = boost::get_error_info<boost::errinfo_errno>(refused);
      if (error == nullptr || *error != EEXIST || attempt == 100)
        throw;
    }
  }
}

DataOutputFile::DataOutputFile(ioPath path, int descriptor, ioPath target)
    : path_(std::move(path)), descriptor_(descriptor), target_(std::move(target)), temporary_(target_.size() != 0) {}

// A caller that never finishes (one leaving by an exception) still gets
// every byte it wrote into the file, as far as the system takes them; a
// file that was to replace another is removed instead.
DataOutputFile::~DataOutputFile() {
  if (!temporary_)
    WriteOutBuffer();
  Close();
  if (temporary_)
    ::unlink(path_.c_str());
}

void DataOutputFile::ReplaceTarget() {
  Finish();
  if (!temporary_)
    return;
  if (::rename(path_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    ::unlink(path_.c_str());
    temporary_ = false;
    TARSEL_THROW_SYSTEM_ERROR("Cannot replace", target_, error);
  }
  temporary_ = false;
}

void DataOutputFile::SetPermissions(std::uint32_t permissions) {
  if (::fchmod(descriptor_, static_cast<mode_t>(permissions)) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", path_, errno);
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
    exception << ErrorDescription("Write '" + Destination().utf8string() + "' failed") << boost::errinfo_errno(error_)
              << ErrorCallStack(GetCallStack());
    TARSEL_THROW(exception);
  }
}

} // namespace Tarsel::Core
