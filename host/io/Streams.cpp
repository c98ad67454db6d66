/*
 * Defines the destructors of the two stream interfaces out of line.
 */
#include <Tarsel/InputStream.h>
#include <Tarsel/OutputStream.h>

namespace Tarsel {

IInputStream::~IInputStream() = default;
IOutputStream::~IOutputStream() = default;

} // namespace Tarsel
