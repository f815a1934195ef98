# Sourced by test-python.sh and bench-python.sh, from the checkout's top: makes
# sure the Debian packages are there, makes a temporary directory $work
# (removed on exit) and installs the package from python/ into a virtual
# environment in it, offline, with Debian's interpreter (whatever else is
# first on PATH: its site packages hold numpy and pytest); $python runs it.
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}" "${PYTHON_TEST_PACKAGES[@]}"

checkout=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation ./python
python=$work/venv/bin/python
