#pragma once

#include <Tarsel/Core/FileIdentity.h>
#include <Tarsel/Core/FileStatus.h>
#include <Tarsel/ioPath.h>

struct stat;

namespace Tarsel::Core::detail {

// The identity of the file open on `descriptor`; throws IOException
// "Cannot examine '<path>': <reason>" when the system cannot tell it.
FileIdentity IdentityOf(int descriptor, const ioPath& path);

// The status of the file open on `descriptor`, thrown for as IdentityOf.
FileStatus StatusOf(int descriptor, const ioPath& path);

FileStatus StatusFrom(const struct stat& status) noexcept;

} // namespace Tarsel::Core::detail
