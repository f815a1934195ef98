#!/usr/bin/env bash
# The Windows stage of the test suite: cross-builds boussa.dll and the tests
# with MinGW-w64, checks the DLL's exports, version record and imports, and
# runs every test program under Wine in a fresh prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages cmake make g++-mingw-w64-x86-64-posix googletest wine wine64

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/boussa-wine.XXXXXX")
export WINEPREFIX
trap 'wineserver --kill >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
# Keep the prefix's server running for the whole stage, so that each of the
# many short test processes starts in milliseconds; then set the prefix up.
wineserver --persistent
tools/wine-run.sh

cmake --preset windows
cmake --build --preset windows
tools/check-dll.sh build/windows/bin/boussa.dll
ctest --preset windows
