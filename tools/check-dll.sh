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
#     so the DLL needs none of the MinGW-w64 runtime DLLs beside it.
# Prints what it found and every failure; exits 1 on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
dll="${1:-build/windows/bin/boussa.dll}"
objdump=x86_64-w64-mingw32-objdump
windres=x86_64-w64-mingw32-windres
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

if [ "$failures" -ne 0 ]; then
  echo "check-dll: $dll: $failures check(s) failed" >&2
  exit 1
fi
echo "check-dll: $dll: exports, version record and imports as required"
