#!/usr/bin/env bash
# Charts and declination diagrams from the built tool: each SVG parsed back and
# its contour lines checked against the field, then rendered to PNG in headless
# Chromium and checked not to be blank. With --keep DIR the PNGs are kept there.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${CHART_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release --target boussa_cli >/dev/null
python3 tools/boussa/tests/chart_render_test.py build/release/tools/boussa/boussa "$@"
