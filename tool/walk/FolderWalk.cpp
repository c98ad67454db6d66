#include "walk/FolderWalk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <system_error>
#include <utility>

#include <boost/exception/errinfo_errno.hpp>
#include <boost/exception/get_error_info.hpp>

#include <Tarsel/Exception.h>

#include "report/Messages.h"

namespace charset_recode {

using Tarsel::Core::FileIdentity;
using Tarsel::Core::FileStatus;
using Tarsel::Core::Folder;
using FolderHandle = boost::intrusive_ptr<const Folder>;

namespace {

// The deepest folders the walk keeps open; those above are opened again,
// through "..", on the way back up.
constexpr std::size_t kOpenLevels = 16;
// The folders each thread keeps open for the files it opens in them.
constexpr std::size_t kOpenPerThread = 16;

std::string Reason(int error) { return std::system_category().message(error); }

int ErrorOf(const Tarsel::Core::IOException& failure) {
  const int* error = boost::get_error_info<boost::errinfo_errno>(failure);
  return error != nullptr ? *error : EIO;
}

// What a walk skips, in words.
WalkSkip SkipOf(std::uint32_t mode) {
  switch (mode & S_IFMT) {
  case S_IFLNK:
    return {"a symbolic link, not followed", "link"};
  case S_IFIFO:
    return {"a FIFO, not a regular file; skipped", "special file"};
  case S_IFSOCK:
    return {"a socket, not a regular file; skipped", "special file"};
  case S_IFCHR:
  case S_IFBLK:
    return {"a device, not a regular file; skipped", "special file"};
  default:
    return {"not a regular file; skipped", "special file"};
  }
}

// One folder on the way down: what is left of its names, and enough to
// open it again from the one below.
struct Level {
  FolderHandle open; // null once closed to keep the descriptors few
  std::shared_ptr<const WalkedFolder> walked;
  std::vector<std::string> names;
  std::size_t next = 0;
};

class Walk {
public:
  Walk(bool crossFileSystems, bool breakLinks, WalkedFiles& walked)
      : crossFileSystems_(crossFileSystems), breakLinks_(breakLinks), walked_(walked) {}

  void Top(FolderHandle top) {
    auto walked = std::make_shared<WalkedFolder>();
    walked->identity = top->Status().identity;
    walked->top = top;
    walked->pathLength = top->Path().size();
    Down(std::move(top), std::move(walked));
    while (!levels_.empty())
      Step();
  }

  void Fail(const std::string& path, int error) {
    ReportFailure(path, "cannot read the folder: " + Reason(error));
    walked_.failed = true;
  }

  void Kept(const Operand& operand) { walked_.files.push_back(operand); }

private:
  void Add(std::string path, std::optional<WalkSkip> skip, std::optional<FileIdentity> identity,
           std::optional<WalkedEntry> entry) {
    walked_.files.push_back({std::move(path), identity, std::move(skip), std::nullopt, std::move(entry)});
  }

  // Enters a folder, whose names are read now, whole, so that no listing
  // stays open below it.
  void Down(FolderHandle open, std::shared_ptr<const WalkedFolder> walked) {
    std::vector<std::string> names;
    try {
      names = open->Names();
    } catch (const Tarsel::Core::IOException& failure) {
      Fail(open->Path().utf8string(), ErrorOf(failure));
      return;
    }
    std::sort(names.begin(), names.end());
    levels_.push_back({std::move(open), std::move(walked), std::move(names)});
    // The descriptors stay few: the deepest folders alone are kept open.
    if (levels_.size() > kOpenLevels)
      levels_[levels_.size() - 1 - kOpenLevels].open.reset();
  }

  // Leaves the deepest folder for the one above, opened again through ".."
  // where it was closed, and only if it is still the folder it was.
  void Up() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (levels_.empty() || levels_.back().open)
      return;
    Level& above = levels_.back();
    const std::string path = done.open->Path().utf8string().substr(0, above.walked->pathLength);
    try {
      above.open = done.open->OpenParent(Tarsel::ioPath(path), above.walked->identity);
    } catch (const Tarsel::Core::IOException&) {
      // Moved while the walk was below it: the rest of the walk has no way
      // back up that it can trust.
      ReportFailure(path, "moved while the walk was in it; the rest was not read");
      walked_.failed = true;
      levels_.clear();
    }
  }

