#pragma once

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/ioPath.h>

namespace Tarsel::Core::detail {

// The identity of the file open on `descriptor`; throws IOException
// "Cannot examine '<path>': <reason>" when the system cannot tell it.
FileIdentity IdentityOf(int descriptor, const ioPath& path);

} // namespace Tarsel::Core::detail
