#!/usr/bin/env bash
# tools/run.sh from another directory: relative paths are the caller's, and
# neither the build nor the package installation it runs first adds anything
# to the output.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/frontend/tests/fixtures/small.shc" model.shc
printf 'lat,lon,alt_km,year\n60,30,0,2021\n' >sites.csv

fail() {
  echo "run_script_test: $*" >&2
  exit 1
}
"$root/tools/run.sh" convert-shc model.shc --epoch 2020 2>err.txt || fail "convert-shc: $(cat err.txt)"
[ -f wmm.dat ] || fail "convert-shc did not write wmm.dat here"
"$root/tools/run.sh" batch sites.csv --model wmm.dat >out.csv 2>err.txt || fail "batch: $(cat err.txt)"
[ "$(wc -l <out.csv)" -eq 2 ] || fail "batch wrote: $(cat out.csv)"
# A model of degree 2 is written whole, zeros to degree 12: the check passes it.
[ "$(cat err.txt)" = "boussa: 1 row written, 0 skipped" ] || fail "stderr: $(cat err.txt)"

# With packages to install (stand-ins for dpkg-query, which finds every one
# missing, and apt-get, run as root), what the installer prints goes to stderr:
# stdout is the tool's alone.
mkdir stubs
printf '#!/bin/sh\nexit 1\n' >stubs/dpkg-query
printf '#!/bin/sh\necho "apt-get $1"\n' >stubs/apt-get
printf '#!/bin/sh\necho 0\n' >stubs/id
chmod +x stubs/*
PATH=$work/stubs:$PATH BOUSSA_APT_UPDATED='' "$root/tools/run.sh" batch sites.csv --model wmm.dat \
  >installed.csv 2>err.txt || fail "batch after installing: $(cat err.txt)"
cmp -s out.csv installed.csv || fail "stdout after installing: $(cat installed.csv)"
grep -qx 'apt-get install' err.txt || fail "the installer's output is not on stderr: $(cat err.txt)"
