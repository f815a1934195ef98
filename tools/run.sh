#!/usr/bin/env bash
# Builds the boussa tool (release preset) when needed and runs it with the given
# arguments, e.g. tools/run.sh field --lat 45.3 --lon -75.7. Paths in the
# arguments are taken from where it is called, as the tool's own would be. The
# build says nothing unless it fails, so stdout and stderr carry only the tool's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tools/packages.sh"
# The same packages as the test script: the release preset configures the tests too.
need_packages "${BUILD_PACKAGES[@]}"

log=$(mktemp)
if ! (
  cd "$root"
  [ -f build/release/CMakeCache.txt ] || cmake --preset release
  cmake --build --preset release --target boussa_cli
) >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "run.sh: building the tool failed" >&2
  exit 1
fi
rm -f "$log"
exec "$root/build/release/tools/boussa/boussa" "$@"
