#include "eval/instruction_set.h"

#include <cpuid.h>

namespace boussa {

namespace {

constexpr unsigned kXcr0SseAndAvxState = 0x6;  // XMM (bit 1) and YMM (bit 2) registers saved

// The low half of extended control register 0: the register state the
// operating system saves on a context switch.
unsigned savedRegisterState() {
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

}  // namespace

InstructionSet processorInstructionSet() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return InstructionSet::sse2;
  const unsigned needed = bit_FMA | bit_OSXSAVE | bit_AVX;
  if ((ecx & needed) != needed) return InstructionSet::sse2;
  if ((savedRegisterState() & kXcr0SseAndAvxState) != kXcr0SseAndAvxState) {
    return InstructionSet::sse2;
  }
  if (__get_cpuid_max(0, nullptr) < 7) return InstructionSet::sse2;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_AVX2) != 0 ? InstructionSet::avx2Fma : InstructionSet::sse2;
}

}  // namespace boussa
