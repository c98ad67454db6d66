/*
 * Keeps a folder open by its descriptor and looks up entries relative to it, so that renaming the
 * folder does not lead later steps elsewhere. The functions that open a folder hand the new
 * descriptor to Adopt, which wraps it in a reference-counted Folder whose destructor closes it.
 * The stored path serves error descriptions and PathOf, not lookups. RemoveLeftovers combines
 * Names, StatusOf and a file lock to clear away abandoned temporary files.
 */
#include <Tarsel/Core/Folder.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "DescriptorIdentity.h"
#include "SystemError.h"
#include "TemporaryNames.h"

namespace Tarsel::Core {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Starts again when a signal interrupts the open. On failure errno is still that of the last try,
// which callers read at once.
int OpenRetrying(int at, const char* name, int flags) {
  int descriptor;
  do
    descriptor = ::openat(at, name, flags);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

// Closes a descriptor on every way out unless released.
struct OwnedDescriptor {
  int descriptor;
  ~OwnedDescriptor() {
    if (descriptor >= 0)
      ::close(descriptor);
  }
  // Leaves -1 behind, which the destructor skips, so the descriptor is closed by its new owner
  // alone.
  int Release() noexcept { return std::exchange(descriptor, -1); }
};

} // namespace

Folder::Folder(ioPath path, int descriptor) noexcept : path_(std::move(path)), descriptor_(descriptor) {}

Folder::~Folder() { ::close(descriptor_); }

boost::intrusive_ptr<Folder> Folder::Adopt(ioPath path, int descriptor) {
  // Ownership passes at the call: if allocating the Folder throws, the descriptor is closed here.
  // Once the Folder exists its destructor does that, hence the Release.
  OwnedDescriptor owned{descriptor};
  boost::intrusive_ptr<Folder> folder(new Folder(std::move(path), descriptor));
  owned.Release();
  return folder;
}

boost::intrusive_ptr<Folder> Folder::Open(const ioPath& path) {
  // openat would stop at a zero byte and open another folder than the one named, so such a path
  // gets EINVAL. An empty path gets ENOENT.
  if (path.size() == 0 || std::strlen(path.c_str()) != path.size())
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", path, path.size() == 0 ? ENOENT : EINVAL);
  const int descriptor = OpenRetrying(AT_FDCWD, path.c_str(), kFolderFlags);
  if (descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", path, errno);
  return Adopt(path, descriptor);
}

boost::intrusive_ptr<Folder> Folder::OfFile(const ioPath& path, std::string& name, const char* action) {
  const std::string whole = path.utf8string();
  if (std::strlen(path.c_str()) != path.size())
    TARSEL_THROW_SYSTEM_ERROR(action, path, EINVAL);
  // Splits at the last slash: "/a/b" gives folder "/a" and name "b", "/b" gives "/" and "b", and a
  // bare "b" gives "." and "b".
  const std::size_t slash = whole.rfind('/');
  name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  // A path such as "a/" or "a/.." ends in no file name, so it is refused as a directory before
  // anything is opened.
  if (name.empty() || name == "." || name == "..")
    TARSEL_THROW_SYSTEM_ERROR(action, path, EISDIR);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
  const int descriptor = OpenRetrying(AT_FDCWD, folder.c_str(), kFolderFlags);
  // Told by the file the caller named, not by its folder.
  if (descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR(action, path, errno);
  return Adopt(ioPath(folder), descriptor);
}

boost::intrusive_ptr<Folder> Folder::OpenChild(const std::string& name, const FileIdentity& expected) const {
  const ioPath shown = PathOf(name);
  OwnedDescriptor child{OpenRetrying(descriptor_, name.c_str(), kFolderFlags | O_NOFOLLOW)};
  if (child.descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", shown, errno);
  // The name may have come to mean another folder since the caller learned its identity. The check
  // is made on the open descriptor, which can no longer change its file.
  if (detail::IdentityOf(child.descriptor, shown) != expected)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", shown, ESTALE);
  return Adopt(shown, child.Release());
}

boost::intrusive_ptr<Folder> Folder::OpenParent(const ioPath& parentPath, const FileIdentity& expected) const {
  // ".." is resolved from the open folder, so it gives the parent the folder has now; the identity
  // check catches a folder that was moved.
  OwnedDescriptor parent{OpenRetrying(descriptor_, "..", kFolderFlags | O_NOFOLLOW)};
  if (parent.descriptor < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", parentPath, errno);
  if (detail::IdentityOf(parent.descriptor, parentPath) != expected)
    TARSEL_THROW_SYSTEM_ERROR("Cannot open", parentPath, ESTALE);
  return Adopt(parentPath, parent.Release());
}

std::vector<std::string> Folder::Names() const {
  // A description of its own: reading moves its offset, not the folder's.
  const int own = OpenRetrying(descriptor_, ".", kFolderFlags);
  if (own < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot read the folder", path_, errno);
  // On success the DIR owns the descriptor and closedir closes it; on failure it is still ours to
  // close.
  std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(own));
  if (!directory) {
    // Saved first because close may change errno.
    const int error = errno;
    ::close(own);
    TARSEL_THROW_SYSTEM_ERROR("Cannot read the folder", path_, error);
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // be zero before each call.
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  if (errno != 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot read the folder", path_, errno);
  return names;
}

std::optional<FileStatus> Folder::StatusOf(const std::string& name) const {
  // A symbolic link is described itself, not what it points to.
  struct stat status {};
  if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
    return detail::StatusFrom(status);
  // A missing name is an answer, not a failure.
  if (errno == ENOENT)
    return std::nullopt;
  TARSEL_THROW_SYSTEM_ERROR("Cannot examine", PathOf(name), errno);
}

FileStatus Folder::Status() const { return detail::StatusOf(descriptor_, path_); }

bool Folder::AppendOnly() const noexcept {
  int flags = 0;
  // A file system without these flags keeps none of them.
  return ::ioctl(descriptor_, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

std::size_t Folder::RemoveLeftovers() const {
  std::size_t removed = 0;
  // Names has read the whole list beforehand, so removing entries does not disturb the reading.
  for (const std::string& name : Names()) {
    if (!IsTemporaryName(name))
      continue;
    const std::optional<FileStatus> status = StatusOf(name);
    if (!status || !status->IsRegular())
      continue;
    // A replacement at work holds its new file, and the old one once
    // exchanged, locked: only one that ended without finishing lets go.
    OwnedDescriptor file{OpenRetrying(descriptor_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    // Between StatusOf and the open the name may have passed to another file; that one is left
    // alone.
    if (file.descriptor < 0 || detail::IdentityOf(file.descriptor, PathOf(name)) != status->identity)
      continue;
    // LOCK_NB makes a file still in use be skipped rather than waited for.
    if (::flock(file.descriptor, LOCK_EX | LOCK_NB) != 0)
      continue;
    // The lock is held until after the removal, as the descriptor closes at the end of each round.
    // A refused removal is not counted and does not stop the rest.
    if (::unlinkat(descriptor_, name.c_str(), 0) == 0)
      ++removed;
  }
  return removed;
}

bool Folder::IsTemporaryName(const std::string& name) noexcept { return detail::IsTemporaryName(name); }

ioPath Folder::PathOf(const std::string& name) const {
  const std::string folder = path_.utf8string();
  return ioPath(folder.back() == '/' ? folder + name : folder + "/" + name);
}

} // namespace Tarsel::Core
