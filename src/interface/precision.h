// The library's one rule of arithmetic: every named quantity is a binary32
// float; each formula is evaluated in binary64 from widened operands and
// rounded once when its result is stored.
#ifndef BOUSSA_INTERFACE_PRECISION_H
#define BOUSSA_INTERFACE_PRECISION_H

// A function that the evaluation's two instruction-set paths (eval/lanes.h)
// both use, inlined into every caller: a compiled copy would be shared by the
// two translation units, and one instruction set's copy would serve the other.
#define BOUSSA_INLINE [[gnu::always_inline]] inline

namespace boussa {

// A stored value as an operand of a binary64 formula (exact).
BOUSSA_INLINE constexpr double wide(float value) {
  return value;
}

// The result of a formula, rounded to nearest as it is stored.
BOUSSA_INLINE constexpr float stored(double value) {
  return static_cast<float>(value);
}

}  // namespace boussa

#endif
