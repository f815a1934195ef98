#!/usr/bin/env bash
# Runs the whole test suite; every stage must pass. Each stage starts with a
# banner, and a failure names the stage it stopped in.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

current_stage=""
stage() {
  current_stage=$1
  printf '\n==== test.sh: %s ====\n' "$1"
}
trap 'echo "test.sh: FAILED in stage: $current_stage" >&2' ERR

stage "release build and unit tests"
need_packages "${BUILD_PACKAGES[@]}"
cmake --preset release
cmake --build --preset release
ctest --preset release

stage "packaging: install, consumers, Debian package"
tools/test-packaging.sh

stage "sanitizers and fuzzing"
tools/test-hardening.sh

stage "emulated CPU without AVX or FMA; benchmarks built and run once"
tools/test-cpu-paths.sh

stage "charts rendered in Chromium"
tools/test-charts.sh

stage "Python package"
tools/test-python.sh

stage "Windows: boussa.dll cross-built with MinGW-w64, tests under Wine"
tools/test-windows.sh

echo "test.sh: every stage passed"
