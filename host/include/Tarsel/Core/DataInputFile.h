#pragma once

#include <cstdint>
#include <memory>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Export.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/InputStream.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

namespace detail {
class PageAlignedBuffer;
}

// A file opened for reading, from its first byte. After the first read,
// reads go through a read-ahead buffer of the stream's own, so that small
// reads cost no system call.
class TARSEL_EXPORT DataInputFile final : public virtual IRefCountable, public virtual IInputStream {
public:
  // Throws IOException when the path cannot be opened for reading (missing,
  // a directory, no permission).
  static boost::intrusive_ptr<DataInputFile> Create(const ioPath& path);

  std::uint64_t Read(void* buffer, std::uint64_t count) override;

  // Moves to an absolute byte position; the next Read starts there.
  void Seek(std::uint64_t position);

  // The file this stream reads. Throws IOException when it cannot be told.
  FileIdentity Identity() const;

private:
  DataInputFile(ioPath path, int descriptor);
  ~DataInputFile() override;

  std::uint64_t ReadFromSystem(unsigned char* into, std::uint64_t count);

  static constexpr std::uint64_t kReadAhead = 128 * 1024;

  ioPath path_;
  int descriptor_;
  std::unique_ptr<detail::PageAlignedBuffer> buffer_;
  std::uint64_t bufferOffset_ = 0; // file position of buffer_[0]
  std::uint64_t bufferBegin_ = 0;  // next unread byte in buffer_
  std::uint64_t bufferEnd_ = 0;    // bytes held in buffer_
  bool readBefore_ = false;
};

} // namespace Tarsel::Core
