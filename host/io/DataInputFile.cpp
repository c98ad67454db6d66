#include <Tarsel/Core/DataInputFile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <Tarsel/Core/Folder.h>
#include <Tarsel/Core/Pipes.h>

#include "DescriptorIdentity.h"
#include "OpenFile.h"
#include "PageAlignedBuffer.h"
#include "SystemError.h"

namespace Tarsel::Core {

namespace {

// Linux opens a directory for reading without complaint; refuse it here,
// where the caller can still be told which path was wrong.
int RefuseDirectory(int descriptor, const ioPath& path) {
  struct stat status {};
  const int error = ::fstat(descriptor, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    ::close(descriptor);
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", path, error);
  }
  return descriptor;
}

// Never through a link as the last component, never waiting for a FIFO's
// writer, never taking a terminal as the controlling one.
constexpr int kToReplace = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

int OpenForReading(const ioPath& path) { return RefuseDirectory(detail::OpenFile(path, O_RDONLY, "Cannot open"), path); }

} // namespace

boost::intrusive_ptr<DataInputFile> DataInputFile::Create(const ioPath& path) {
  return Adopt(path, OpenForReading(path));
}

boost::intrusive_ptr<DataInputFile> DataInputFile::OpenToReplace(const ioPath& path) {
  return AdoptWaiting(path, detail::OpenFile(path, kToReplace, "Cannot open"));
}

boost::intrusive_ptr<DataInputFile> DataInputFile::OpenToReplace(const Folder& folder, const std::string& name,
                                                                 const ioPath& shown) {
  if (name.empty() || name.find('/') != std::string::npos || std::strlen(name.c_str()) != name.size())
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", shown, EINVAL);
  int descriptor;
  do
    descriptor = ::openat(folder.Descriptor(), name.c_str(), kToReplace | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", shown, errno);
  return AdoptWaiting(shown, descriptor);
}

boost::intrusive_ptr<DataInputFile> DataInputFile::AdoptWaiting(const ioPath& path, int descriptor) {
  // Reads of a file that turns out to be one to convert wait as usual.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(descriptor);
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", path, error);
  }
  return Adopt(path, descriptor);
}

boost::intrusive_ptr<DataInputFile> DataInputFile::FromDescriptor(int descriptor, const ioPath& name) {
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", name, errno);
  auto input = Adopt(name, RefuseDirectory(own, name));
  // From a pipe, each read takes as much as the pipe holds.
  if ((input->statusAtOpen_.mode & S_IFMT) == S_IFIFO)
    input->readAhead_ = std::max(kReadAhead, static_cast<std::uint64_t>(PipeCapacity(own)));
  return input;
}

boost::intrusive_ptr<DataInputFile> DataInputFile::Adopt(const ioPath& path, int descriptor) {
  // The constructor takes the status; the descriptor is closed here if it throws.
  try {
    return boost::intrusive_ptr<DataInputFile>(new DataInputFile(path, descriptor));
  } catch (...) {
    ::close(descriptor);
    throw;
  }
}

DataInputFile::DataInputFile(ioPath path, int descriptor)
    : path_(std::move(path)), descriptor_(descriptor), statusAtOpen_(detail::StatusOf(descriptor_, path_)) {
  // A descriptor handed over may stand anywhere in its file; a pipe has no place.
  const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
  origin_ = at < 0 ? 0 : static_cast<std::uint64_t>(at);
  // A small file is read ahead in a buffer of its own size's order: one of
  // the whole size would be mapped and unmapped for a few bytes.
  if (statusAtOpen_.IsRegular() && statusAtOpen_.size < kReadAhead / 8)
    readAhead_ = kReadAhead / 8;
}

DataInputFile::~DataInputFile() { ::close(descriptor_); }

namespace {

// Reads until `count` bytes or the end, retrying what a signal interrupts:
// `readSome(into, count, delivered)` is one read or pread.
template <typename ReadSome>
std::uint64_t ReadFully(unsigned char* into, std::uint64_t count, const ioPath& path, ReadSome readSome) {
  std::uint64_t delivered = 0;
  while (delivered < count) {
    const ssize_t got = readSome(into + delivered, count - delivered, delivered);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      TARSEL_THROW_SYSTEM_ERROR("Cannot read", path, errno);
    }
    if (got == 0)
      break;
    delivered += static_cast<std::uint64_t>(got);
  }
  return delivered;
}

} // namespace

std::uint64_t DataInputFile::ReadFromSystem(unsigned char* into, std::uint64_t count) {
  return ReadFully(into, count, path_, [this](unsigned char* at, std::uint64_t left, std::uint64_t) {
    return ::read(descriptor_, at, left);
  });
}

std::uint64_t DataInputFile::Read(void* buffer, std::uint64_t count) {
  const std::uint64_t delivered = ReadBuffered(buffer, count);
  position_ += delivered;
  return delivered;
}

