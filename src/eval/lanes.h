// The two instruction sets the evaluation is compiled for, and the vectors of
// binary64 lanes that it prepares its rows with on each.
//
// Sse2 runs on every x86-64 processor: two lanes (orders m and m + 1 of a row)
// and no fused multiply-add. Avx2Fma has four lanes and the fused
// multiply-add; it is defined only where the compiler targets AVX2 and FMA (the
// one translation unit built with -mavx2 -mfma), and run only where the
// processor has both (processorInstructionSet). A lane is the binary64
// operation of the scalar formula, so the two give the same bits: the fused
// multiply-add is used only where its product is of two binary32 values, which
// binary64 holds exactly, so that c + a * b is rounded once either way.
//
// Every function here is inlined into its caller (BOUSSA_INLINE).
#ifndef BOUSSA_EVAL_LANES_H
#define BOUSSA_EVAL_LANES_H

#include <immintrin.h>

#include "interface/precision.h"

namespace boussa {

// The running sums of the colatitudinal and radial components, the two low
// floats of one register: the two sums take one widening, one addition and one
// rounding a step together (the third, bPhi, is a float of its own). Their
// terms stand side by side in a PairRow, the pairs of orders first .. first +
// kLanes - 1 (first a multiple of kLanes) at 2 first, in the order that
// sideBySide and twice below give them (pairSlot).
using SumPair = __m128;

BOUSSA_INLINE __m128d wideSums(SumPair sums) {
  return _mm_cvtps_pd(sums);
}
BOUSSA_INLINE SumPair storedSums(__m128d value) {
  return _mm_cvtpd_ps(value);
}
// The pair of order first + j of a row, on instruction set Isa.
template <class Isa>
BOUSSA_INLINE __m128d sumTermsAt(const double *pairRow, int first, int j) {
  return _mm_load_pd(pairRow + 2 * first + Isa::pairSlot(j));
}

// Lane masks of four lanes (all bits set where the lane is chosen), for lane
// 0..3: the lanes from lane on, and lane alone. A vector of two lanes takes
// the first two.
inline constexpr int kMaskLanes = 4;
using LaneMasks = unsigned long long[kMaskLanes][kMaskLanes];
alignas(32) inline constexpr LaneMasks kFromLane = {
    {~0ull, ~0ull, ~0ull, ~0ull}, {0, ~0ull, ~0ull, ~0ull}, {0, 0, ~0ull, ~0ull}, {0, 0, 0, ~0ull}};
alignas(32) inline constexpr LaneMasks kOnlyLane = {
    {~0ull, 0, 0, 0}, {0, ~0ull, 0, 0}, {0, 0, ~0ull, 0}, {0, 0, 0, ~0ull}};

template <typename Vector>
BOUSSA_INLINE const Vector *laneMaskOf(const LaneMasks &masks, int lane) {
  return reinterpret_cast<const Vector *>(masks[lane]);
}

struct Sse2 {
  using Lanes = __m128d;
  static constexpr int kLanes = 2;

  // Orders m, m + 1 of a row (m even).
  BOUSSA_INLINE static Lanes at(const double *row, int m) { return _mm_load_pd(row + m); }
  BOUSSA_INLINE static void set(double *row, int m, Lanes value) { _mm_store_pd(row + m, value); }
  BOUSSA_INLINE static Lanes all(double value) { return _mm_set1_pd(value); }
  BOUSSA_INLINE static Lanes orders(const double (&values)[kLanes]) {
    return _mm_set_pd(values[1], values[0]);
  }

  // Each lane rounded to binary32 and widened back: cvtpd2ps then cvtps2pd
  // (GCC's __builtin_convertvector would add a move that clears the two upper
  // floats, which cvtps2pd never reads).
  BOUSSA_INLINE static Lanes storedWide(Lanes value) { return _mm_cvtps_pd(_mm_cvtpd_ps(value)); }

  // c + a * b and c - a * b, where a * b is a product of two binary32 values.
  BOUSSA_INLINE static Lanes plusProduct(Lanes c, Lanes a, Lanes b) { return c + a * b; }
  BOUSSA_INLINE static Lanes minusProduct(Lanes c, Lanes a, Lanes b) { return c - a * b; }
  BOUSSA_INLINE static double plusProduct(double c, double a, double b) { return c + a * b; }
  BOUSSA_INLINE static double minusProduct(double c, double a, double b) { return c - a * b; }

