#include <Tarsel/Core/Folder.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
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

namespace {

// As the system counts them before it gives up with ELOOP.
constexpr int kMostLinks = 40;

void SplitInto(std::deque<std::string>& names, const std::string& path) {
  std::deque<std::string> split;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    std::string name = path.substr(at, slash - at);
    if (!name.empty() && name != ".")
      split.push_back(std::move(name));
    at = slash + 1;
  }
  names.insert(names.begin(), split.begin(), split.end());
}

// Where a walk stands: a folder it holds, or the working folder. The
// folders on the way are held as places only (O_PATH), which asks no more
// than to pass through them; the one that holds the last name is opened
// to be read.
struct Standing {
  int descriptor = AT_FDCWD;
  bool readable = false;
  ~Standing() {
    if (descriptor >= 0)
      ::close(descriptor);
  }
  void MoveTo(int next, bool nextReadable) {
    if (descriptor >= 0)
      ::close(descriptor);
    descriptor = next;
    readable = nextReadable;
  }
};

constexpr int kPassedFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The link `name` in the folder `at`, opened as itself; -1 when `name` is
// no link (errno says what it is).
int OpenLink(int at, const char* name, struct stat& status) {
  OwnedDescriptor link{OpenRetrying(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC)};
  if (link.descriptor < 0)
    return -1;
  if (::fstat(link.descriptor, &status) != 0)
    return -1;
  if (!S_ISLNK(status.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  return link.Release();
}

// Whether a link the walk meets may be followed; `inPath`: a folder of the
// path, rather than its last name.
const char* RefusalOf(int at, const struct stat& link, bool inPath) {
  struct statfs where {};
  if (::fstatfs(at, &where) == 0 && where.f_type == PROC_SUPER_MAGIC)
    return "a link the system makes, in /proc";
  const uid_t caller = ::geteuid();
  if (inPath && link.st_uid != caller && link.st_uid != 0)
    return "a link owned by another user in the path";
  struct stat folder {};
  if (::fstat(at, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 &&
      link.st_uid != caller && link.st_uid != folder.st_uid)
    return inPath ? "a link owned by another user in the path" : "a symbolic link another user owns in a sticky folder";
  return nullptr;
}

// What the link open on `link` holds, read through that descriptor.
std::string TargetOf(int link, const ioPath& shown, const char* action) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
  if (length < 0 || static_cast<std::size_t>(length) >= target.size())
    TARSEL_THROW_SYSTEM_ERROR(action, shown, length < 0 ? errno : ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// The folder `path`, opened to be read, no link on its way followed (ELOOP
// where there is one); ENOSYS where the system lacks openat2.
int OpenWithoutLinks(const std::string& path) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(kFolderFlags);
  how.resolve = RESOLVE_NO_SYMLINKS;
  long descriptor;
  do
    descriptor = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  while (descriptor < 0 && (errno == EINTR || errno == EAGAIN));
  return static_cast<int>(descriptor);
}

// The folder that holds the last name of `path`, each folder on the way
// reached in the one before it, and a link there followed only where
// RefusalOf allows.
int ReachLastName(const std::string& path, std::string& name, bool followLast, bool& throughLink, const ioPath& shown,
                  const char* action) {
  throughLink = false;
  std::deque<std::string> names;
  SplitInto(names, path);
  Standing standing;
  if (names.size() > 1) {
    // Most paths hold no link: the system walks them whole in one call,
    // following none; one that meets a link is walked one folder at a time
    // below, where each is judged.
    const std::size_t slash = path.rfind('/');
    const int folder = OpenWithoutLinks(slash == 0 ? "/" : path.substr(0, slash));
    // Any failure is told by the walk below, which judges a link where
    // the system's refusal does not say (EACCES for a link in a sticky
    // folder, say).
    if (folder >= 0) {
      standing.MoveTo(folder, true);
      names.erase(names.begin(), names.end() - 1);
    }
  }
  if (standing.descriptor == AT_FDCWD && !path.empty() && path[0] == '/')
    standing.MoveTo(OpenRetrying(AT_FDCWD, "/", kPassedFlags), false);
  if (standing.descriptor == -1)
    TARSEL_THROW_SYSTEM_ERROR(action, shown, errno);
  int links = 0;
  while (!names.empty()) {
    std::string next = std::move(names.front());
    names.pop_front();
    const bool last = names.empty();
    if (last && next != "..") {
      struct stat status {};
      if (!followLast || ::fstatat(standing.descriptor, next.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(status.st_mode)) {
        name = std::move(next);
        if (!standing.readable)
          standing.MoveTo(OpenRetrying(standing.descriptor, ".", kFolderFlags), true);
        if (standing.descriptor < 0)
          TARSEL_THROW_SYSTEM_ERROR(action, shown, errno);
        return std::exchange(standing.descriptor, -1);
      }
    } else {
      // The folder that holds the last name, as far as can be told now.
      const bool holdsLast = names.size() == 1 && names.front() != "..";
      const int folder =
          OpenRetrying(standing.descriptor, next.c_str(), (holdsLast ? kFolderFlags : kPassedFlags) | O_NOFOLLOW);
      if (folder >= 0) {
        standing.MoveTo(folder, holdsLast);
        continue;
      }
      if (errno != ELOOP && errno != ENOTDIR)
        TARSEL_THROW_SYSTEM_ERROR(action, shown, errno);
    }
    const int refusedWith = errno;
    struct stat status {};
    OwnedDescriptor link{OpenLink(standing.descriptor, next.c_str(), status)};
    if (link.descriptor < 0)
      TARSEL_THROW_SYSTEM_ERROR(action, shown, last ? errno : refusedWith);
    if (const char* refusal = RefusalOf(standing.descriptor, status, !last))
      throw RefusedLink(refusal);
    if (++links > kMostLinks)
      TARSEL_THROW_SYSTEM_ERROR(action, shown, ELOOP);
    const std::string target = TargetOf(link.descriptor, shown, action);
    if (last)
      throughLink = true;
    // A link ending in a slash leads to a folder: no file to name.
    if (target.empty() || target.back() == '/' || (last && (target == "." || target == "..")))
      TARSEL_THROW_SYSTEM_ERROR(action, shown, target.empty() ? ENOENT : EISDIR);
    if (target[0] == '/') {
      standing.MoveTo(OpenRetrying(AT_FDCWD, "/", kPassedFlags), false);
      if (standing.descriptor < 0)
        TARSEL_THROW_SYSTEM_ERROR(action, shown, errno);
    }
    SplitInto(names, target);
    if (names.empty())
      TARSEL_THROW_SYSTEM_ERROR(action, shown, EISDIR);
  }
  TARSEL_THROW_SYSTEM_ERROR(action, shown, EISDIR);
}

// The checks every path of a file to open in its folder passes first.
void CheckFilePath(const ioPath& path, const char* action) {
  const std::string whole = path.utf8string();
  if (std::strlen(path.c_str()) != path.size())
    TARSEL_THROW_SYSTEM_ERROR(action, path, EINVAL);
  const std::size_t slash = whole.rfind('/');
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    TARSEL_THROW_SYSTEM_ERROR(action, path, EISDIR);
}

// For messages: the folder part of the path given.
ioPath FolderPart(const ioPath& path) {
  const std::string whole = path.utf8string();
  const std::size_t slash = whole.rfind('/');
  return ioPath(slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash));
}

} // namespace

RefusedLink::~RefusedLink() = default;

boost::intrusive_ptr<Folder> Folder::OfFile(const ioPath& path, std::string& name, const char* action) {
  CheckFilePath(path, action);
  bool throughLink = false;
  const int descriptor = ReachLastName(path.utf8string(), name, false, throughLink, path, action);
  return Adopt(FolderPart(path), descriptor);
}

boost::intrusive_ptr<Folder> Folder::OfFileThroughLink(const ioPath& path, std::string& name, const char* action,
                                                       bool& throughLink) {
  CheckFilePath(path, action);
  const int descriptor = ReachLastName(path.utf8string(), name, true, throughLink, path, action);
  return Adopt(FolderPart(path), descriptor);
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
  return NamesWhere([](const char* name) { return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0; });
}

std::vector<std::string> Folder::NamesWhere(bool (*keep)(const char* name)) const {
  // A description of its own: reading moves its offset, not the folder's.
  const int own = OpenRetrying(descriptor_, ".", kFolderFlags);
  if (own < 0)
    TARSEL_THROW_SYSTEM_ERROR("Cannot read the folder", path_, errno);
  std::unique_ptr<DIR, DirectoryCloser> directory(::fdopendir(own));
  if (!directory) {
    const int error = errno;
    ::close(own);
    TARSEL_THROW_SYSTEM_ERROR("Cannot read the folder", path_, error);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (keep(entry->d_name))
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

std::size_t Folder::RemoveLeftovers(std::vector<std::pair<std::string, std::string>>* left) const {
  std::size_t removed = 0;
  const auto leave = [&](const std::string& name, const char* why) {
    if (left != nullptr)
      left->emplace_back(name, why);
  };
  for (const std::string& name : NamesWhere([](const char* name) { return detail::IsTemporaryName(name); })) {
    // Nothing but a regular file is opened (a device may act on opening),
    // and then judged by what was opened.
    struct stat status {};
    if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (!S_ISREG(status.st_mode)) {
      leave(name, S_ISLNK(status.st_mode) ? "a symbolic link" : "not a regular file");
      continue;
    }
    OwnedDescriptor file{OpenRetrying(descriptor_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat opened {};
    if (file.descriptor < 0 || ::fstat(file.descriptor, &opened) != 0 || opened.st_dev != status.st_dev ||
        opened.st_ino != status.st_ino) {
      leave(name, status.st_uid != ::geteuid() ? "owned by another user" : "changed while it was looked at");
      continue;
    }
    status = opened;
    if (status.st_nlink != 1) {
      leave(name, "has other hard links");
      continue;
    }
    if (status.st_uid != ::geteuid()) {
      leave(name, "owned by another user");
      continue;
    }
    // A replacement at work holds its new file, and the old one once
    // exchanged, locked: only one that ended without finishing lets go.
    if (::flock(file.descriptor, LOCK_EX | LOCK_NB) != 0) {
      leave(name, "locked by a run at work");
      continue;
    }
    // Still the file judged under that name.
    struct stat named {};
    if (::fstatat(descriptor_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != status.st_dev ||
        named.st_ino != status.st_ino) {
      leave(name, "changed while it was looked at");
      continue;
    }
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
