#!/usr/bin/env bash
# Runs the whole test suite; every stage must pass. Each stage starts with a
# banner, and a failure names the stage it stopped in.
#   tools/test.sh [STAGE...]  only the stages named, in the suite's order, of
#                             release packaging hardening cpu-paths charts
#                             python windows (tools/test.sh release: the first)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh

stages=(release packaging hardening cpu-paths charts python windows)
requested=("$@")
for name in "${requested[@]}"; do
  if [[ " ${stages[*]} " != *" $name "* ]]; then
    echo "test.sh: no stage '$name'; the stages are: ${stages[*]}" >&2
    exit 2
  fi
done

current_stage=""
# stage NAME BANNER: whether the stage NAME runs; if so, its banner first.
stage() {
  [ ${#requested[@]} -eq 0 ] || [[ " ${requested[*]} " == *" $1 "* ]] || return 1
  current_stage=$2
  printf '\n==== test.sh: %s (at %s) ====\n' "$2" "$(elapsed)"
}
elapsed() {
  printf '%dm%02ds' $((SECONDS / 60)) $((SECONDS % 60))
}
trap 'echo "test.sh: FAILED in stage: $current_stage" >&2' ERR

if stage release "release build and unit tests"; then
  need_packages "${BUILD_PACKAGES[@]}"
  cmake --preset release
  cmake --build --preset release
  ctest --preset release
fi

if stage packaging "packaging: install, consumers, Debian package"; then
  tools/test-packaging.sh
fi

if stage hardening "sanitizers and fuzzing"; then
  tools/test-hardening.sh
fi

if stage cpu-paths "emulated CPU without AVX or FMA; benchmarks built and run once"; then
  tools/test-cpu-paths.sh
fi

if stage charts "charts rendered in Chromium"; then
  tools/test-charts.sh
fi

if stage python "Python package"; then
  tools/test-python.sh
fi

if stage windows "Windows: boussa.dll cross-built with MinGW-w64, tests under Wine"; then
  tools/test-windows.sh
fi

if [ ${#requested[@]} -eq 0 ]; then
  echo "test.sh: every stage passed, in $(elapsed)"
else
  echo "test.sh: passed: ${requested[*]}, in $(elapsed)"
fi
