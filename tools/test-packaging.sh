#!/usr/bin/env bash
# Installs Boussa into a temporary prefix and builds and runs the example
# consumers against that tree (never the build tree): the C program once with
# find_package and once with pkg-config, the C++ program with find_package
# and the static C++ library, and the Python ctypes example. Then builds the
# Debian package and checks and lists its contents.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
need_packages "${BUILD_PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"

build=build/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "test-packaging: $*" >&2
  exit 1
}

cmake --preset package >/dev/null
cmake --build --preset package
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

# The installed library: its soname, the links to it, and only the two entry
# points exported.
lib=$prefix/$libdir/libboussa.so.1.0.0
[ "$(readlink "$prefix/$libdir/libboussa.so.1")" = libboussa.so.1.0.0 ] || fail "libboussa.so.1 link"
[ "$(readlink "$prefix/$libdir/libboussa.so")" = libboussa.so.1 ] || fail "libboussa.so link"
readelf -d "$lib" | grep -q 'SONAME.*\[libboussa\.so\.1\]' || fail "soname of $lib"
exported=$(nm -D --defined-only "$lib" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$exported" = "Boussa BoussaInit " ] || fail "exported symbols: $exported"
if find "$prefix" -name '*boussa_internal*' -o -name '*boussa_objects*' | grep -q .; then
  fail "internal libraries installed"
fi
# The static C++ library and its header.
[ -f "$prefix/$libdir/libboussa_core.a" ] || fail "libboussa_core.a not installed"
cmp include/boussa/model.h "$prefix/include/boussa/model.h" || fail "boussa/model.h not installed"

# The consumers below use the library's bundled model as installed; the tool's
# is IGRF14.shc beside it. (The tool's own install test runs under CTest.)
model_dir=$prefix/share/boussa
cmp data/wmm.dat "$model_dir/wmm.dat" || fail "bundled model not installed"
cmp data/IGRF14.shc "$model_dir/IGRF14.shc" || fail "the tool's bundled IGRF14.shc not installed"
export BOUSSA_DATA=$model_dir
export PYTHONDONTWRITEBYTECODE=1 # keep examples/python clean

# The C example, with find_package.
cmake -S examples/c -B "$work/c-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
grep -qx "boussa_DIR:PATH=$prefix/$libdir/cmake/boussa" "$work/c-cmake/CMakeCache.txt" ||
  fail "find_package did not take the package in $prefix"
cmake --build "$work/c-cmake"
"$work/c-cmake/field_at_places" >"$work/c-cmake.out"
cat "$work/c-cmake.out"

# The C++ program with find_package and boussa::core: linked statically, it
# reads the file it is given whatever BOUSSA_DATA says, and gives the C
# program's numbers for Ottawa.
cmake -S examples/cpp -B "$work/cpp-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
grep -qx "boussa_DIR:PATH=$prefix/$libdir/cmake/boussa" "$work/cpp-cmake/CMakeCache.txt" ||
  fail "find_package did not take the package in $prefix for the C++ program"
cmake --build "$work/cpp-cmake"
if ldd "$work/cpp-cmake/field_at_place" | grep -q libboussa; then
  fail "the C++ program is linked to the shared library"
fi
cpp_ottawa=$(env BOUSSA_DATA="$work/none" "$work/cpp-cmake/field_at_place" "$model_dir/wmm.dat" \
  45.4 -75.7 0.07 2026.0)
echo "C++ program, Ottawa: $cpp_ottawa"
[ "$cpp_ottawa" = "$(awk '$1 == "Ottawa" { print $5, $6, $7 }' "$work/c-cmake.out")" ] ||
  fail "the C++ program gives other numbers for Ottawa than the C program"

# The same C program with pkg-config, run through LD_LIBRARY_PATH.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
export LD_LIBRARY_PATH=$prefix/$libdir
# shellcheck disable=SC2046  # pkg-config prints several words
cc -std=c99 -Wall -Wextra -Werror -o "$work/c-pkgconfig" examples/c/field_at_places.c \
  $(pkg-config --cflags --libs boussa)
ldd "$work/c-pkgconfig" | grep -q "libboussa.so.1 => $prefix/" || fail "pkg-config build not linked to $prefix"
"$work/c-pkgconfig" | cmp - "$work/c-cmake.out" || fail "pkg-config build prints something else"

# The Python example through ctypes: the same table.
python3 examples/python/field_at_places.py | cmp - "$work/c-cmake.out" ||
  fail "Python example prints something else"

# The wrapper decides the span on every call, refuses a latitude outside
# -90..90, and the example stops quietly when its reader goes (| head).
python3 - <<'EOF' || fail "Python wrapper"
import sys
sys.path.insert(0, "examples/python")
import boussa
assert [boussa.field(10, 20, 0, 2031).out_of_span for _ in range(2)] == [True, True]
assert not boussa.field(10, 20, 0, 2026).out_of_span
for lat in (91, -90.5, float("nan")):
    try:
        boussa.field(lat, 0, 0, 2026)
        raise SystemExit(f"latitude {lat} accepted")
    except ValueError:
        pass
EOF
status=0
(sleep 1 && python3 examples/python/field_at_places.py) 2>"$work/err" | true || status=$?
# 141: ended by SIGPIPE, as a C program is.
[ "$status" -eq 141 ] && [ ! -s "$work/err" ] ||
  fail "Python example into a closed pipe: status $status, $(cat "$work/err")"

# The installed tool draws a chart with the installed coastline, run from
# another directory with nothing but its own files.
cmp data/coastline.txt "$model_dir/coastline.txt" || fail "coastline not installed"
(cd "$work" && env -u BOUSSA_DATA "$prefix/bin/boussa" chart intensity --year 2026.5 --step 5 \
  -o chart.svg) || fail "installed tool: chart"
grep -q '<g class="contour"' "$work/chart.svg" || fail "installed tool: the chart has no contour"

# Without a model each consumer says so and exits 1; so does the Python one
# without the library.
expect_failure() { # message, command...
  local message=$1 status=0
  shift
  "$@" >/dev/null 2>"$work/err" || status=$?
  if [ "$status" -ne 1 ] || ! grep -qF "$message" "$work/err"; then
    fail "$*: status $status, $(cat "$work/err")"
  fi
}
expect_failure "cannot load the model $work/none/wmm.dat" \
  env BOUSSA_DATA="$work/none" "$work/c-pkgconfig"
expect_failure "cannot load the model $work/none/wmm.dat" \
  env BOUSSA_DATA="$work/none" python3 examples/python/field_at_places.py
expect_failure "cannot load the model $work/none/wmm.dat: it does not open" \
  "$work/cpp-cmake/field_at_place" "$work/none/wmm.dat" 45.4 -75.7 0.07 2026.0
expect_failure "cannot open the Boussa library '$work/none/libboussa.so.1'" \
  env BOUSSA_LIBRARY="$work/none/libboussa.so.1" python3 examples/python/field_at_places.py

# The installed tool, run from elsewhere as a user runs it: its manual page and
# completion, the forms of input people write, grids, series and an SHC model.
# It holds the library's static copy: it needs no libboussa and has no RUNPATH.
tool=$prefix/bin/boussa
if readelf -d "$tool" | grep -E 'NEEDED.*libboussa|RPATH|RUNPATH'; then
  fail "$tool needs the shared library"
fi
[ -s "$prefix/share/man/man1/boussa.1" ] || fail "manual page not installed"
completion=$prefix/share/bash-completion/completions/boussa
[ "$(bash -c ". '$completion'; COMP_WORDS=(boussa se); COMP_CWORD=1; _boussa; echo \${COMPREPLY[*]}")" = series ] ||
  fail "bash completion does not complete"
cp frontend/tests/fixtures/small.shc "$work/small.shc"
(
  cd "$work"
  "$tool" field --lat "45°18'N" --lon "75 42 W" --alt 350m --date 2026-05-01T12:30Z |
    grep -q "^compass  *reliable" || fail "installed field"
  # BOUSSA_DATA (the library's directory here) unset, its default is its
  # bundled IGRF-14, 1900 to 2030.
  env -u BOUSSA_DATA "$tool" field --lat 45 --lon 0 --date 1980-06-01 2>err.txt |
    grep -q "^model  *IGRF14, 1980.0 to 1985.0, degree 10$" && [ ! -s err.txt ] ||
    fail "installed field in 1980: $(cat err.txt)"
  "$tool" grid --lat 10S:10N:10 --lon 0:20:10 --year 2026 --rates -o grid.csv
  [ "$(wc -l <grid.csv)" -eq 10 ] || fail "installed grid"
  "$tool" series --lat 60 --lon 30 --from 2015 --to 2025 --step 2.5 --model small.shc \
    --format jsonl | grep -c '"compass"' | grep -qx 5 || fail "installed series over an SHC model"
)

# The Debian package: the files it must hold, then its metadata and contents.
rm -rf "$build/deb"
cpack --preset package >/dev/null
deb=$(ls "$build"/deb/boussa_*.deb)
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/deb-files"
for file in /usr/$libdir/libboussa.so.1.0.0 /usr/$libdir/libboussa.so.1 /usr/$libdir/libboussa.so \
  /usr/include/boussa.h /usr/$libdir/libboussa_core.a /usr/include/boussa/model.h \
  /usr/$libdir/cmake/boussa/boussaTargets.cmake /usr/$libdir/cmake/boussa/boussaConfig.cmake \
  /usr/$libdir/cmake/boussa/boussaConfigVersion.cmake /usr/$libdir/pkgconfig/boussa.pc \
  /usr/share/doc/boussa/README.md /usr/share/doc/boussa/LICENSE /usr/share/doc/boussa/copyright \
  /usr/share/doc/boussa/changelog.gz /usr/bin/boussa \
  /usr/share/boussa/IGRF14.shc /usr/share/boussa/wmm.dat /usr/share/boussa/coastline.txt \
  /usr/share/man/man1/boussa.1 \
  /usr/share/bash-completion/completions/boussa; do
  grep -qx "$file" "$work/deb-files" || fail "$deb lacks $file"
done
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "$deb: no dependencies from dpkg-shlibdeps"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

# The package's own tree serves pkg-config and Python consumers too.
dpkg-deb -x "$deb" "$work/root"
# shellcheck disable=SC2046
cc -std=c99 -o "$work/c-deb" examples/c/field_at_places.c \
  $(PKG_CONFIG_PATH=$work/root/usr/$libdir/pkgconfig pkg-config --cflags --libs boussa)
LD_LIBRARY_PATH=$work/root/usr/$libdir "$work/c-deb" | cmp - "$work/c-cmake.out" ||
  fail "program built from the package's tree prints something else"
env -u LD_LIBRARY_PATH BOUSSA_LIBRARY="$work/root/usr/$libdir/libboussa.so.1" \
  python3 examples/python/field_at_places.py | cmp - "$work/c-cmake.out" ||
  fail "Python example with BOUSSA_LIBRARY prints something else"
echo "test-packaging: installed tree, consumers and Debian package OK"