  // Lanes lane .. kLanes - 1 of ifSet, the others of ifClear.
  BOUSSA_INLINE static Lanes fromLane(int lane, Lanes ifSet, Lanes ifClear) {
    const Lanes mask = _mm_castsi128_pd(_mm_load_si128(laneMaskOf<__m128i>(kFromLane, lane)));
    return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, ifClear));
  }
  // value in lane, +0 in the others.
  BOUSSA_INLINE static Lanes onlyAt(int lane, double value) {
    return _mm_and_pd(_mm_castsi128_pd(_mm_load_si128(laneMaskOf<__m128i>(kOnlyLane, lane))),
                      _mm_set1_pd(value));
  }

  // Where the pair of order m + j stands among those of orders m, m + 1 (in
  // doubles from the first): in order.
  BOUSSA_INLINE static constexpr int pairSlot(int j) { return 2 * j; }
  // The orders of first and second side by side, as the pair of sums takes
  // them: (first m, second m) in low, (first m + 1, second m + 1) in high.
  BOUSSA_INLINE static void sideBySide(Lanes first, Lanes second, Lanes &low, Lanes &high) {
    low = _mm_unpacklo_pd(first, second);
    high = _mm_unpackhi_pd(first, second);
  }
  // Each order twice, for both sums of the pair: (m, m) in low, (m + 1, m + 1)
  // in high.
  BOUSSA_INLINE static void twice(Lanes value, Lanes &low, Lanes &high) {
    low = _mm_unpacklo_pd(value, value);
    high = _mm_unpackhi_pd(value, value);
  }
};

#if defined(__AVX2__) && defined(__FMA__)
struct Avx2Fma {
  using Lanes = __m256d;
  static constexpr int kLanes = 4;

  // Orders m .. m + 3 of a row (m a multiple of 4).
  BOUSSA_INLINE static Lanes at(const double *row, int m) { return _mm256_load_pd(row + m); }
  BOUSSA_INLINE static void set(double *row, int m, Lanes value) {
    _mm256_store_pd(row + m, value);
  }
  BOUSSA_INLINE static Lanes all(double value) { return _mm256_set1_pd(value); }
  BOUSSA_INLINE static Lanes orders(const double (&values)[kLanes]) {
    return _mm256_set_pd(values[3], values[2], values[1], values[0]);
  }

  BOUSSA_INLINE static Lanes storedWide(Lanes value) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(value));
  }

  BOUSSA_INLINE static Lanes plusProduct(Lanes c, Lanes a, Lanes b) {
    return _mm256_fmadd_pd(a, b, c);
  }
  BOUSSA_INLINE static Lanes minusProduct(Lanes c, Lanes a, Lanes b) {
    return _mm256_fnmadd_pd(a, b, c);
  }
  BOUSSA_INLINE static double plusProduct(double c, double a, double b) {
    return __builtin_fma(a, b, c);
  }
  BOUSSA_INLINE static double minusProduct(double c, double a, double b) {
    return __builtin_fma(-a, b, c);
  }

  BOUSSA_INLINE static Lanes fromLane(int lane, Lanes ifSet, Lanes ifClear) {
    const Lanes mask = _mm256_castsi256_pd(_mm256_load_si256(laneMaskOf<__m256i>(kFromLane, lane)));
    return _mm256_blendv_pd(ifClear, ifSet, mask);
  }
  BOUSSA_INLINE static Lanes onlyAt(int lane, double value) {
    return _mm256_and_pd(
        _mm256_castsi256_pd(_mm256_load_si256(laneMaskOf<__m256i>(kOnlyLane, lane))),
        _mm256_set1_pd(value));
  }

  // Where the pair of order m + j stands among those of orders m .. m + 3 (in
  // doubles from the first): they stand in the order m, m + 2, m + 1, m + 3,
  // as the unpacks within each half of a vector in sideBySide and twice leave
  // them (cheaper than shuffles across the two halves).
  BOUSSA_INLINE static constexpr int pairSlot(int j) { return 4 * (j & 1) + 2 * (j >> 1); }
  // (first m, second m, first m + 2, second m + 2) in low, (first m + 1,
  // second m + 1, first m + 3, second m + 3) in high.
  BOUSSA_INLINE static void sideBySide(Lanes first, Lanes second, Lanes &low, Lanes &high) {
    low = _mm256_unpacklo_pd(first, second);
    high = _mm256_unpackhi_pd(first, second);
  }
  // (m, m, m + 2, m + 2) in low, (m + 1, m + 1, m + 3, m + 3) in high.
  BOUSSA_INLINE static void twice(Lanes value, Lanes &low, Lanes &high) {
    low = _mm256_movedup_pd(value);
    high = _mm256_permute_pd(value, 0xf);
  }
};
#endif

}  // namespace boussa

#endif
