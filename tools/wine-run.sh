#!/usr/bin/env bash
# wine-run.sh [program.exe [argument...]]
#
# Runs a Windows program under Wine: the emulator through which CMake and CTest
# start the cross-built test executables (CMAKE_CROSSCOMPILING_EMULATOR).
# Without arguments it only makes sure the Wine prefix is set up and running.
#
# The prefix is $WINEPREFIX when set (tools/test-windows.sh sets a fresh one in
# a temporary folder), otherwise one kept per user in the temporary folder.
# Wine's own messages are silenced and the Mono and Gecko installers it would
# offer are skipped: the tests need neither.
#
# Wine starts its background services with the first program that a new Wine
# server serves, and they inherit that program's output; a caller that reads
# the output to its end (CTest does) would then wait for them to exit. So the
# server and its services are started here, with their output detached, once,
# under a lock that programs started in parallel wait for. The server stays
# ten seconds after its last program, so consecutive tests start at once.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/boussa-wine-$(id -u)}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# (The server and the services must not inherit the lock: 9>&-.)
(
  flock 9
  if [ ! -e "$WINEPREFIX/.boussa-ready" ]; then
    wineserver --persistent=10 9>&- || true
    wineboot --init 9>&-
    touch "$WINEPREFIX/.boussa-ready"
  elif wineserver --persistent=10 9>&-; then # no server was running
    wine wineboot 9>&-
  fi
) 9>"$WINEPREFIX/.boussa-lock" </dev/null >/dev/null 2>&1
[ $# -eq 0 ] && exit 0
exec wine "$@"