  void Step() {
    Level& level = levels_.back();
    if (level.next == level.names.size()) {
      Up();
      return;
    }
    const std::string name = level.names[level.next++];
    if (Folder::IsTemporaryName(name))
      return;
    const FolderHandle folder = level.open;
    const std::shared_ptr<const WalkedFolder> walked = level.walked;
    const std::string path = folder->PathOf(name).utf8string();
    std::optional<FileStatus> status;
    try {
      status = folder->StatusOf(name);
    } catch (const Tarsel::Core::IOException& failure) {
      ReportFailure(path, Reason(ErrorOf(failure)));
      walked_.failed = true;
      return;
    }
    if (!status) {
      ReportFailure(path, Reason(ENOENT));
      walked_.failed = true;
      return;
    }
    if (status->IsRegular() && status->links > 1 && !breakLinks_) {
      // Left as a link is: a job over a tree with nothing else to do ends
      // clean.
      Add(path, WalkSkip{std::to_string(status->links) + " links; --break-links converts it", "hard-linked file"},
          std::nullopt, std::nullopt);
      return;
    }
    if (status->IsRegular()) {
      Add(path, std::nullopt, status->identity, WalkedEntry{walked, name});
      return;
    }
    if ((status->mode & S_IFMT) != S_IFDIR) {
      Add(path, SkipOf(status->mode), std::nullopt, std::nullopt);
      return;
    }
    if (status->identity.device != walked->identity.device && !crossFileSystems_) {
      Add(path, WalkSkip{"on another file system; not entered (--cross-file-systems enters it)", "other file system"},
          std::nullopt, std::nullopt);
      return;
    }
    FolderHandle child;
    try {
      // A folder swapped for a link, or for another folder, since it was
      // looked at is not entered.
      child = folder->OpenChild(name, status->identity);
    } catch (const Tarsel::Core::IOException& failure) {
      if (ErrorOf(failure) == ESTALE) {
        ReportFailure(path, "another folder since the walk looked at it; not entered");
        walked_.failed = true;
      } else {
        Fail(path, ErrorOf(failure));
      }
      return;
    }
    auto node = std::make_shared<WalkedFolder>();
    node->parent = walked;
    node->name = name;
    node->identity = status->identity;
    node->pathLength = child->Path().size();
    Down(std::move(child), std::move(node));
  }

  bool crossFileSystems_;
  bool breakLinks_;
  WalkedFiles& walked_;
  std::vector<Level> levels_;
};

// The folders a thread opened last, the most recent first.
struct OpenFolders {
  std::list<std::pair<const WalkedFolder*, FolderHandle>> recent;
  // Keeps what it names alive while its handle is held.
  std::list<std::shared_ptr<const WalkedFolder>> held;

  FolderHandle Find(const WalkedFolder* folder) {
    for (auto it = recent.begin(); it != recent.end(); ++it)
      if (it->first == folder) {
        recent.splice(recent.begin(), recent, it);
        return it->second;
      }
    return nullptr;
  }

  void Keep(const std::shared_ptr<const WalkedFolder>& folder, FolderHandle open) {
    recent.emplace_front(folder.get(), std::move(open));
    held.push_front(folder);
    if (recent.size() > kOpenPerThread) {
      const WalkedFolder* oldest = recent.back().first;
      recent.pop_back();
      held.remove_if([&](const auto& kept) { return kept.get() == oldest; });
    }
  }
};

} // namespace

WalkedFiles FilesUnder(const std::vector<Operand>& operands, bool crossFileSystems, bool breakLinks) {
  WalkedFiles walked;
  Walk walk(crossFileSystems, breakLinks, walked);
  for (const Operand& given : operands) {
    const std::string& operand = given.name;
    // A folder named on the command line is entered even through a link.
    struct stat status {};
    if (operand == "-" || ::stat(operand.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      walk.Kept(given);
      continue;
    }
    FolderHandle top;
    try {
      top = Folder::Open(Tarsel::ioPath(operand));
    } catch (const Tarsel::Core::IOException& failure) {
      walk.Fail(operand, ErrorOf(failure));
      continue;
    }
    walk.Top(std::move(top));
  }
  return walked;
}

FolderHandle OpenWalkedFolder(const std::shared_ptr<const WalkedFolder>& folder) {
  // A thread of its own table of descriptors opens its own.
  thread_local OpenFolders open;
  if (folder->top)
    return folder->top;
  if (FolderHandle found = open.Find(folder.get()))
    return found;
  // Up to the nearest folder open here, then down by name.
  std::vector<std::shared_ptr<const WalkedFolder>> down;
  FolderHandle at;
  for (std::shared_ptr<const WalkedFolder> step = folder; step; step = step->parent) {
    if (step->top) {
      at = step->top;
      break;
    }
    if ((at = open.Find(step.get())))
      break;
    down.push_back(step);
  }
  if (!at)
    throw std::logic_error("a walked folder with no folder named above it");
  for (auto step = down.rbegin(); step != down.rend(); ++step)
    at = at->OpenChild((*step)->name, (*step)->identity);
  open.Keep(folder, at);
  return at;
}

} // namespace charset_recode
