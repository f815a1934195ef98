# Sourced by test-python.sh and bench-python.sh, from the checkout's top:
# install_python_package DIR makes a virtual environment DIR/venv with Debian's
# interpreter (whatever else is first on PATH: its site packages hold numpy
# and pytest) and installs the package from python/ into it, offline.
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}"

install_python_package() {
  /usr/bin/python3 -m venv --system-site-packages "$1/venv"
  "$1/venv/bin/pip" install --quiet --no-index --no-build-isolation ./python
}
