// Which instruction set this processor runs the evaluation with.
#ifndef BOUSSA_EVAL_INSTRUCTION_SET_H
#define BOUSSA_EVAL_INSTRUCTION_SET_H

#include "interface/model_state.h"

namespace boussa {

// Returns avx2Fma when the processor has AVX, AVX2 and FMA (cpuid leaves 1
// and 7) and the operating system saves the vector registers they use
// (OSXSAVE, then the XMM and YMM bits of XCR0 by xgetbv); sse2 otherwise.
//
// Asked by every load, never when the library is loaded: the library runs no
// code of its own then (GCC's __builtin_cpu_supports would add libgcc's
// initialiser to the library's, hence cpuid here).
InstructionSet processorInstructionSet();

}  // namespace boussa

#endif
