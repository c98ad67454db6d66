#pragma once

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include <Tarsel/Export.h>
#include <Tarsel/IRefCountable.h>
#include <Tarsel/OutputStream.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core {

// A file created (or emptied) for writing. Nothing is buffered in the
// process: every byte that Write reports is already with the system.
class TARSEL_EXPORT DataOutputFile final : public virtual IRefCountable, public virtual IOutputStream {
public:
  // Creates the file with mode 0666 less the umask, or empties an existing
  // one; throws IOException when that is refused.
  static boost::intrusive_ptr<DataOutputFile> Create(const ioPath& path);

  // On a failure of the system (a full device, a file-size limit, ...)
  // returns the bytes written so far instead of throwing.
  std::uint64_t Write(const void* data, std::uint64_t count) override;

private:
  explicit DataOutputFile(int descriptor);
  ~DataOutputFile() override;

  int descriptor_;
};

} // namespace Tarsel::Core
