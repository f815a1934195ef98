#!/usr/bin/env bash
# The instruction-set stage: the release tests' bit-exact checks again on an
# emulated x86-64 without AVX or FMA (qemu's Nehalem model), where the library
# and the C library's maths take their SSE2 paths; then the benchmarks are
# built and each case runs once (CI=true), with their check against
# GeographicLib.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${CPU_PATH_PACKAGES[@]}"

cmake --preset release
cmake --build --preset release
for tests in build/release/tests/boussa_tests build/release/tests/boussa_internal_tests; do
  qemu-x86_64 -cpu Nehalem "$tests" --gtest_filter='ReferenceBits.*:HarmonicSynthesis.*:ObserverPosition.*:EntryPoints.*'
done

cmake --preset bench
cmake --build --preset bench
CI=true build/bench/bench/boussa_bench
