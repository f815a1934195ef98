# Sourced by the build and test scripts: need_packages PKG... makes sure the
# Debian packages are installed. As root (or with sudo) it installs what is
# missing; otherwise it prints the one apt-get line to run and stops.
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
  echo "installing ${missing[*]}" >&2
  if [ -z "${BOUSSA_APT_UPDATED:-}" ]; then
    "${sudo[@]}" apt-get update -qq
    export BOUSSA_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# What building and installing the Python package needs (python/).
python_package_needs=(cmake make g++ python3 python3-dev python3-venv python3-pip python3-setuptools
  python3-wheel python3-numpy pybind11-dev)
