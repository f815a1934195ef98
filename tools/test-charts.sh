#!/usr/bin/env bash
# Charts and declination diagrams from the built tool: each SVG parsed back and
# its contour lines checked against the field, then rendered in headless
# Chromium, checked not to be blank and its labels measured there. With
# --keep DIR the PNGs are kept there. First the diagram's UTM grid against
# GeographicLib, which this stage installs.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${CHART_PACKAGES[@]}"

cmake --preset release >/dev/null
cmake --build --preset release --target boussa_cli boussa_cli_utm_tests >/dev/null
ctest --preset release -R '^cli\.UtmGrid\.'
python3 tools/boussa/tests/chart_render_test.py build/release/tools/boussa/boussa "$@"
