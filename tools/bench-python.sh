#!/usr/bin/env bash
# The Python package's speed against the C library's own (not a test): builds
# the library and a C driver, installs the package into a temporary virtual
# environment and runs python/bench/field_rate.py (arguments go to it), then
# python/bench/thread_rate.py on the bundled model and the dipole fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/python-package.sh
cmake --preset release >/dev/null
cmake --build --preset release --target boussa >/dev/null
cc -std=c99 -O2 -Wall -Wextra -I include -o "$work/c_rate" python/bench/c_rate.c \
  -L build/release -lboussa -Wl,-rpath,"$checkout/build/release"
cd "$work"
"$python" "$checkout/python/bench/field_rate.py" --c-rate "$work/c_rate" \
  --library "$checkout/build/release/libboussa.so.1" --data "$checkout/data" "$@"
"$python" "$checkout/python/bench/thread_rate.py" "$checkout/data/wmm.dat" \
  "$checkout/tests/fixtures/dipole/wmm.dat"
