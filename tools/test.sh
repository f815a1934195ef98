#!/usr/bin/env bash
# Runs the whole test suite; every stage must pass.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages cmake make g++ libgtest-dev libgmock-dev libcli11-dev

cmake --preset release
cmake --build --preset release
ctest --preset release
tools/test-packaging.sh
tools/test-hardening.sh
# The SSE2-only path on an emulated CPU, and the benchmarks built and run once.
tools/test-cpu-paths.sh

# Windows: boussa.dll cross-built with MinGW-w64, tests run under Wine.
tools/test-windows.sh
echo "test.sh: every stage passed"