std::uint64_t DataInputFile::ReadBuffered(void* buffer, std::uint64_t count) {
  auto* into = static_cast<unsigned char*>(buffer);
  std::uint64_t delivered = 0;
  if (peekedBegin_ < peeked_.size()) {
    delivered = std::min<std::uint64_t>(count, peeked_.size() - peekedBegin_);
    std::memcpy(into, peeked_.data() + peekedBegin_, delivered);
    peekedBegin_ += delivered;
  }
  while (delivered < count) {
    if (bufferBegin_ == bufferEnd_) {
      const std::uint64_t wanted = count - delivered;
      bufferOffset_ += bufferEnd_;
      bufferBegin_ = bufferEnd_ = 0;
      // A request as large as the buffer gains nothing from a copy, and the
      // first one goes straight to the system: a caller that only looks at
      // the head of a file must not pay for reading far beyond it.
      if (wanted >= readAhead_ || !readBefore_) {
        readBefore_ = true;
        const std::uint64_t got = ReadFromSystem(into + delivered, wanted);
        bufferOffset_ += got;
        return delivered + got;
      }
      if (!buffer_)
        buffer_ = std::make_unique<detail::PageAlignedBuffer>(readAhead_);
      // Up to the next multiple of the buffer's size in the file: the system
      // copies whole pages faster than pieces of two.
      bufferEnd_ = ReadFromSystem(buffer_->get(), readAhead_ - bufferOffset_ % readAhead_);
      if (bufferEnd_ == 0)
        break;
    }
    const std::uint64_t step = std::min(count - delivered, bufferEnd_ - bufferBegin_);
    std::memcpy(into + delivered, buffer_->get() + bufferBegin_, step);
    bufferBegin_ += step;
    delivered += step;
  }
  return delivered;
}

std::string DataInputFile::Peek(std::uint64_t count) {
  readBefore_ = true;
  // What was peeked before and what the buffer holds come first: both move
  // into peeked_, and the rest comes from the system.
  peeked_.erase(0, peekedBegin_);
  peekedBegin_ = 0;
  if (peeked_.size() < count && bufferBegin_ < bufferEnd_) {
    peeked_.append(reinterpret_cast<const char*>(buffer_->get() + bufferBegin_), bufferEnd_ - bufferBegin_);
    bufferOffset_ += bufferEnd_;
    bufferBegin_ = bufferEnd_ = 0;
  }
  // In steps, for a count may stand for "all of it", each read into the
  // read-ahead buffer, empty by now, and appended: peeked_ grown first would
  // be cleared for the whole step, every page of it, for the few bytes a
  // small file holds.
  constexpr std::size_t kStep = 64 * 1024;
  static_assert(kStep <= kReadAhead);
  while (peeked_.size() < count) {
    const std::size_t had = peeked_.size();
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(count - had, std::min<std::uint64_t>(kStep, readAhead_)));
    if (!buffer_)
      buffer_ = std::make_unique<detail::PageAlignedBuffer>(readAhead_);
    const std::uint64_t got = ReadFromSystem(buffer_->get(), step);
    peeked_.append(reinterpret_cast<const char*>(buffer_->get()), static_cast<std::size_t>(got));
    bufferOffset_ += bufferEnd_ + got;
    bufferBegin_ = bufferEnd_ = 0;
    if (got < step)
      break; // the end of the input
  }
  return peeked_.substr(0, static_cast<std::size_t>(count));
}

std::uint64_t DataInputFile::ReadAt(void* buffer, std::uint64_t count, std::uint64_t offset) const {
  return ReadFully(static_cast<unsigned char*>(buffer), count, path_,
                   [this, offset](unsigned char* at, std::uint64_t left, std::uint64_t delivered) {
                     return ::pread(descriptor_, at, left, static_cast<off_t>(origin_ + offset + delivered));
                   });
}

std::uint64_t DataInputFile::DataEndFrom(std::uint64_t offset) const {
  const std::uint64_t size = CurrentStatus().size;
  const std::uint64_t end = size > origin_ ? size - origin_ : 0;
  // A hole is taken as one only once its first bytes read as zeros: a
  // file system may tell a hole where data is still on its way to disk.
  constexpr std::size_t kProbe = 4096;
  unsigned char probe[kProbe];
  for (std::uint64_t from = offset; from < end;) {
    // SEEK_HOLE moves the descriptor's place, which the stream's reads
    // share: it is put back at once.
    const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
    const off_t hole = at < 0 ? -1 : ::lseek(descriptor_, static_cast<off_t>(origin_ + from), SEEK_HOLE);
    if (at >= 0 && ::lseek(descriptor_, at, SEEK_SET) < 0)
      TARSEL_THROW_SYSTEM_ERROR("Cannot seek in", path_, errno);
    // None told (ENXIO: past the end, or a file system without holes).
    if (hole < 0 || static_cast<std::uint64_t>(hole) < origin_ + from)
      return end;
    const std::uint64_t start = static_cast<std::uint64_t>(hole) - origin_;
    if (start >= end)
      return end;
    const std::uint64_t got = ReadAt(probe, kProbe, start);
    if (std::all_of(probe, probe + got, [](unsigned char byte) { return byte == 0; }))
      return start;
    from = start + got;
  }
  return end;
}

FileIdentity DataInputFile::Identity() const { return detail::IdentityOf(descriptor_, path_); }

std::uint32_t DataInputFile::Permissions() const {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot examine", path_, errno);
  return static_cast<std::uint32_t>(status.st_mode & 07777);
}

FileStatus DataInputFile::CurrentStatus() const { return detail::StatusOf(descriptor_, path_); }

bool DataInputFile::TryLock() {
  int result;
  do
    result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0)
    return true;
  if (errno == EWOULDBLOCK)
    return false;
  TARSEL_THROW_SYSTEM_ERROR("Cannot lock", path_, errno);
}

void DataInputFile::Seek(std::uint64_t position) {
  position_ = position;
  peeked_.clear();
  peekedBegin_ = 0;
  // Within what the buffer holds, moving costs nothing.
  if (position >= bufferOffset_ && position <= bufferOffset_ + bufferEnd_) {
    bufferBegin_ = position - bufferOffset_;
    return;
  }
  if (::lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot seek in", path_, errno);
  bufferOffset_ = position;
  bufferBegin_ = bufferEnd_ = 0;
}

} // namespace Tarsel::Core
