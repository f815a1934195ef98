#!/usr/bin/env bash
# The Windows stage of the test suite: cross-builds boussa.dll and the tests
# with MinGW-w64, checks the DLL's exports, version record and imports, and
# runs every test program under Wine in a fresh prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${WINDOWS_PACKAGES[@]}"

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/boussa-wine.XXXXXX")
export WINEPREFIX
# tools/wine-run.sh sets the prefix up (when CMake configures) and runs the
# tests in it; its server lingers briefly after the last one, so end it first.
trap 'wineserver --kill >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT

cmake --preset windows
cmake --build --preset windows
tools/check-dll.sh build/windows/bin/boussa.dll
ctest --preset windows
