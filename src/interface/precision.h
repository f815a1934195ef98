// The library's one rule of arithmetic: every named quantity is a binary32
// float; each formula is evaluated in binary64 from widened operands and
// rounded once when its result is stored.
#ifndef BOUSSA_INTERFACE_PRECISION_H
#define BOUSSA_INTERFACE_PRECISION_H

namespace boussa {

// A stored value as an operand of a binary64 formula (exact).
inline constexpr double wide(float value) {
  return value;
}

// The result of a formula, rounded to nearest as it is stored.
inline constexpr float stored(double value) {
  return static_cast<float>(value);
}

}  // namespace boussa

#endif
