#!/usr/bin/env bash
# The README's lists of Debian packages against tools/packages.sh, from which
# the scripts install: each paragraph below names every package of its lists,
# so that whoever installs by hand from the README (with
# --no-install-recommends) has what the scripts would have installed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tools/packages.sh"

status=0
# expect_named TEXT PACKAGE...: the README's paragraph from the line holding
# TEXT to the next empty line names each PACKAGE, as a word of its own.
expect_named() {
  local text=$1 words package
  shift
  words=$(awk -v text="$text" 'index($0, text) { found = 1 } found && /^$/ { exit } found' \
    "$root/README.md" | tr '`,;:()' ' ' | tr -s ' ' '\n' | sed 's/\.$//')
  if [ -z "$words" ]; then
    echo "README.md: no line holds '$text'"
    status=1
    return
  fi
  for package in "$@"; do
    if ! grep -qxF -- "$package" <<<"$words"; then
      echo "README.md: the paragraph at '$text' does not name $package"
      status=1
    fi
  done
}
expect_named "GoogleTest for the tests" "${BUILD_PACKAGES[@]}"
expect_named "Install it from the checkout into a virtual environment" \
  "${PYTHON_PACKAGES[@]}" cmake make g++
expect_named "The libFuzzer targets" "${SANITIZER_PACKAGES[@]}"
expect_named "sudo apt-get install" "${WINDOWS_PACKAGES[@]}"
exit "$status"
