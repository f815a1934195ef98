#!/usr/bin/env bash
# The instruction-set stage: the library's tests again on an emulated x86-64
# without AVX or FMA (qemu's Nehalem model), where every load finds no AVX2
# and the library and the C library's maths take their SSE2 paths (natively
# the tests run the AVX2 path where the processor has it, and compare the two
# paths in one process); then the benchmarks are built and each case runs
# once (CI=true), with their check against GeographicLib.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${CPU_PATH_PACKAGES[@]}"

cmake --preset release
cmake --build --preset release
# The hostile inputs (files, pipes, huge lines) test the reader, not the
# arithmetic, and take long when emulated.
for tests in boussa_tests boussa_internal_tests boussa_model_tests; do
  qemu-x86_64 -cpu Nehalem "build/release/tests/$tests" --gtest_filter='-HostileInputs.*'
done

cmake --preset bench
cmake --build --preset bench
CI=true build/bench/bench/boussa_bench
