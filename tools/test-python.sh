#!/usr/bin/env bash
# Installs the Python package from the checkout into a fresh virtual
# environment (offline, with Debian's numpy and pybind11), checks what the
# extension exports and runs the package's tests against the C library.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/python-package.sh

# The C library the results are compared with, and the tool that converts SHC
# models for it.
cmake --preset release >/dev/null
cmake --build --preset release --target boussa boussa_cli

module=$(ls "$work"/venv/lib/python3*/site-packages/boussa/_boussa*.so)
exported=$(nm -D --defined-only "$module" | awk '{ print $3 }' | tr '\n' ' ')
if [ "$exported" != "PyInit__boussa " ]; then
  echo "test-python: $module exports $exported" >&2
  exit 1
fi

# From elsewhere, so that the checkout's python/ does not shadow the installed package.
cd "$work"
BOUSSA_LIBRARY=$checkout/build/release/libboussa.so.1 \
  BOUSSA_TOOL=$checkout/build/release/tools/boussa/boussa PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m pytest -q -p no:cacheprovider "$checkout/python/tests"
