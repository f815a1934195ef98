#!/usr/bin/env bash
# check-dll.sh [boussa.dll]
#
# Checks the built Windows library (default build/windows/bin/boussa.dll) from
# its headers, the way a Windows host will see it:
#   - the export table holds exactly BoussaInit at ordinal 1 and Boussa at
#     ordinal 2, undecorated, and names the module boussa.dll;
#   - the version record is there, with file and product version 1.0.0.1 both
#     as numbers and as text;
#   - the import table names only system DLLs (the kernel and the C runtime),
#     so the DLL needs none of the MinGW-w64 runtime DLLs beside it;
#   - what runs when a process loads the DLL or a thread starts, its TLS
#     callbacks and its C and C++ initialisers, is the runtime's alone (the C
#     runtime's set-up, winpthreads' thread clean-up, libgcc's frame
#     registration, libstdc++'s emergency exception pool): the library does no
#     work of its own then.
# Prints what it found and every failure; exits 1 on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
dll="${1:-build/windows/bin/boussa.dll}"
objdump=x86_64-w64-mingw32-objdump
windres=x86_64-w64-mingw32-windres
nm=x86_64-w64-mingw32-nm
expected_version=1.0.0.1

[ -f "$dll" ] || { echo "check-dll: $dll not found (cross-build it first)" >&2; exit 1; }
headers=$("$objdump" -p "$dll")
failures=0
fail() {
  echo "check-dll: FAILED: $*" >&2
  failures=$((failures + 1))
}

