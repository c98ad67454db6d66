#pragma once

namespace Tarsel::Core::kernels {

// What the processor reports and its system has enabled the registers of:
// a feature whose state the system does not save (XGETBV) counts as absent.
struct ProcessorFeatures {
  bool sse2 = false;
  bool ssse3 = false;
  bool avx2 = false;
  bool bmi2 = false;
  bool avx512bw = false; // with AVX-512F, which it needs
  bool avx512vbmi2 = false;
  bool neon = false;
};

// This machine's, asked once. A build for another architecture reports none
// of x86's, and NEON only where its kernels are built (little-endian arm64).
const ProcessorFeatures& MachineFeatures();

} // namespace Tarsel::Core::kernels
