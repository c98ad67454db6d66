#include <Tarsel/Core/DataOutputFile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>

#include <Tarsel/CallStack.h>
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/Folder.h>
#include <Tarsel/Core/Pipes.h>
#include <Tarsel/Exception.h>
#include <Tarsel/Throw.h>

#include "DescriptorIdentity.h"
#include "OpenFile.h"
#include "PageAlignedBuffer.h"
#include "SystemCalls.h"
#include "SystemError.h"
#include "TemporaryNames.h"

namespace Tarsel::Core {

namespace {

// The names of the extended attributes of the open file, ACLs among them;
// none where the file system has none.
std::vector<std::string> AttributeNames(int descriptor) {
  for (;;) {
    const ssize_t size = ::flistxattr(descriptor, nullptr, 0);
    if (size <= 0)
      return {};
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(descriptor, names.data(), names.size());
    if (got < 0 && errno == ERANGE)
      continue; // one was added meanwhile
    if (got < 0)
      return {};
    std::vector<std::string> result;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = names.find('\0', at);
      result.push_back(names.substr(at, end - at));
      at = end + 1;
    }
    return result;
  }
}

bool AttributeValue(int descriptor, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(descriptor, name.c_str(), nullptr, 0);
    if (size < 0)
      return false;
    value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(descriptor, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE)
      return false;
  }
}

std::string AttributeInWords(const std::string& name) {
  return name == "system.posix_acl_access" ? "its ACL" : "the extended attribute " + name;
}

[[noreturn]] void ThrowWriteFailed(const ioPath& destination, int error) {
  IOException exception;
  exception << ErrorDescription("Write '" + destination.utf8string() + "' failed") << boost::errinfo_errno(error)
            << ErrorCallStack(GetCallStack());
  TARSEL_THROW(exception);
}

} // namespace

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

