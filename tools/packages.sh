# Sourced by the build and test scripts: the Debian packages each stage needs,
# and need_packages PKG... which makes sure they are installed. As root (or
# with sudo) it installs what is missing; otherwise it prints the one apt-get
# line to run and stops.

# The release build: library, unit tests (GeographicLib's Geocentric and
# SphericalHarmonic the baseline of the front end's binary64 engine),
# command-line tool.
BUILD_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev libcli11-dev libgeographiclib-dev)
# With BUILD_PACKAGES: the sanitizer build and the fuzzer.
SANITIZER_PACKAGES=(clang-14 libclang-rt-14-dev)
# With BUILD_PACKAGES: the install, the example consumers, the Debian package.
PACKAGING_PACKAGES=(gcc binutils pkg-config dpkg-dev file python3)
# With BUILD_PACKAGES: the charts rendered in headless Chromium, with the font
# they name first, and GeographicLib for the test of the diagram's UTM grid.
CHART_PACKAGES=(python3 chromium fonts-dejavu-core libgeographiclib-dev)
# With BUILD_PACKAGES: the Python package (python/) built and installed into a
# virtual environment (the README's Python section names these),
PYTHON_PACKAGES=(python3 python3-dev python3-venv python3-pip python3-setuptools python3-wheel
  python3-numpy pybind11-dev gcc)
# and what its tests and benchmark use besides.
PYTHON_TEST_PACKAGES=(python3-pytest binutils)
# With BUILD_PACKAGES: the tests on an emulated CPU, and the benchmarks.
CPU_PATH_PACKAGES=(qemu-user libbenchmark-dev libgeographiclib-dev)
# The cross-built Windows DLL and its tests under Wine.
WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix googletest wine wine64)
# The README's commands run again in a fresh minimal Debian root, on the host.
FRESH_ROOT_PACKAGES=(mmdebstrap git)

need_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo=(sudo)
    else
      echo "missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
      exit 1
    fi
  fi
  # What apt-get and the packages' scripts print goes to stderr: stdout is the
  # caller's (tools/run.sh ... --json >file).
  echo "installing ${missing[*]}" >&2
  if [ -z "${BOUSSA_APT_UPDATED:-}" ]; then
    "${sudo[@]}" apt-get update -qq >&2
    export BOUSSA_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}
