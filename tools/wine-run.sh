#!/usr/bin/env bash
# wine-run.sh [program.exe [argument...]]
#
# Runs a Windows program under Wine: the emulator through which CMake and CTest
# start the cross-built test executables (CMAKE_CROSSCOMPILING_EMULATOR).
# Without arguments it only makes sure the Wine prefix is set up.
#
# The prefix is $WINEPREFIX when set (tools/test-windows.sh sets a fresh one in
# a temporary folder), otherwise one kept per user in the temporary folder. A
# new prefix takes seconds to set up; that is done once, under a lock, so that
# programs started in parallel do not race to create it. Wine's own messages
# are silenced and the Mono and Gecko installers it would offer are skipped:
# the tests need neither.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/boussa-wine-$(id -u)}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -e "$WINEPREFIX/.boussa-ready" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -e "$WINEPREFIX/.boussa-ready" ]; then
      wineboot --init >/dev/null 2>&1
      touch "$WINEPREFIX/.boussa-ready"
    fi
  ) 9>"$WINEPREFIX/.boussa-lock"
fi
[ $# -eq 0 ] && exit 0
exec wine "$@"