boost::intrusive_ptr<DataOutputFile> DataOutputFile::FromDescriptor(int descriptor, const ioPath& name) {
  const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (own < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", name, errno);
  auto output = Adopt(name, own);
  // Into a pipe, each write fills as much as the pipe holds.
  output->bufferSize_ = std::max(kBufferSize, static_cast<std::uint64_t>(PipeCapacity(own)));
  return output;
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::CreateBeside(const ioPath& target, mode_t mode) {
  std::string name;
  auto folder = Folder::OfFile(target, name, "Cannot create");
  return CreateBeside(std::move(folder), name, target, mode);
}

boost::intrusive_ptr<DataOutputFile> DataOutputFile::CreateBeside(boost::intrusive_ptr<const Folder> folder,
                                                                  const std::string& name, const ioPath& target,
                                                                  mode_t mode) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", target, EISDIR);
  if (std::strlen(name.c_str()) != name.size())
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", target, EINVAL);
  // Where names cannot be removed, the new file would stay whatever came
  // of it.
  if (folder->AppendOnly())
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", target, EPERM);
  const int at = folder->Descriptor();
  std::string temporaryName;
  int descriptor = detail::system::openat(at, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without nameless files: a hidden name, made as
    // mkostemp makes one, but in the folder already open.
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
      temporaryName = detail::NewTemporaryName();
      descriptor = detail::system::openat(at, temporaryName.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (descriptor < 0 && errno != EEXIST)
        break;
    }
  }
  if (descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", target, errno);
  // Held locked until it is in place or gone: a later run that finds it
  // under its hidden name knows it is at work, not left behind.
  const int lock = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (lock >= 0)
      ::close(lock);
    ::close(descriptor);
    if (!temporaryName.empty())
      ::unlinkat(at, temporaryName.c_str(), 0);
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", target, error);
  }
  boost::intrusive_ptr<DataOutputFile> file;
  try {
    file = Adopt(target, descriptor);
  } catch (...) {
    if (!temporaryName.empty())
      ::unlinkat(at, temporaryName.c_str(), 0);
    ::close(lock);
    throw;
  }
  file->folderHandle_ = std::move(folder);
  file->folder_ = at;
  file->lock_ = lock;
  file->name_ = name;
  file->temporaryName_ = std::move(temporaryName);
  return file;
}

DataOutputFile::DataOutputFile(ioPath path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

// A caller that never finishes (one leaving by an exception) still gets
// every byte it wrote into the file, as far as the system takes them; a
// file that was to replace another leaves nothing behind instead.
DataOutputFile::~DataOutputFile() {
  if (folder_ < 0)
    WriteOutBuffer();
  Close();
  DropTemporaryName();
  // The folder is the handle's to close; the lock goes last, with the name.
  if (lock_ >= 0)
    ::close(lock_);
}

ioPath DataOutputFile::TemporaryPath() const {
  return temporaryName_.empty() ? ioPath() : folderHandle_->PathOf(temporaryName_);
}

void DataOutputFile::DropTemporaryName() noexcept {
  if (!temporaryName_.empty() && !replaced_)
    ::unlinkat(folder_, temporaryName_.c_str(), 0);
  temporaryName_.clear();
}

std::vector<std::string> DataOutputFile::KeepAttributesOf(const DataInputFile& original) {
  const FileStatus& status = original.StatusAtOpen();
  const FileStatus mine = detail::StatusOf(descriptor_, path_);
  std::vector<std::string> lost;
  // Owner and group first: a change of owner clears the set-user-ID bit
  // and file capabilities, which come after.
  const bool ownerKept = status.owner == mine.owner || ::fchown(descriptor_, status.owner, static_cast<gid_t>(-1)) == 0;
  if (!ownerKept)
    lost.push_back("its owner");
  const bool groupKept = status.group == mine.group || ::fchown(descriptor_, static_cast<uid_t>(-1), status.group) == 0;
  if (!groupKept)
    lost.push_back("its group");

  const std::vector<std::string> names = AttributeNames(original.descriptor_);
  // What the folder gave the new file (a default ACL) and the original
  // lacks goes.
  for (const std::string& name : AttributeNames(descriptor_))
    if (std::find(names.begin(), names.end(), name) == names.end() && ::fremovexattr(descriptor_, name.c_str()) != 0)
      lost.push_back(AttributeInWords(name));
  std::string value;
  for (const std::string& name : names)
    if (!AttributeValue(original.descriptor_, name, value) ||
        ::fsetxattr(descriptor_, name.c_str(), value.data(), value.size(), 0) != 0)
      lost.push_back(AttributeInWords(name));

  // Last, so that the group bits of an ACL are the original's too.
  std::uint32_t mode = status.mode & 07777;
  if (!ownerKept || !groupKept)
    mode &= ~static_cast<std::uint32_t>(S_ISUID | S_ISGID);
  if (::fchmod(descriptor_, static_cast<mode_t>(mode)) != 0)
    lost.push_back("its permissions");
  return lost;
}

void DataOutputFile::ReplaceTarget(bool durable) { Replace(nullptr, Placing::Replacing, durable); }

bool DataOutputFile::TakeFreeName(bool durable) { return Replace(nullptr, Placing::OnlyIfFree, durable); }

bool DataOutputFile::ReplaceTargetIfUnchanged(const DataInputFile& original, bool durable) {
  return Replace(&original, Placing::Exchanging, durable);
}

std::string DataOutputFile::LinkIntoFolder() {
  for (int attempt = 0;; ++attempt) {
    const std::string name = detail::NewTemporaryName();
    // By the descriptor where the caller may (CAP_DAC_READ_SEARCH), else
    // through the process's own view of it.
    if (detail::system::linkat(descriptor_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0)
      return name;
    if (errno == ENOENT || errno == EPERM) {
      const std::string self = "/proc/self/fd/" + std::to_string(descriptor_);
      if (detail::system::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return name;
    }
    if (errno != EEXIST || attempt == 100)
      TARSEL_THROW_SYSTEM_ERROR("Cannot replace", path_, errno);
  }
}

bool DataOutputFile::StillNames(const DataInputFile& original) const {
  struct stat named {};
  if (::fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  return detail::StatusFrom(named).identity == original.StatusAtOpen().identity &&
         original.CurrentStatus().UntouchedSince(original.StatusAtOpen());
}

bool DataOutputFile::HoldsTheOriginal(const DataInputFile& original) const {
  struct stat held {};
  if (::fstatat(folder_, temporaryName_.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  const FileStatus& atOpen = original.StatusAtOpen();
  const FileStatus now = original.CurrentStatus();
  // The exchange itself moves the change time; size, modification time and
  // links tell a write or a new link since.
  return detail::StatusFrom(held).identity == atOpen.identity && now.SameContentAs(atOpen) &&
         now.links == atOpen.links;
}

bool DataOutputFile::Replace(const DataInputFile* original, Placing placing, bool durable) {
  if (folder_ < 0) {
    Finish();
    return true;
  }
  if (replaced_)
    return true;
  Finish();
  if (durable && detail::system::fsync(descriptor_) != 0) {
    error_ = errno;
    ThrowWriteFailed(Destination(), error_);
  }
  if (temporaryName_.empty())
    temporaryName_ = LinkIntoFolder();
  // Errors that a file system reports only at close show before the file
  // takes the target's place, not after.
  const int closed = detail::system::close(descriptor_);
  descriptor_ = -1;
  if (closed != 0 && errno != EINTR) {
    error_ = errno;
    DropTemporaryName();
    ThrowWriteFailed(Destination(), error_);
  }
  const bool placed = placing == Placing::Exchanging ? Exchange(*original)
                     : placing == Placing::OnlyIfFree ? RenameIfFree()
                                                      : Rename();
  if (placed && durable && detail::system::fsync(folder_) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot make the new name durable of", path_, errno);
  return placed;
}

bool DataOutputFile::Rename() {
  detail::system::BeforeReplacing();
  if (detail::system::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
    const int error = errno;
    DropTemporaryName();
    TARSEL_THROW_SYSTEM_ERROR("Cannot replace", path_, error);
  }
  replaced_ = true;
  temporaryName_.clear();
  return true;
}

bool DataOutputFile::RenameIfFree() {
  detail::system::BeforeReplacing();
  int error = 0;
  if (detail::system::renameat2(folder_, temporaryName_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) != 0) {
    error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
      // A second name fails as well where one is taken; the first then goes.
      error = detail::system::linkat(folder_, temporaryName_.c_str(), folder_, name_.c_str(), 0) == 0 ? 0 : errno;
      if (error == 0) {
        DropTemporaryName();
        replaced_ = true;
        return true;
      }
    }
  }
  if (error == EEXIST) {
    DropTemporaryName();
    return false;
  }
  if (error != 0) {
    DropTemporaryName();
    TARSEL_THROW_SYSTEM_ERROR("Cannot replace", path_, error);
  }
  replaced_ = true;
  temporaryName_.clear();
  return true;
}

// The new file and the target trade names in one step, so that the check
// that the target is still the file that was read comes after the step, not
// before it: a change that slipped in is seen, and the names traded back.
bool DataOutputFile::Exchange(const DataInputFile& original) {
  if (!original.CurrentStatus().UntouchedSince(original.StatusAtOpen())) {
    DropTemporaryName();
    return false;
  }
  detail::system::BeforeReplacing();
  if (detail::system::renameat2(folder_, temporaryName_.c_str(), folder_, name_.c_str(), RENAME_EXCHANGE) != 0) {
    const int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
      // A file system that cannot trade names: checked, then renamed, and
      // what comes between the two is not seen.
      if (!StillNames(original)) {
        DropTemporaryName();
        return false;
      }
      return Rename();
    }
    DropTemporaryName();
    if (error == ENOENT)
      return false; // the target went meanwhile
    TARSEL_THROW_SYSTEM_ERROR("Cannot replace", path_, error);
  }
  if (!HoldsTheOriginal(original)) {
    if (detail::system::renameat2(folder_, temporaryName_.c_str(), folder_, name_.c_str(), RENAME_EXCHANGE) != 0) {
      // Both files are still there, under each other's names: nothing is
      // lost, and the message says where the other one is.
      const int error = errno;
      replaced_ = true;
      const std::string where = TemporaryPath().utf8string();
      temporaryName_.clear();
      TARSEL_THROW_SYSTEM_ERROR(("Cannot put back (it is now '" + where + "')").c_str(), path_, error);
    }
    DropTemporaryName();
    return false;
  }
  replaced_ = true;
  // The old file's other name goes; the old file, still open, is locked.
  const std::string oldName = std::exchange(temporaryName_, std::string());
  if (::unlinkat(folder_, oldName.c_str(), 0) != 0)
    TARSEL_THROW_SYSTEM_ERROR(("Cannot remove the old file, now '" + folderHandle_->PathOf(oldName).utf8string() +
                               "', of").c_str(),
                              path_, errno);
  return true;
}

void DataOutputFile::SetPermissions(std::uint32_t permissions) {
  if (::fchmod(descriptor_, static_cast<mode_t>(permissions)) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", path_, errno);
}

void DataOutputFile::Empty() {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot create", path_, errno);
  if (S_ISREG(status.st_mode) && status.st_size != 0 && ::ftruncate(descriptor_, 0) != 0)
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

std::uint64_t DataOutputFile::RoomBeforeWritingOut() const noexcept {
  // The buffer fills up to the next multiple of its size in the file, so
  // that every block but the first starts on a page of its own.
  return bufferSize_ - written_ % bufferSize_ - buffered_;
}

bool DataOutputFile::Writable() noexcept {
  if (error_ != 0)
    return false;
  if (descriptor_ < 0 || finished_) {
    error_ = EBADF;
    return false;
  }
  return true;
}

std::uint64_t DataOutputFile::Write(const void* data, std::uint64_t count) {
  const auto* from = static_cast<const unsigned char*>(data);
  window_ = 0;
  if (!Writable())
    return 0;
  if (!wroteBefore_) {
    wroteBefore_ = true;
    const std::uint64_t put = WriteToSystem(from, count);
    written_ += put;
    return put;
  }
  if (!buffer_)
    buffer_ = std::make_unique<detail::PageAlignedBuffer>(bufferSize_ + kMaxWindow);
  std::uint64_t taken = 0;
  while (taken < count) {
    const std::uint64_t room = RoomBeforeWritingOut();
    const std::uint64_t step = std::min(room, count - taken);
    std::memcpy(buffer_->get() + buffered_, from + taken, step);
    buffered_ += step;
    taken += step;
    if (step == room && !WriteOutBuffer())
      return 0;
  }
  return count;
}

DataOutputFile::WindowBytes DataOutputFile::Window(std::size_t atLeast) {
  if (atLeast > kMaxWindow)
    throw std::length_error("DataOutputFile::Window: more than kMaxWindow bytes asked for");
  if (!buffer_)
    buffer_ = std::make_unique<detail::PageAlignedBuffer>(bufferSize_ + kMaxWindow);
  // Where less is left before the buffer is written out, the window runs on
  // into the spare bytes behind it, and Commit moves what lands there to
  // the front: the blocks the system gets are those Write would give it.
  window_ = std::max(static_cast<std::size_t>(RoomBeforeWritingOut()), atLeast);
  return {buffer_->get() + buffered_, window_};
}

std::uint64_t DataOutputFile::Commit(std::size_t used) {
  if (used > window_)
    throw std::length_error("DataOutputFile::Commit: more bytes than the window offered");
  window_ = 0;
  if (!Writable())
    return 0;
  if (!wroteBefore_) {
    // As the first Write does: straight to the system (the window begins
    // the empty buffer).
    wroteBefore_ = true;
    const std::uint64_t put = used == 0 ? 0 : WriteToSystem(buffer_->get(), used);
    written_ += put;
    return put;
  }
  const std::uint64_t room = RoomBeforeWritingOut();
  if (used < room) {
    buffered_ += used;
    return used;
  }
  const std::uint64_t block = buffered_ + room;
  const std::uint64_t beyond = used - room;
  buffered_ = block;
  if (!WriteOutBuffer())
    return 0;
  std::memmove(buffer_->get(), buffer_->get() + block, static_cast<std::size_t>(beyond));
  buffered_ = beyond;
  return used;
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
  window_ = 0;
  WriteOutBuffer();
  // A new file without a name yet would be gone once closed.
  if (folder_ < 0)
    Close();
  finished_ = true;
  if (error_ != 0)
    ThrowWriteFailed(Destination(), error_);
}

} // namespace Tarsel::Core
