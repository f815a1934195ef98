#!/usr/bin/env bash
# Builds the boussa tool (release preset) when needed and runs it with the given
# arguments, e.g. tools/run.sh field --lat 45.3 --lon -75.7
# Build output goes to stderr, so stdout carries only the tool's own output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tools/packages.sh"
# The same packages as the test script: the release preset configures the tests too.
need_packages "${BUILD_PACKAGES[@]}"

cd "$root"
if [ ! -f build/release/CMakeCache.txt ]; then
  cmake --preset release >&2
fi
cmake --build --preset release --target boussa_cli >&2
exec "$root/build/release/tools/boussa/boussa" "$@"
