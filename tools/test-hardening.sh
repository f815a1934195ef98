#!/usr/bin/env bash
# The hardening stage: the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then every fuzz target for a bounded time from
# its seed corpus. A crash or a broken invariant fails the stage and prints
# the input that caused it.
#   BOUSSA_FUZZ_SECONDS  how long to fuzz each target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
# As root, mode 000 does not stop reading: the unreadable-file test runs
# again as an unprivileged user. The build may lie where that user cannot go
# (a checkout under /root, mode 700), and so may the library the test program's
# absolute RUNPATH names; so the program and its library run from a copy in a
# folder of their own under /tmp.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_nobody=$(mktemp -d /tmp/boussa-nobody.XXXXXX)
  trap 'rm -rf "$as_nobody"' EXIT
  chmod 755 "$as_nobody"
  cp build/sanitize/tests/boussa_tests "$as_nobody/"
  cp -L build/sanitize/libboussa.so.1 "$as_nobody/"
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env TMPDIR=/tmp LD_LIBRARY_PATH="$as_nobody" "$as_nobody/boussa_tests" \
    --gtest_filter=HostileInputs.UnreadableFileIsRefused
  rm -rf "$as_nobody"
  trap - EXIT
else
  echo "unreadable-file test: no unprivileged run here"
fi

cmake --preset fuzz
cmake --build --preset fuzz
# Each fuzz target in turn from its seed corpus: name, dictionary, longest input.
fuzz_targets=(
  "load wmm.dict 8192"
  "fields csv.dict 256"
  "batch csv.dict 4096"
  "shc shc.dict 16384"
  "text_forms forms.dict 128"
)
for entry in "${fuzz_targets[@]}"; do
  read -r name dict max_len <<<"$entry"
  fuzzer=build/fuzz/fuzz/boussa_${name}_fuzzer
  run=build/fuzz/run/$name
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/artifacts"
  echo "=== fuzzing $name for ${BOUSSA_FUZZ_SECONDS:-60} s"
  # The log leaves out libFuzzer's line for each input it adds to the corpus.
  if ! "$fuzzer" -max_total_time="${BOUSSA_FUZZ_SECONDS:-60}" -timeout=10 -max_len="$max_len" \
    -dict="fuzz/$dict" -print_final_stats=1 -artifact_prefix="$run/artifacts/" \
    "$run/corpus" "fuzz/corpus/$name" 2>&1 | grep -Ev '^#[0-9]+[[:space:]]+(NEW|REDUCE) '; then
    for input in "$run"/artifacts/*; do
      [ -f "$input" ] || continue
      echo "=== reproducer $input ($(wc -c <"$input") bytes); run: $fuzzer FILE"
      od -A d -t x1z -v "$input"
      echo "--- base64"
      base64 "$input"
    done
    echo "fuzzing $name found a failure" >&2
    exit 1
  fi
done
