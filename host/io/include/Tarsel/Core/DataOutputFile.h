#pragma once

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/IoExport.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/OutputStream.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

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

  // A new file with a name of its own in the directory of `target`, with
  // mode 0666 less the umask, for ReplaceTarget to put in the place of
  // `target` once it is whole. Until then, releasing the stream removes it:
  // `target` stays as it was whatever fails.
  static boost::intrusive_ptr<DataOutputFile> CreateBeside(const ioPath& target);

  // Finishes the stream, then renames its file over the target given to
  // CreateBeside, in one step. Throws IOException when either fails, and
  // the new file is then removed.
  void ReplaceTarget();

  // The path this stream writes: for CreateBeside, the new file's.
  const ioPath& Path() const noexcept { return path_; }

  // Where its bytes are meant to end up, which failures are told by: the
  // target for CreateBeside, else Path().
  const ioPath& Destination() const noexcept { return target_.size() != 0 ? target_ : path_; }

  // Sets the file's permission bits. Throws IOException when refused.
  void SetPermissions(std::uint32_t permissions);

  // Cuts a regular file to nothing; a device or a pipe has nothing to cut.
  // Throws IOException when the system refuses.
  void Empty();

  // The file this stream writes. Throws IOException when it cannot be told.
  FileIdentity Identity() const;

  // Returns `count`, or less once the system has refused bytes (a full
  // device, a file-size limit, ...): of this call's or of earlier buffered
  // ones. After that every Write takes nothing and Finish throws.
  std::uint64_t Write(const void* data, std::uint64_t count) override;

  // The system's reason (an errno value) for the first refused write, or 0.
  int WriteError() const noexcept { return error_; }

  // Writes out what is buffered and closes the file. Throws IOException
  // "Write 'PATH' failed", with the system's reason as boost::errinfo_errno,
  // when a write failed before or now, or the close reports an error. Once
  // finished, the stream takes no more bytes.
  void Finish();

private:
  DataOutputFile(ioPath path, int descriptor, ioPath target = {});
  ~DataOutputFile() override;

  static boost::intrusive_ptr<DataOutputFile> Adopt(const ioPath& path, int descriptor, const ioPath& target = {});
  std::uint64_t WriteToSystem(const unsigned char* data, std::uint64_t count) noexcept;
  bool WriteOutBuffer() noexcept;
  void Close() noexcept;

  static constexpr std::uint64_t kBufferSize = 256 * 1024;

  ioPath path_;
  int descriptor_;
  ioPath target_;            // what the file replaces, for CreateBeside
  bool temporary_ = false;   // removed on release: not yet in the target's place
  std::unique_ptr<detail::PageAlignedBuffer> buffer_;
  std::uint64_t buffered_ = 0; // bytes in buffer_
  std::uint64_t written_ = 0;  // bytes the system took
  bool wroteBefore_ = false;
  int error_ = 0;
};

} // namespace Tarsel::Core
