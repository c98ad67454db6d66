// The path CHARSETRECODE_PATH forces is the one the conversions take: run
// with each path forced in turn (tests/CMakeLists.txt), and skipped, saying
// why, where this processor cannot run it.

#include <CharsetRecode/CharsetEncoding.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kernels/KernelDispatch.h"

using Tarsel::Core::CharsetEncoding;
namespace kernels = Tarsel::Core::kernels;

TEST(ForcedPath, IsTheOneTheKernelsTake) {
  const char* forced = std::getenv("CHARSETRECODE_PATH");
  if (forced == nullptr || *forced == '\0')
    GTEST_SKIP() << "no path is forced";
  const auto unit = kernels::VectorUnitNamed(forced);
  if (!unit)
    GTEST_SKIP() << "'" << forced << "' names no path: the conversions take the chosen one";
  if (!kernels::ForcedVectorUnit())
    GTEST_SKIP() << "this processor cannot run the " << forced << " path: the conversions take the chosen one";
  const auto& features = kernels::MachineFeatures();
  const std::string expected = "UTF-16 decoder " + kernels::NameOf(kernels::ChosenPath(kernels::Kernel::Utf16Decode, features, unit)) +
                               ", UTF-8 check " + kernels::NameOf(kernels::ChosenPath(kernels::Kernel::Utf8Check, features, unit));
  EXPECT_EQ(CharsetEncoding::KernelPaths(), expected);
  // At least one kernel takes the very path forced.
  EXPECT_NE(CharsetEncoding::KernelPaths().find(std::string(" ") + forced), std::string::npos)
      << CharsetEncoding::KernelPaths();
}
