// The processor's features, from CPUID and the register state the system
// saves.

#include "ProcessorFeatures.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <cstdint>
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
// The header's inline helpers are C: they return _Bool, which clang's C++
// does not know.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define CHARSETRECODE_CPUID_FROM_GLIBC 1
#endif
#endif

namespace Tarsel::Core::kernels {

namespace {

#if defined(__x86_64__)
// The register state the system saves on a switch (XCR0); read only where
// CPUID says the system has enabled XGETBV.
std::uint64_t SavedRegisterState() {
  std::uint32_t low;
  std::uint32_t high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return static_cast<std::uint64_t>(high) << 32 | low;
}

#if defined(CHARSETRECODE_CPUID_FROM_GLIBC)
// The C library asked CPUID at start-up and keeps its words: under a
// hypervisor each CPUID leaves the virtual machine (3 µs on the benchmark's
// machine, four of them a sixtieth of a small file's conversion).
ProcessorFeatures AskProcessor() {
  ProcessorFeatures features;
  features.sse2 = CPU_FEATURE_PRESENT(SSE2);
  features.ssse3 = CPU_FEATURE_PRESENT(SSSE3);
  const bool osSaves = CPU_FEATURE_PRESENT(OSXSAVE);
  const std::uint64_t state = osSaves ? SavedRegisterState() : 0;
  const bool ymmSaved = (state & 0x6) == 0x6;
  const bool zmmSaved = (state & 0xE6) == 0xE6;
  features.avx2 = CPU_FEATURE_PRESENT(AVX) && ymmSaved && CPU_FEATURE_PRESENT(AVX2);
  features.bmi2 = CPU_FEATURE_PRESENT(BMI2);
  features.avx512bw = zmmSaved && CPU_FEATURE_PRESENT(AVX512F) && CPU_FEATURE_PRESENT(AVX512BW);
  features.avx512vbmi2 = features.avx512bw && CPU_FEATURE_PRESENT(AVX512_VBMI2);
  return features;
}
#else
ProcessorFeatures AskProcessor() {
  ProcessorFeatures features;
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
    return features;
  features.sse2 = (edx & bit_SSE2) != 0;
  features.ssse3 = (ecx & bit_SSSE3) != 0;
  const bool osSaves = (ecx & bit_OSXSAVE) != 0;
  const bool avx = (ecx & bit_AVX) != 0;
  const std::uint64_t state = osSaves ? SavedRegisterState() : 0;
  // SSE and AVX state; then also the mask registers and the upper halves
  // and upper sixteen of the 512-bit ones.
  const bool ymmSaved = (state & 0x6) == 0x6;
  const bool zmmSaved = (state & 0xE6) == 0xE6;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
    return features;
  features.avx2 = avx && ymmSaved && (ebx & bit_AVX2) != 0;
  features.bmi2 = (ebx & bit_BMI2) != 0;
  features.avx512bw = zmmSaved && (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0;
  features.avx512vbmi2 = features.avx512bw && (ecx & bit_AVX512VBMI2) != 0;
  return features;
}
#endif
#else
ProcessorFeatures AskProcessor() {
  ProcessorFeatures features;
#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // AArch64 always has Advanced SIMD.
  features.neon = true;
#endif
  return features;
}
#endif

} // namespace

const ProcessorFeatures& MachineFeatures() {
  static const ProcessorFeatures features = AskProcessor();
  return features;
}

} // namespace Tarsel::Core::kernels
