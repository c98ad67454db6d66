#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/FileStatus.h>
#include <Tarsel/IoExport.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

// A symbolic link on a path that the tool does not follow for this caller;
// what() says which ("a link owned by another user in the path").
class TARSEL_IO_EXPORT RefusedLink : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  ~RefusedLink() override;
};

// A folder held open. The files in it are opened, made, named and removed
// through it, by their names in it, never by a path looked up again: a
// folder on the way swapped for a link once it is open changes nothing.
class TARSEL_IO_EXPORT Folder final : public virtual IRefCountable {
public:
  // The folder at `path`, links on the way followed: one the caller named.
  // Throws IOException "Cannot open 'PATH': REASON".
  static boost::intrusive_ptr<Folder> Open(const ioPath& path);

  // The folder that holds the file `path` names, opened first; `name` gets
  // the file's name in it ("a/b/c" gives "a/b" and "c", "c" gives "." and
  // "c"). Throws IOException "<action> 'PATH': REASON" for a path that names
  // no file in a folder ("", "a/", ".", ".."), or whose folder cannot be
  // opened.
  //
  // Each folder on the way is opened in the one before it, never through a
  // link by the system's lookup: a link there is followed only when its
  // owner is the caller or root, and, in a sticky folder anyone may write
  // to, only when it is the caller's or the folder owner's (the system's
  // own rule there); any other throws RefusedLink. A link the system makes
  // (in /proc) is never followed. Each link is checked and read through one
  // descriptor of its own, so that the link read is the link checked.
  static boost::intrusive_ptr<Folder> OfFile(const ioPath& path, std::string& name, const char* action);

  // The same, and a link as the last name is followed too, to the file it
  // leads to, as the system follows it: in a sticky folder anyone may write
  // to, only when it is the caller's or the folder owner's (else
  // RefusedLink "a symbolic link another user owns in a sticky folder").
  // `name` gets the last name reached, which is no link when it exists;
  // `throughLink` says whether a link was followed there. Throws
  // IOException with ELOOP past 40 links.
  static boost::intrusive_ptr<Folder> OfFileThroughLink(const ioPath& path, std::string& name, const char* action,
                                                        bool& throughLink);

  // The folder `name` in this one, never through a link, and only if it is
  // still the folder `expected` (a walk's earlier look at it). Throws
  // IOException; with ELOOP or ENOTDIR when `name` is no longer a folder,
  // with ESTALE when it is another folder.
  boost::intrusive_ptr<Folder> OpenChild(const std::string& name, const FileIdentity& expected) const;

  // The folder this one is in, only if it is still `expected`: where a walk
  // goes back up, with no path to look up. Throws IOException, with ESTALE
  // when this folder was moved elsewhere meanwhile.
  boost::intrusive_ptr<Folder> OpenParent(const ioPath& parentPath, const FileIdentity& expected) const;

  // The names of the entries, "." and ".." left out, in the order the
  // system gives them. Throws IOException "Cannot read the folder 'PATH'".
  std::vector<std::string> Names() const;

  // What `name` in this folder is, a link not followed; nothing when it is
  // not there (ENOENT). Throws IOException for any other refusal.
  std::optional<FileStatus> StatusOf(const std::string& name) const;

  FileStatus Status() const;

  // True when the system keeps names from being removed or replaced here
  // (chattr +a): a replacement could leave its new file behind.
  bool AppendOnly() const noexcept;

  // Removes what an earlier run, ended by SIGKILL or a crash, left here
  // between naming a new file and putting it in place, only where it is
  // ours beyond doubt: a name of the shape replacements give their new
  // files, a regular file with one link, owned by the user running this
  // process, that no running replacement holds locked. Touches nothing
  // else; `left` gets each name of that shape it leaves, and why ("owned
  // by another user"). Returns how many it removed.
  std::size_t RemoveLeftovers(std::vector<std::pair<std::string, std::string>>* left = nullptr) const;

  // True for a name of the shape that replacements give their new files.
  static bool IsTemporaryName(const std::string& name) noexcept;

  // A path for messages: the one given, and names below it.
  const ioPath& Path() const noexcept { return path_; }
  ioPath PathOf(const std::string& name) const;

  int Descriptor() const noexcept { return descriptor_; }

private:
  Folder(ioPath path, int descriptor) noexcept;
  ~Folder() override;
  static boost::intrusive_ptr<Folder> Adopt(ioPath path, int descriptor);
  // Names() of only the entries `keep` takes: a sweep of a large folder
  // makes no string of the names it passes over.
  std::vector<std::string> NamesWhere(bool (*keep)(const char* name)) const;

  ioPath path_;
  int descriptor_;
};

} // namespace Tarsel::Core