# Exports: "ordinal name" per entry. objdump lists the name table as
# "[index] name" (index = ordinal - base) or, in newer binutils, as
# "[index] +base[ordinal] hint name".
exports=$(awk '
  /^Ordinal Base/ { base = $3 }
  /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
  inside && NF == 0 { inside = 0 }
  inside {
    if (match($0, /\+base\[ *[0-9]+\]/)) {
      entry = substr($0, RSTART, RLENGTH); gsub(/[^0-9]/, "", entry); ordinal = entry + 0
    } else {
      match($0, /\[ *[0-9]+\]/)
      entry = substr($0, RSTART, RLENGTH); gsub(/[^0-9]/, "", entry); ordinal = entry + base
    }
    print ordinal, $NF
  }' <<<"$headers" | sort -n)
mapfile -t export_lines <<<"$exports"
printf 'exports:\n'
printf '  %s\n' "${export_lines[@]}"
[ "$exports" = $'1 BoussaInit\n2 Boussa' ] ||
  fail "exports must be exactly BoussaInit at ordinal 1 and Boussa at ordinal 2"
grep -Eq '^Name[[:space:]]+[0-9a-f]+ boussa\.dll$' <<<"$headers" ||
  fail "the export table does not name the module boussa.dll"
grep -Eq '^[[:space:]]+Export Address Table[[:space:]]+0+2$' <<<"$headers" ||
  fail "the export address table must hold exactly two entries"

# Version record: a resource of type 16 (RT_VERSION), read back as a script.
grep -q 'Entry: ID: 0x000010,' <<<"$headers" || fail "no version resource"
version=$("$windres" --input "$dll" --output-format rc 2>/dev/null || true)
binary=${expected_version//./, }
for field in FILEVERSION PRODUCTVERSION; do
  grep -Eq "^ *$field $binary\$" <<<"$version" || fail "$field is not $binary"
done
for value in FileVersion ProductVersion; do
  grep -Fq "VALUE \"$value\", \"$expected_version\"" <<<"$version" ||
    fail "string $value is not \"$expected_version\""
done
for value in FileDescription ProductName; do
  grep -Fq "VALUE \"$value\", \"" <<<"$version" || fail "no string $value"
done
echo "version: $(grep -E '^ *(FILEVERSION|PRODUCTVERSION)' <<<"$version" | xargs)"

# Imports: the kernel and the C runtime (msvcrt, or the universal CRT and its
# API sets), nothing else.
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
echo "imports: $(xargs <<<"$imports")"
[ -n "$imports" ] || fail "no import table found"
while read -r name; do
  [ -z "$name" ] && continue
  case "${name,,}" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
    *) fail "imports $name, which is not a system DLL (link its runtime statically)" ;;
  esac
done <<<"$imports"

# Code run at load and at thread start. The TLS directory (_tls_used) points
# to a list of callbacks ending in 0; GCC's constructors stand between the -1
# of __CTOR_LIST__ and a 0; the C runtime's initialisers fill the .CRT
# stretches from ___crt_xi_start__ and ___crt_xc_start__ to their ends (0
# entries are empty slots). Each entry is named by the symbol at its address.
symbols=$("$nm" "$dll")
address_of() { awk -v name="$1" '$3 == name { print $1; exit }' <<<"$symbols"; }
# COUNT little-endian 8-byte words of the image from the address in hex.
words_at() {
  local start=$((16#$1)) count=$2
  "$objdump" -s --start-address=$start --stop-address=$((start + 8 * count)) "$dll" |
    awk -v start="$1" 'tolower($1) ~ /^[0-9a-f]+$/ && NF >= 2 {
        for (i = 2; i <= 5 && i <= NF; i++) if ($i ~ /^[0-9a-f]+$/) hex = hex $i }
      END {
        for (k = 1; k + 15 <= length(hex); k += 16) {
          word = ""; for (b = 14; b >= 0; b -= 2) word = word substr(hex, k + b, 2)
          print word } }'
}
runtime_entry() {
  case $1 in
    __dyn_tls_init | __dyn_tls_dtor | __dyn_tls_pthread | pre_c_init | pre_cpp_init | \
      register_frame_ctor | _GLOBAL__sub_I__ZN9__gnu_cxx9__freeresEv) return 0 ;;
  esac
  return 1
}
# Names the entries of a list, from the words given, and fails for any the
# runtime does not own.
check_entries() {
  local what=$1 word name
  shift
  for word in "$@"; do
    # A function's own symbol, else the name its section carries
    # (.text.startup.NAME), as for the constructors GCC makes.
    name=$(awk -v address="$word" 'tolower($1) == address && $2 ~ /^[tT]$/ {
        if ($3 !~ /^[.]/) { print $3; found = 1; exit }
        if (section == "" && $3 ~ /^[.]text[.]startup[.]/) section = substr($3, 15) }
      END { if (!found && section != "") print section }' <<<"$symbols")
    echo "$what: ${name:-0x$word}"
    runtime_entry "$name" || fail "$what ${name:-at 0x$word} is not the runtime's: the library runs code when loaded"
  done
}
nonzero() { grep -v '^0*$' || true; }
tls_directory=$(address_of _tls_used)
if [ -n "$tls_directory" ]; then
  callbacks=$(words_at "$tls_directory" 4 | sed -n 4p)
  mapfile -t entries < <(words_at "$callbacks" 16 | awk '/^0+$/ { exit } { print }')
  check_entries "TLS callback" "${entries[@]}"
fi
ctor_list=$(address_of __CTOR_LIST__)
[ -n "$ctor_list" ] || fail "no __CTOR_LIST__ found"
mapfile -t entries < <(words_at "$ctor_list" 16 | sed 1d | awk '/^0+$/ { exit } { print }')
check_entries "constructor" "${entries[@]}"
for table in xi xc; do
  start=$(address_of "___crt_${table}_start__") end=$(address_of "___crt_${table}_end__")
  [ -n "$start" ] && [ -n "$end" ] || { fail "no .CRT \$${table} bounds found"; continue; }
  mapfile -t entries < <(words_at "$start" $(((16#$end - 16#$start) / 8)) | nonzero)
  check_entries "C runtime initialiser" "${entries[@]}"
done

if [ "$failures" -ne 0 ]; then
  echo "check-dll: $dll: $failures check(s) failed" >&2
  exit 1
fi
echo "check-dll: $dll: exports, version record, imports and load-time code as required"
