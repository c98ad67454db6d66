/*
 * Expands the operands into a flat list by walking folders depth first. FilesUnder opens each
 * named folder and hands its descriptor to Walk, where Folder and Entry call each other down the
 * tree. The operand loop and Walk append to the same WalkedFiles, one element to each of its three
 * vectors at a time, so that an index means the same file in all of them. A failure is reported at
 * once and sets a flag, and the walk goes on.
 */
#include "FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "Messages.h"

namespace charset_recode {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

std::string Reason(int error) { return std::system_category().message(error); }

// What a walk skips, in words.
WalkSkip SkipOf(mode_t mode) {
  if (S_ISLNK(mode))
    return {"a symbolic link, not followed", "link"};
  if (S_ISFIFO(mode))
    return {"a FIFO, not a regular file; skipped", "special file"};
  if (S_ISSOCK(mode))
    return {"a socket, not a regular file; skipped", "special file"};
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return {"a device, not a regular file; skipped", "special file"};
  return {"not a regular file; skipped", "special file"};
}

class Walk {
public:
  Walk(bool crossFileSystems, WalkedFiles& walked) : crossFileSystems_(crossFileSystems), walked_(walked) {}

  // `descriptor`: the folder `path`, opened; the walk owns it.
  void Folder(int descriptor, const std::string& path, dev_t device) {
    Directory directory(::fdopendir(descriptor));
    // fdopendir takes the descriptor over only when it succeeds; after a failure it must be closed
    // here. errno is read before close can change it.
    if (!directory) {
      Fail(path, errno);
      ::close(descriptor);
      return;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared again after each entry because the work in between may set it.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
      errno = 0;
    }
    // Names read before the error are still walked.
    if (errno != 0)
      Fail(path, errno);
    std::sort(names.begin(), names.end());
    // Both src and src/ give src/a.txt.
    const std::string prefix = path.back() == '/' ? path : path + "/";
    // The stream stays open through the loop, since Entry looks names up relative to its
    // descriptor.
    for (const std::string& name : names)
      Entry(::dirfd(directory.get()), name, prefix + name, device);
  }

  void Fail(const std::string& path, int error) {
    ReportFailure(path, "cannot read the folder: " + Reason(error));
    walked_.failed = true;
  }

private:
  void Entry(int parent, const std::string& name, const std::string& path, dev_t device) {
    struct stat status {};
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      ReportFailure(path, Reason(errno));
      walked_.failed = true;
      return;
    }
    if (S_ISREG(status.st_mode)) {
      walked_.files.push_back(path);
      walked_.skips.emplace_back();
      walked_.identities.push_back(
          Tarsel::Core::FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)});
      return;
    }
    if (!S_ISDIR(status.st_mode)) {
      Skip(path, SkipOf(status.st_mode));
      return;
    }
    // The device is compared with that of the enclosing folder; when crossing is off, this stays
    // the device of the operand the walk began at.
    if (status.st_dev != device && !crossFileSystems_) {
      Skip(path, {"on another file system; not entered (--cross-file-systems enters it)", "other file system"});
      return;
    }
    // O_NOFOLLOW: a folder swapped for a link since fstatat is not entered.
    const int descriptor = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
      Fail(path, errno);
      return;
    }
    Folder(descriptor, path, status.st_dev);
  }

  void Skip(const std::string& path, WalkSkip skip) {
    walked_.files.push_back(path);
    walked_.skips.emplace_back(std::move(skip));
    walked_.identities.emplace_back();
  }

  bool crossFileSystems_;
  WalkedFiles& walked_;
};

} // namespace

WalkedFiles FilesUnder(const std::vector<std::string>& operands, bool crossFileSystems) {
  WalkedFiles walked;
  Walk walk(crossFileSystems, walked);
  for (const std::string& operand : operands) {
    // A folder named on the command line is entered even through a link.
    struct stat status {};
    if (operand == "-" || ::stat(operand.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      walked.files.push_back(operand);
      walked.skips.emplace_back();
      walked.identities.emplace_back();
      continue;
    }
    const int descriptor = ::open(operand.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
      // An unreadable folder leaves no entry in the lists, only the flag.
      walk.Fail(operand, errno);
      continue;
    }
    walk.Folder(descriptor, operand, status.st_dev);
  }
  return walked;
}

} // namespace charset_recode
