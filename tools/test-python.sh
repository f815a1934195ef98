#!/usr/bin/env bash
# Installs the Python package from the checkout into a fresh virtual
# environment (offline, with Debian's numpy and pybind11), checks what the
# extension exports, checks the type hints with mypy --strict, runs the
# package's tests against the C library (and on a local Dask cluster), and
# installs the package's wheel where there is no compiler.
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

# The type hints: the package itself, and a user's script as mypy sees the
# installed package.
(cd python && mypy --strict --python-executable "$python" --cache-dir "$work/mypy" boussa)
(cd "$work" && mypy --strict --python-executable "$python" --cache-dir "$work/mypy" \
  "$checkout/python/tests/user_script.py")

# From elsewhere, so that the checkout's python/ does not shadow the installed package.
cd "$work"
BOUSSA_LIBRARY=$checkout/build/release/libboussa.so.1 \
  BOUSSA_TOOL=$checkout/build/release/tools/boussa/boussa PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m pytest -q -p no:cacheprovider "$checkout/python/tests"

# The wheel, built offline, installs and works where there is no compiler: a
# fresh environment whose PATH holds its own bin/ alone.
"$work/venv/bin/pip" wheel --quiet --no-index --no-build-isolation --no-deps \
  -w "$work/wheel" "$checkout/python"
wheel=$(ls "$work"/wheel/boussa-*.whl)
listing=$("$python" -m zipfile -l "$wheel")
for member in boussa/py.typed boussa/_boussa.pyi boussa/IGRF14.shc; do
  if ! grep -q "^$member " <<<"$listing"; then
    echo "test-python: $wheel holds no $member" >&2
    exit 1
  fi
done
/usr/bin/python3 -m venv --system-site-packages "$work/wheel-venv"
bare_path=$work/wheel-venv/bin
for compiler in gcc g++ cc c++ clang; do
  if PATH=$bare_path command -v "$compiler" >/dev/null; then
    echo "test-python: $compiler is on the PATH of the wheel's install" >&2
    exit 1
  fi
done
PATH=$bare_path pip install --quiet --no-index "$wheel"
PATH=$bare_path python "$checkout/python/tests/user_script.py"
