#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/IoExport.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/OutputStream.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

class DataInputFile;
class Folder;

namespace detail {
class PageAlignedBuffer;
}

// A file opened for writing. The first Write goes straight to the system,
// so that a destination that takes nothing (a full device) is found before
// any work is done; later ones collect in a buffer of the stream's own and
// reach the system in large blocks. Finish writes out what is buffered and
// closes the file, and is the one place where a late failure shows.
class TARSEL_IO_EXPORT DataOutputFile final : public virtual IRefCountable, public virtual IOutputStream {
public:
  // Creates the file with mode 0666 less the umask, or empties an existing
  // one; throws IOException when that is refused.
  static boost::intrusive_ptr<DataOutputFile> Create(const ioPath& path);

  // Creates the file like Create, but leaves an existing one as it is until
  // Empty is called: a caller that must not write onto a certain file (the
  // one it is reading) compares Identity first, with nothing yet lost.
  static boost::intrusive_ptr<DataOutputFile> Open(const ioPath& path);

  // A stream of its own over what `descriptor` writes (standard output,
  // say); `name` stands for it in error descriptions.
  static boost::intrusive_ptr<DataOutputFile> FromDescriptor(int descriptor, const ioPath& name);

  // A new file in the folder of `target`, for ReplaceTarget to put in its
  // place once whole: nameless (O_TMPFILE) and of mode 0600 from the start,
  // or, where the file system cannot make nameless files, under a hidden
  // name of its own, mode 0600 too, locked while it lives. Until it is put
  // in place, releasing the stream leaves nothing of it: `target` stays as
  // it was whatever fails. The folder is opened once, here; every later
  // step works on it. An append-only folder is refused (EPERM): nothing
  // made in it could be removed again.
  // The file is made as open(2) makes one, with `mode` less the umask or
  // as the folder's default ACL says: 0600 keeps it the caller's alone
  // until it takes what the file it replaces owns; a file for a name of its
  // own takes 0666, as any program's new file does.
  static boost::intrusive_ptr<DataOutputFile> CreateBeside(const ioPath& target, mode_t mode = 0600);

  // The same for the name `name` in the open `folder`; `target` stands for
  // it in error descriptions.
  static boost::intrusive_ptr<DataOutputFile> CreateBeside(boost::intrusive_ptr<const Folder> folder,
                                                           const std::string& name, const ioPath& target,
                                                           mode_t mode = 0600);

  // The name the new file of CreateBeside has in its folder until it is put
  // in place, as a path: what a signal handler must remove. Empty while it
  // is nameless.
  ioPath TemporaryPath() const;

  // Gives the new file of CreateBeside what `original` owns, from the open
  // file: owner and group where the caller may set them, the permission
  // bits (set-user-ID and set-group-ID only with both), the ACL and the
  // extended attributes. Returns what could not be kept, in words ("its
  // owner", "its ACL", "the extended attribute user.x"); empty when all was.
  std::vector<std::string> KeepAttributesOf(const DataInputFile& original);

  // Finishes the stream, makes the new file durable (fsync) when asked,
  // gives it the target's name in one rename, then makes the name durable
  // (fsync of the folder). Throws IOException "Write 'TARGET' failed" when
  // the data did not all reach the file, or "Cannot replace 'TARGET'"; the
  // target is then as it was, and the new file gone.
  void ReplaceTarget(bool durable = true);

  // The same for a target that was not there when the caller looked: the
  // name is taken only while no file has it (renameat2's RENAME_NOREPLACE,
  // or a link where the file system has no such rename), so that a file
  // made there meanwhile is never replaced. Returns false when one was,
  // the new file dropped.
  [[nodiscard]] bool TakeFreeName(bool durable = true);

  // The same in place of `original`, the target as it was opened: the new
  // file and the target trade names in one step (renameat2's
  // RENAME_EXCHANGE), and only then is the file now under the new file's
  // old name checked to be `original`, with its size, modification time
  // and links as they were when it was opened. If not, the names are traded
  // back. Either way nothing is lost: returns false when the target was
  // left as it is and the new file dropped. A file system that cannot trade
  // names gets the check just before a rename instead. Once the old file
  // is out of place, its other name is removed.
  [[nodiscard]] bool ReplaceTargetIfUnchanged(const DataInputFile& original, bool durable = true);

