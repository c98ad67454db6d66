// The path each kernel takes for a processor's features, and for a path a
// user forces: a fixed table, the same every run.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/KernelDispatch.h"

using Tarsel::Core::kernels::ChosenPath;
using Tarsel::Core::kernels::Kernel;
using Tarsel::Core::kernels::NameOf;
using Tarsel::Core::kernels::PreferredPath;
using Tarsel::Core::kernels::ProcessorFeatures;
using Tarsel::Core::kernels::RunnablePaths;
using Tarsel::Core::kernels::VectorUnit;
using Tarsel::Core::kernels::VectorUnitNamed;

namespace {

// Start of a chain in which each x86 builder adds its features to those of the one before, so a
// later processor keeps all the earlier paths.
ProcessorFeatures Baseline() { // x86-64's
  ProcessorFeatures features;
  features.sse2 = true;
  return features;
}

ProcessorFeatures WithSsse3() {
  ProcessorFeatures features = Baseline();
  features.ssse3 = true;
  return features;
}

ProcessorFeatures WithAvx2() { // and BMI2, as every processor with AVX2 but a few
  ProcessorFeatures features = WithSsse3();
  features.avx2 = true;
  features.bmi2 = true;
  return features;
}

// Separates the two kernels: the UTF-8 check can take its AVX-512 path here, while the UTF-16
// decoder has to stay with AVX2.
ProcessorFeatures WithAvx512Bw() { // the first AVX-512 processors: no VBMI2
  ProcessorFeatures features = WithAvx2();
  features.avx512bw = true;
  return features;
}

ProcessorFeatures WithVbmi2() {
  ProcessorFeatures features = WithAvx512Bw();
  features.avx512vbmi2 = true;
  return features;
}

// Built from an empty set and not from Baseline, so that no x86 feature is set beside NEON.
ProcessorFeatures Arm() {
  ProcessorFeatures features;
  features.neon = true;
  return features;
}

} // namespace

TEST(KernelDispatch, TakesThePreferredPathTheProcessorRuns) {
  // The last two members are the expected paths of the UTF-16 decoder and the UTF-8 check, which
  // can differ for one processor: with SSE2 alone the decoder takes Sse2 and the check stays
  // scalar.
  struct Row {
    const char* processor;
    ProcessorFeatures features;
    VectorUnit utf16;
    VectorUnit utf8;
  };
  const Row rows[] = {
      {"none", ProcessorFeatures{}, VectorUnit::None, VectorUnit::None},
      {"SSE2", Baseline(), VectorUnit::Sse2, VectorUnit::None},
      {"SSSE3", WithSsse3(), VectorUnit::Ssse3, VectorUnit::Ssse3},
      {"AVX2", WithAvx2(), VectorUnit::Avx2, VectorUnit::Avx2},
      // The AVX-512 decoder compresses bytes: without VBMI2, the check alone.
      {"AVX-512BW", WithAvx512Bw(), VectorUnit::Avx2, VectorUnit::Avx512},
      {"AVX-512BW and VBMI2", WithVbmi2(), VectorUnit::Avx512, VectorUnit::Avx512},
      {"NEON", Arm(), VectorUnit::Neon, VectorUnit::Neon},
  };
  for (const Row& row : rows) {
    // Compared by name, so that a failure prints the path's name instead of a bare enum value.
    EXPECT_EQ(NameOf(PreferredPath(Kernel::Utf16Decode, row.features)), NameOf(row.utf16)) << row.processor;
    EXPECT_EQ(NameOf(PreferredPath(Kernel::Utf8Check, row.features)), NameOf(row.utf8)) << row.processor;
    // Without a forced path the choice has to equal the preferred one.
    EXPECT_EQ(ChosenPath(Kernel::Utf16Decode, row.features, std::nullopt), row.utf16) << row.processor;
  }
}

