#!/usr/bin/env bash
# tools/run.sh from another directory: relative paths are the caller's, and the
# build it runs first adds nothing to the output.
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