  // True once the new file of CreateBeside has the target's name.
  bool Replaced() const noexcept { return replaced_; }

  // The path this stream writes, which failures are told by; for
  // CreateBeside, the target.
  const ioPath& Path() const noexcept { return path_; }
  const ioPath& Destination() const noexcept { return path_; }

  // Sets the file's permission bits. Throws IOException when refused.
  void SetPermissions(std::uint32_t permissions);

  // Cuts a regular file to nothing; a device, a pipe or a file that is
  // empty already has nothing to cut (and on some file systems, cutting
  // would make the data go to the disk at once when the file is closed).
  // Throws IOException when the system refuses.
  void Empty();

  // The file this stream writes. Throws IOException when it cannot be told.
  FileIdentity Identity() const;

  // Returns `count`, or less once the system has refused bytes (a full
  // device, a file-size limit, ...): of this call's or of earlier buffered
  // ones. After that every Write takes nothing and Finish throws.
  std::uint64_t Write(const void* data, std::uint64_t count) override;

  // Bytes of the stream's own buffer that a caller may fill in place of
  // handing them to Write: no copy on the way.
  struct WindowBytes {
    unsigned char* data;
    std::size_t size;
  };

  // The most a Window may be asked for.
  static constexpr std::size_t kMaxWindow = 64 * 1024;

  // Room for at least `atLeast` bytes, where the next bytes of the stream
  // go; more when the buffer has more before it is next written out. Writes
  // nothing and reports nothing: Commit does. A Write or Finish before the
  // Commit takes the room back. Throws std::length_error for more than
  // kMaxWindow.
  WindowBytes Window(std::size_t atLeast);

  // Takes the first `used` bytes of the last Window as Write would take the
  // same bytes (Commit(0) being Write of nothing): the same result, the
  // same writes to the system, the same failures. Throws std::length_error
  // for more than that Window offered.
  std::uint64_t Commit(std::size_t used);

  // How many bytes Write took, buffered ones included.
  std::uint64_t Accepted() const noexcept { return written_ + buffered_; }

  // The system's reason (an errno value) for the first refused write, or 0.
  int WriteError() const noexcept { return error_; }

  // Writes out what is buffered and closes the file (a file of CreateBeside
  // stays open for ReplaceTarget). Throws IOException "Write 'PATH'
  // failed", with the system's reason as boost::errinfo_errno, when a write
  // failed before or now, or the close reports an error. Once finished, the
  // stream takes no more bytes.
  void Finish();

private:
  DataOutputFile(ioPath path, int descriptor);
  ~DataOutputFile() override;

  static boost::intrusive_ptr<DataOutputFile> Adopt(const ioPath& path, int descriptor);
  std::uint64_t WriteToSystem(const unsigned char* data, std::uint64_t count) noexcept;
  std::uint64_t RoomBeforeWritingOut() const noexcept;
  bool Writable() noexcept;
  bool WriteOutBuffer() noexcept;
  void Close() noexcept;
  enum class Placing { Replacing, OnlyIfFree, Exchanging };
  bool Replace(const DataInputFile* original, Placing placing, bool durable);
  std::string LinkIntoFolder();
  bool Rename();
  bool RenameIfFree();
  bool Exchange(const DataInputFile& original);
  bool StillNames(const DataInputFile& original) const;
  bool HoldsTheOriginal(const DataInputFile& original) const;
  void DropTemporaryName() noexcept;

  static constexpr std::uint64_t kBufferSize = 256 * 1024;

  ioPath path_;
  int descriptor_;
  // For CreateBeside: the target's folder (and its descriptor), the
  // target's name in it, the new file's name there while it has one, and
  // the descriptor that holds the new file's lock.
  boost::intrusive_ptr<const Folder> folderHandle_;
  int folder_ = -1;
  int lock_ = -1;
  std::string name_;
  std::string temporaryName_;
  bool replaced_ = false;
  bool finished_ = false;
  std::uint64_t bufferSize_ = kBufferSize; // a block written out
  std::unique_ptr<detail::PageAlignedBuffer> buffer_;
  std::uint64_t buffered_ = 0; // bytes in buffer_
  std::size_t window_ = 0;     // bytes the last Window offered, until taken back
  std::uint64_t written_ = 0;  // bytes the system took
  bool wroteBefore_ = false;
  int error_ = 0;
};

} // namespace Tarsel::Core
