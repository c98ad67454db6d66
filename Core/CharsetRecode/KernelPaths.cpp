// The kernels' paths, as a host shows them.

#include <CharsetRecode/CharsetEncoding.h>

#include "kernels/KernelDispatch.h"

namespace Tarsel::Core {

std::string CharsetEncoding::KernelPaths() { return kernels::DescribePaths(); }

} // namespace Tarsel::Core