// A forced path acts as an upper limit for each kernel separately. Forcing avx512 without VBMI2
// gives the decoder Avx2 but the check Avx512, and forcing sse2 gives the check no vector path,
// though the processor could run far better ones.
TEST(KernelDispatch, AForcedPathRunsOrTheBestBelowIt) {
  struct Row {
    const char* forced;
    ProcessorFeatures features;
    VectorUnit utf16;
    VectorUnit utf8;
  };
  const Row rows[] = {
      {"scalar", WithVbmi2(), VectorUnit::None, VectorUnit::None},
      // The check has no SSE2 path: the scalar one is the best below it.
      {"sse2", WithVbmi2(), VectorUnit::Sse2, VectorUnit::None},
      {"ssse3", WithVbmi2(), VectorUnit::Ssse3, VectorUnit::Ssse3},
      {"avx2", WithVbmi2(), VectorUnit::Avx2, VectorUnit::Avx2},
      {"avx512", WithVbmi2(), VectorUnit::Avx512, VectorUnit::Avx512},
      // The decoder has no AVX-512 path for it: the best below.
      {"avx512", WithAvx512Bw(), VectorUnit::Avx2, VectorUnit::Avx512},
      {"neon", Arm(), VectorUnit::Neon, VectorUnit::Neon},
      {"scalar", Arm(), VectorUnit::None, VectorUnit::None},
  };
  for (const Row& row : rows) {
    const std::optional<VectorUnit> forced = VectorUnitNamed(row.forced);
    // Has to stop the test: an empty optional means that nothing is forced, so a misspelt name
    // would silently test the preferred path instead.
    ASSERT_TRUE(forced) << row.forced;
    EXPECT_EQ(NameOf(ChosenPath(Kernel::Utf16Decode, row.features, forced)), NameOf(row.utf16)) << row.forced;
    EXPECT_EQ(NameOf(ChosenPath(Kernel::Utf8Check, row.features, forced)), NameOf(row.utf8)) << row.forced;
  }
}

TEST(KernelDispatch, ListsThePathsTheProcessorRuns) {
  using Units = std::vector<VectorUnit>;
  // Comparing vectors checks the order as well: the scalar path comes first and the widest last.
  EXPECT_EQ(RunnablePaths(Kernel::Utf16Decode, WithAvx2()),
            (Units{VectorUnit::None, VectorUnit::Sse2, VectorUnit::Ssse3, VectorUnit::Avx2}));
  // Sse2 is absent although the processor has it, because the check has no path for it.
  EXPECT_EQ(RunnablePaths(Kernel::Utf8Check, WithAvx2()), (Units{VectorUnit::None, VectorUnit::Ssse3, VectorUnit::Avx2}));
  // The same list as for AVX2 alone: AVX512BW adds nothing for the decoder until VBMI2 is there
  // too.
  EXPECT_EQ(RunnablePaths(Kernel::Utf16Decode, WithAvx512Bw()),
            (Units{VectorUnit::None, VectorUnit::Sse2, VectorUnit::Ssse3, VectorUnit::Avx2}));
  EXPECT_EQ(RunnablePaths(Kernel::Utf8Check, WithVbmi2()),
            (Units{VectorUnit::None, VectorUnit::Ssse3, VectorUnit::Avx2, VectorUnit::Avx512}));
  EXPECT_EQ(RunnablePaths(Kernel::Utf16Decode, Arm()), (Units{VectorUnit::None, VectorUnit::Neon}));
}

TEST(KernelDispatch, KnowsThePathsByTheirNames) {
  // Goes from name to unit and back, so both directions have to agree; value() throws if a name is
  // unknown.
  for (const char* name : {"scalar", "sse2", "ssse3", "avx2", "avx512", "neon"})
    EXPECT_EQ(NameOf(VectorUnitNamed(name).value()), name);
  // Names are matched with their case, and an empty name is no path rather than the scalar one.
  EXPECT_FALSE(VectorUnitNamed("AVX2"));
  EXPECT_FALSE(VectorUnitNamed(""));
}
