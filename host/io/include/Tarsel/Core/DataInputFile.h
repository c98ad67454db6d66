#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Core/FileStatus.h>
#include <Tarsel/IoExport.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/InputStream.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

class Folder;

namespace detail {
class PageAlignedBuffer;
}

// A file opened for reading, from its first byte. After the first read,
// reads go through a read-ahead buffer of the stream's own, so that small
// reads cost no system call.
class TARSEL_IO_EXPORT DataInputFile final : public virtual IRefCountable, public virtual IInputStream {
public:
  // Throws IOException when the path cannot be opened for reading (missing,
  // a directory, no permission).
  static boost::intrusive_ptr<DataInputFile> Create(const ioPath& path);

  // Opens a file that is to be replaced, whatever it is (the caller judges
  // it by StatusAtOpen): never through a symbolic link as the last component
  // (IOException with ELOOP), and without waiting for a FIFO's writer.
  static boost::intrusive_ptr<DataInputFile> OpenToReplace(const ioPath& path);

  // The same for the file `name` in `folder`, looked up there once; `shown`
  // stands for it in error descriptions.
  static boost::intrusive_ptr<DataInputFile> OpenToReplace(const Folder& folder, const std::string& name,
                                                           const ioPath& shown);

  // A stream of its own over what `descriptor` reads (standard input, say),
  // from where it stands; `name` stands for it in error descriptions.
  static boost::intrusive_ptr<DataInputFile> FromDescriptor(int descriptor, const ioPath& name);

  std::uint64_t Read(void* buffer, std::uint64_t count) override;

  // Up to `count` of the bytes that the next Reads will deliver, fewer only
  // at the end of the input, without consuming them: a caller that decides
  // how to read by what comes (a mark, a sample for detection) looks first,
  // even on a pipe that can be read only once.
  std::string Peek(std::uint64_t count);

  // Moves to an absolute byte position; the next Read starts there.
  void Seek(std::uint64_t position);

  // Up to `count` bytes from `offset` bytes past where the stream began,
  // fewer only at the end of the file, without moving the stream: for a
  // caller that looks all through a regular file before it reads it.
  std::uint64_t ReadAt(void* buffer, std::uint64_t count, std::uint64_t offset) const;

  // Where, counted as ReadAt counts, the first hole of a regular file at
  // or past `offset` begins (SEEK_HOLE), once its first bytes are read as
  // zeros: the file's size when it has none there, or when its file system
  // tells no holes. A hole reads as zeros, and nothing more of it needs
  // reading to know it. The stream does not move.
  std::uint64_t DataEndFrom(std::uint64_t offset) const;

  // The file this stream reads. Throws IOException when it cannot be told.
  FileIdentity Identity() const;

  // The file's permission bits (st_mode & 07777).
  std::uint32_t Permissions() const;

  // The file's status as it was when it was opened, and as it is now.
  const FileStatus& StatusAtOpen() const noexcept { return statusAtOpen_; }
  FileStatus CurrentStatus() const;

  // Takes the file's advisory lock (flock), for as long as the stream
  // lives; false when another open file holds it. Throws IOException when
  // the system cannot lock it at all.
  bool TryLock();

  // How many bytes Read has delivered, counted from where the stream stood
  // when opened, or from the last Seek's position.
  std::uint64_t Position() const noexcept { return position_; }

private:
  // It copies what the file owns from the open file, and checks it.
  friend class DataOutputFile;

  static boost::intrusive_ptr<DataInputFile> Adopt(const ioPath& path, int descriptor);
  static boost::intrusive_ptr<DataInputFile> AdoptWaiting(const ioPath& path, int descriptor);
  DataInputFile(ioPath path, int descriptor);
  ~DataInputFile() override;

  std::uint64_t ReadFromSystem(unsigned char* into, std::uint64_t count);
  std::uint64_t ReadBuffered(void* buffer, std::uint64_t count);

  static constexpr std::uint64_t kReadAhead = 128 * 1024;

  ioPath path_;
  int descriptor_;
  FileStatus statusAtOpen_;
  std::uint64_t origin_ = 0; // where the stream began in the file
  std::uint64_t readAhead_ = kReadAhead; // the buffer's size
  std::uint64_t position_ = 0;
  std::unique_ptr<detail::PageAlignedBuffer> buffer_;
  std::uint64_t bufferOffset_ = 0; // file position of buffer_[0]
  std::uint64_t bufferBegin_ = 0;  // next unread byte in buffer_
  std::uint64_t bufferEnd_ = 0;    // bytes held in buffer_
  bool readBefore_ = false;
  std::string peeked_;          // bytes before the buffer's, from Peek
  std::size_t peekedBegin_ = 0; // next unread byte in peeked_
};

} // namespace Tarsel::Core
