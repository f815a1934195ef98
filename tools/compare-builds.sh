#!/usr/bin/env bash
# compare-builds.sh [--only REGEX] [--keep] OLD NEW
#
# Shows that two builds behave the same: the tool's output and the library's
# results, byte for byte and bit for bit. Nothing expected is stored; each case
# is run with both builds and the two runs are compared.
#
# OLD and NEW are each a build tree (build/release of a checkout: the tool is
# tools/boussa/boussa in it, the library libboussa.so at its top) or the path
# of a boussa executable. Where a tree has no libboussa.so at its top, or an
# executable is given, the library is the libboussa.so.1 that the tool loads,
# as ldd reports it; when either build has none, the library comparison is
# left out and says so.
#
# The tool: every case of the table below runs once with OLD, then once with
# NEW, each time in a fresh scratch directory at the same absolute path
# holding the same input files, with the same environment (env -i: PATH, HOME,
# TMPDIR, LC_ALL only), the tool reached through the same symlink bin/boussa,
# so neither the executable's path nor a temporary path can differ. Compared:
# the exit status, stdout, stderr, every file left in the directory (names,
# types, modes and contents) and how many entries the run left in TMPDIR.
# The library: tools/compare-libraries.c, compiled here, evaluates both
# builds' libboussa.so in one process on 3,000,000 inputs for the bundled model
# and as many for a second (an IGRF-14 interval converted by OLD's
# convert-shc, or the converter's test fixture).
#
# Output: a line per differing case, naming what differs, with a short diff
# (where each part first differs, and a stretch of that line from each run);
# then "N cases, M differ". It takes about 40 seconds. Exit status 0 when nothing differs, 1 when
# something does, 2 for a usage or setup error. --only runs the cases whose
# name matches REGEX (the library comparison is the case "library"); --keep
# leaves the scratch directory, with both runs of each differing case in
# differences/NAME/old and .../new, and says where.
#
# Run OLD against itself first: it must show no difference (the cases hold
# nothing that depends on the clock, such as today's date). The SHC model is
# IGRF14.shc from $BOUSSA_SHARED_DIR/data (default: ../shared beside the
# checkout) when present, else the converter's committed fixture; the
# remaining inputs are made below or copied from this checkout.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: tools/compare-builds.sh [--only REGEX] [--keep] OLD NEW (build trees or boussa executables)" >&2
  exit 2
}

only="" keep=false
while [ $# -gt 0 ]; do
  case $1 in
    --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage

# The tool of a build tree or an executable's own path, absolute.
tool_of() {
  local tool=$1
  [ -d "$tool" ] && tool=$tool/tools/boussa/boussa
  if [ ! -f "$tool" ] || [ ! -x "$tool" ]; then
    echo "compare-builds: no boussa executable at '$tool'" >&2
    exit 2
  fi
  realpath "$tool"
}

# The library at the top of a build tree, else the one its tool loads; empty if none.
library_of() {
  if [ -d "$1" ] && [ -f "$1/libboussa.so" ]; then
    realpath "$1/libboussa.so"
  else
    env -u LD_LIBRARY_PATH ldd "$2" 2>/dev/null | awk '$1 ~ /^libboussa\./ && $3 ~ /^\// { print $3 }'
  fi
}

declare -A tool library
tool[old]=$(tool_of "$1") || exit 2
tool[new]=$(tool_of "$2") || exit 2
library[old]=$(library_of "$1" "${tool[old]}")
library[new]=$(library_of "$2" "${tool[new]}")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/compare-builds.XXXXXX") || exit 2
if $keep; then
  trap 'echo "compare-builds: scratch directory kept: $scratch"' EXIT
  mkdir -p "$scratch/differences"
else
  trap 'rm -rf "$scratch"' EXIT
fi
inputs=$scratch/inputs work=$scratch/work tmp=$scratch/tmp results=$scratch/results
mkdir -p "$inputs" "$scratch/bin" "$scratch/home" "$results"

# A committed test fixture, by its path below a fixtures folder, wherever the
# tests keep it.
fixture() {
  local found
  found=$(find "$root" \( -name build -o -name .git \) -prune -o -path "*/fixtures/$1" -type f -print -quit)
  [ -n "$found" ] || { echo "compare-builds: no test fixture '$1' in $root" >&2; exit 2; }
  echo "$found"
}
small_shc=$(fixture small.shc) || exit 2
small_dat=$(fixture small-2020.dat) || exit 2
dipole_dat=$(fixture dipole/wmm.dat) || exit 2

shared=${BOUSSA_SHARED_DIR:-$root/../shared}
if [ -f "$shared/data/IGRF14.shc" ]; then shc=$(realpath "$shared/data/IGRF14.shc"); else shc=$small_shc; fi
echo "old: ${tool[old]} (library: ${library[old]:-none})"
echo "new: ${tool[new]} (library: ${library[new]:-none})"
echo "SHC model: $shc"

# The input files every case finds in its directory.
make_inputs() (
  cd "$inputs" || exit 1
  cp "$shc" model.shc
  cp "$small_shc" small.shc
  cp "$root/data/wmm.dat" other.dat
  mkdir env empty-dir
  cp "$dipole_dat" env/wmm.dat
  long=deep
  while [ ${#long} -le 130 ]; do long=$long/a-rather-long-directory-name; done
  mkdir -p "$long" && cp "$root/data/wmm.dat" "$long/wmm.dat"
  printf 'hello, this is not a model\n' >notmodel.txt
  printf '0.0 ZERO\n  1  0 -29350.0 0.0 12.6 0.0\n9999\n' >zero.dat
  printf '2025.0 EMPTY\n9999\n' >empty.dat
  printf '2020.0 T\n  1  0 -29000.0 0.0 0.0 0.0\n' >unclosed.dat
  printf 'IGRF14\n  1  0 -29350.0 0.0 12.6 0.0\n9999\n' >no-epoch.dat
  printf '1 1 2 4 3\n2020 2025\n1 0 1 2\n1 1 3 4\n1 -1 5 6\n' >cubic.shc
  printf '1 1 2\n2020 2025\n1 0 -29000\n' >broken.shc
  cat >sites.csv <<'EOF'
site,lat,lon,alt_km,date
"Ottawa, ON",45.3,-75.7,0.1,2026-05-01
Longyearbyen,78.2,15.6,0,2026-07-01
Iqaluit,63°45'N,68 31 W,0.03,2026-07-01T12:30Z
McMurdo,77:50:47S,166:40:06E,0.01,2027-02
Pole,-90,0,2.8,2028-02-29
Equator,0,360,100,2029-12-31T23:59:59.5Z
EOF
  cat >heights.csv <<'EOF'
name,LAT,Lon,alt,YEAR
a,10,20,350m,2026.5
b,33°52′04.5″S,151.2,1200ft,2027.25
c,55,-3,0.35km,2025.0
d,-55,-3,-0.5km,2030.0
EOF
  cat >bad.csv <<'EOF'
name,lat,lon,alt_km,year
ok,45.3,-75.7,0.1,2026.3
latitude,91,0,0,2026
word,north,0,0,2026
fields,1,2,3
guard,10,20,-500,2026
ambiguous,-45N,0,0,2026
long,0,123456789012345678901234567890123456789012345678901234567890,0,2026
date,10,20,0,2026-02-30
late,10,20,0,2031
high,10,20,900,2026
ok again,-70,100,0,2027
EOF
  printf 'name,lat,lon,alt_km,year\nescape,\033[31m,0,0,2026\nbyte,\377,0,0,2026\nok,1,2,0,2026\n' >control.csv
  printf '\357\273\277lat,lon,alt_km,year\r\n1,2,0,2026\r\n-60,30,5,2027.5\r\n' >crlf-bom.csv
  printf 'name,lat,lon,alt_km,year\n"two\nlines",1,2,0,2026\n"quote ""inside""",3,4,0,2026\n' >quoted.csv
  printf 'name,lat,lon,alt_km,year\n"open,1,2,0,2026\nnext,3,4,0,2026\n' >open-quote.csv
  printf 'lat;lon;alt_km;year\n1;2;0;2026\n' >semicolons.csv
  printf 'lat,lon,alt_km,year\n' >header-only.csv
  : >empty.csv
  printf 'lat,lon,year\n1,2,2026\n' >no-alt.csv
  printf 'lat,lon,alt_km,year\n10,20,-6000,2026\n10,400,0,2026\n10,20,0,2200\n10,20,1e30,2026\n' >beyond.csv
  # 20,000 rows (several chunks for --jobs), and the same with bad rows late on.
  awk 'BEGIN {
    print "id,lat,lon,alt_km,year"
    for (i = 1; i <= 20000; i++)
      printf "%d,%.4f,%.4f,%.3f,%.5f\n", i, (i * 7919 % 180001) / 1000 - 90,
             (i * 104729 % 360001) / 1000 - 180, (i * 31 % 5001) / 100, 2025 + (i * 13 % 50001) / 10000
  }' >many.csv
  awk 'NR == 15001 { print "15000,91,0,0,2026"; next } NR == 18001 { print "18000,x,0,0,2026"; next } { print }' \
    many.csv >many-bad.csv
  # Rows at times across many epoch intervals, within 50 years of either model's span.
  awk 'BEGIN {
    print "lat,lon,alt_km,year"
    for (i = 1; i <= 3000; i++)
      printf "%.3f,%.3f,0,%.4f\n", (i * 37 % 1801) / 10 - 90, (i * 53 % 3601) / 10 - 180, 1970 + (i * 7 % 6001) / 100
  }' >mixed-times.csv
)

# The corpus: a case a line, NAME STDIN COMMAND. STDIN is a file of the case's
# directory given on standard input (a regular file), or - for /dev/null.
# COMMAND is a bash command line run in the case's directory, with boussa on
# PATH; the status compared is its last command's. A pipe into the tool is
# written in COMMAND (cat FILE | boussa ...).
cases=$(cat <<'EOF'
# The tool itself, and usage errors (status 2).
help                      -           boussa --help
version                   -           boussa --version
no-command                -           boussa
unknown-command           -           boussa compass
unknown-option            -           boussa field --bogus
extra-argument            -           boussa batch a.csv b.csv
help-field                -           boussa field --help
help-batch                -           boussa batch --help
help-grid                 -           boussa grid --help
help-series               -           boussa series --help
help-convert-shc          -           boussa convert-shc --help
help-chart                -           boussa chart --help
help-diagram              -           boussa diagram --help
# field: the three formats, places and forms of angle, height and time.
field-text                -           boussa field --lat "45°18'N" --lon "75 42 W" --alt 200m --date 2026-05-01
field-text-caution        -           boussa field --lat 85 --lon 0 --year 2026
field-text-pole           -           boussa field --lat 90 --lon 0 --year 2026
field-text-south          -           boussa field --lat "33°52′04.5″S" --lon W75.7 --alt 1200ft --date 2026-05-01T12:30:15.5Z
field-json                -           boussa field --lat 75 --lon -75.7 --year 2026.5 --json
field-json-pole           -           boussa field --lat -90 --lon 0 --year 2026.5 --json
field-csv                 -           boussa field --lat 78.2 --lon 15.6 --year 2026.5 --csv
field-csv-rates           -           boussa field --lat -70.5 --lon 100.25 --alt-km 3.5 --year 2029.9 --csv --rates
field-csv-month           -           boussa field --lat 45:18:00N --lon -55 --date 2026-05 --csv --rates
field-lon-360             -           boussa field --lat -55 --lon 360 --date 2028-02-29 --csv
field-zero-meridian       -           boussa field --lat 0 --lon 0W --alt-km 0.35 --year 2025 --json
field-outside-span        -           boussa field --lat 10 --lon 20 --year 2030.01 --csv
field-before-span         -           boussa field --lat 10 --lon 20 --year 1975 --json
field-high                -           boussa field --lat 10 --lon 20 --alt-km 900 --year 2026
field-deep                -           boussa field --lat 10 --lon 20 --alt-km -2 --year 2026 --csv
field-no-guards           -           boussa field --lat 10 --lon 20 --alt-km -6000 --year 2026 --no-guards --csv --rates
field-no-guards-lon       -           boussa field --lat 10 --lon 1e30 --year 2026 --no-guards --json
# field: where the model comes from.
field-shc                 -           boussa field --lat 45.3 --lon -75.7 --year 1995.5 --model model.shc
field-shc-csv             -           boussa field --lat 60 --lon 30 --year 2021 --csv --rates --model model.shc
field-shc-late            -           boussa field --lat 60 --lon 30 --year 2036 --csv --model small.shc
field-shc-pipe            -           cat model.shc | boussa field --lat 60 --lon 30 --year 2021 --json --model /dev/stdin
field-model-pipe          -           cat other.dat | boussa field --lat 70 --lon -20 --year 2026 --csv --model /dev/stdin
field-model-stdin-file    other.dat   boussa field --lat 70 --lon -20 --year 2026 --csv --model /dev/stdin
field-model-substitution  -           boussa field --lat 70 --lon -20 --year 2026 --json --model <(cat small.shc)
field-model-fifo          -           mkfifo fifo && (timeout 10 sh -c 'cat other.dat >fifo' &) && boussa field --lat 70 --lon -20 --year 2026 --model fifo
field-model-other-name    -           boussa field --lat 70 --lon -20 --year 2026 --csv --model other.dat
field-model-tmpdir-bad    -           TMPDIR=/nonexistent boussa field --lat 70 --lon -20 --year 2026 --csv --model other.dat
field-model-directory     -           boussa field --lat 70 --lon -20 --year 2021 --json --model env
field-model-long-path     -           boussa field --lat 70 --lon -20 --year 2026 --csv --model deep/a-rather-long-directory-name/a-rather-long-directory-name/a-rather-long-directory-name/a-rather-long-directory-name/a-rather-long-directory-name
field-boussa-data         -           BOUSSA_DATA=env boussa field --lat 70 --lon -20 --year 2021 --json
field-boussa-data-empty   -           BOUSSA_DATA= boussa field --lat 70 --lon -20 --year 2026 --csv
field-boussa-data-long    -           BOUSSA_DATA=deep/a-rather-long-directory-name/a-rather-long-directory-name/a-rather-long-directory-name/a-rather-long-directory-name/a-rather-long-directory-name boussa field --lat 70 --lon -20 --year 2026 --csv
field-boussa-data-over    -           BOUSSA_DATA=env boussa field --lat 70 --lon -20 --year 2026 --csv --model other.dat
field-zero-epoch          -           boussa field --lat 1 --lon 2 --year 1 --json --model zero.dat
field-no-coefficients     -           boussa field --lat 1 --lon 2 --year 2026 --model empty.dat
# field: errors (status 1 and 2).
field-lat-91              -           boussa field --lat 91 --lon 0 --year 2026
field-lat-equals          -           boussa field --lat=-90.5 --lon 0 --year 2026
field-lat-word            -           boussa field --lat north --lon 0 --year 2026
field-lat-empty           -           boussa field --lat "" --lon 0 --year 2026
field-lat-huge            -           boussa field --lat 1e400 --lon 0 --year 2026
field-lat-sign-letter     -           boussa field --lat -45N --lon 0 --year 2026
field-lat-other-axis      -           boussa field --lat 45E --lon 0 --year 2026
field-lat-decimal-part    -           boussa field --lat "45.5 30" --lon 0 --year 2026
field-lat-minutes-60      -           boussa field --lat "45 60 N" --lon 0 --year 2026
field-lon-inf             -           boussa field --lat 1 --lon inf --year 2026
field-lon-guard           -           boussa field --lat 1 --lon 1e30 --year 2026
field-alt-1e40            -           boussa field --lat 1 --lon 0 --alt-km 1e40 --year 2026
field-alt-no-unit         -           boussa field --lat 1 --lon 0 --alt 350 --year 2026
field-alt-below           -           boussa field --lat 1 --lon 0 --alt-km -6370 --year 2026
field-alt-above           -           boussa field --lat 1 --lon 0 --alt-km 1e30 --year 2026
field-alt-no-field        -           boussa field --lat 1 --lon 0 --alt-km -3e38 --year 2026 --no-guards
field-date-bad            -           boussa field --lat 1 --lon 0 --date 2026-02-30
field-date-offset         -           boussa field --lat 1 --lon 0 --date 2026-05-01T12:30+02:00
field-date-empty          -           boussa field --lat 1 --lon 0 --date ""
field-year-empty          -           boussa field --lat 1 --lon 0 --year ""
field-year-huge           -           boussa field --lat 1 --lon 0 --year 1e40
field-year-guard          -           boussa field --lat 1 --lon 0 --year 1e10
field-year-no-field       -           boussa field --lat 1 --lon 0 --year -1e38 --no-guards
field-date-and-year       -           boussa field --lat 1 --lon 0 --date 2026-01-01 --year 2026
field-no-lat              -           boussa field --lon 0 --year 2026
field-json-and-csv        -           boussa field --lat 1 --lon 0 --year 2026 --json --csv
field-rates-alone         -           boussa field --lat 1 --lon 0 --year 2026 --rates
field-model-empty         -           boussa field --lat 1 --lon 0 --year 2026 --model ""
field-model-missing       -           boussa field --lat 1 --lon 0 --year 2026 --model missing.dat
field-model-not-a-model   -           boussa field --lat 1 --lon 0 --year 2026 --model notmodel.txt
field-model-pipe-not      -           cat notmodel.txt | boussa field --lat 1 --lon 0 --year 2026 --model /dev/stdin
field-model-unclosed      -           boussa field --lat 1 --lon 0 --year 2026 --model unclosed.dat
field-model-no-epoch      -           boussa field --lat 1 --lon 0 --year 2026 --model no-epoch.dat
field-model-cubic         -           boussa field --lat 1 --lon 0 --year 2026 --model cubic.shc
field-model-broken-shc    -           boussa field --lat 1 --lon 0 --year 2026 --model broken.shc
field-model-dir-no-file   -           boussa field --lat 1 --lon 0 --year 2026 --model empty-dir
field-model-dev-zero      -           boussa field --lat 1 --lon 0 --year 2026 --model /dev/zero
field-model-dev-null      -           boussa field --lat 1 --lon 0 --year 2026 --model /dev/null
field-boussa-data-missing -           BOUSSA_DATA=nowhere boussa field --lat 1 --lon 0 --year 2026
# batch: formats, inputs from files, standard input and pipes, jobs.
batch-csv                 -           boussa batch sites.csv
batch-rates               -           boussa batch sites.csv --rates
batch-jsonl               -           boussa batch sites.csv --format jsonl
batch-jsonl-rates-file    -           boussa batch sites.csv --rates --format jsonl -o out.jsonl
batch-output-file         -           boussa batch heights.csv -o field.csv
batch-stdin-file          sites.csv   boussa batch
batch-stdin-dash          heights.csv boussa batch - --rates
batch-stdin-pipe          -           cat sites.csv | boussa batch - --format jsonl
batch-crlf-bom            -           boussa batch crlf-bom.csv --rates
batch-quoted              -           boussa batch quoted.csv --format jsonl
batch-open-quote          -           boussa batch open-quote.csv
batch-control-bytes       -           boussa batch control.csv --skip-bad
batch-header-only         -           boussa batch header-only.csv
batch-no-guards           -           boussa batch beyond.csv --no-guards --skip-bad
batch-guards              -           boussa batch beyond.csv --skip-bad
batch-boussa-data         -           BOUSSA_DATA=env boussa batch sites.csv
batch-shc                 -           boussa batch mixed-times.csv --rates --model model.shc
batch-shc-jobs-4          -           boussa batch mixed-times.csv --rates --model model.shc --jobs 4
batch-shc-pipe-model      -           cat model.shc | boussa batch mixed-times.csv --format jsonl --model /dev/stdin
batch-many-jobs-1         -           boussa batch many.csv --jobs 1
batch-many-jobs-4         -           boussa batch many.csv --jobs 4
batch-many-jsonl-jobs-4   -           boussa batch many.csv --format jsonl --rates -j 4 -o many.jsonl
batch-many-pipe-jobs-4    -           cat many.csv | boussa batch --jobs 4 --rates
batch-many-stdin-jobs-4   many.csv    boussa batch - --jobs 4
# batch: bad rows, stopping and skipping, and errors.
batch-bad-stop            -           boussa batch bad.csv
batch-bad-stop-jobs-4     -           boussa batch bad.csv --jobs 4
batch-bad-skip            -           boussa batch bad.csv --skip-bad --rates
batch-bad-skip-jobs-4     -           boussa batch bad.csv --skip-bad --rates --jobs 4
batch-many-bad-jobs-1     -           boussa batch many-bad.csv --jobs 1
batch-many-bad-jobs-4     -           boussa batch many-bad.csv --jobs 4
batch-many-bad-skip-1     -           boussa batch many-bad.csv --skip-bad --jobs 1
batch-many-bad-skip-4     -           boussa batch many-bad.csv --skip-bad --jobs 4 --format jsonl
batch-empty               -           boussa batch empty.csv
batch-empty-stdin         -           boussa batch -
batch-semicolons          -           boussa batch semicolons.csv
batch-missing-column      -           boussa batch no-alt.csv
batch-not-csv             -           boussa batch notmodel.txt
batch-missing-file        -           boussa batch missing.csv
batch-directory           -           boussa batch .
batch-overwrite-input     -           boussa batch sites.csv -o ./sites.csv
batch-overwrite-model     -           boussa batch sites.csv --model other.dat -o other.dat
batch-format-bad          -           boussa batch sites.csv --format xml
batch-jobs-too-many       -           boussa batch sites.csv --jobs 300
batch-jobs-word           -           boussa batch sites.csv --jobs 1e3
batch-jobs-empty          -           boussa batch sites.csv --jobs ""
batch-model-not-a-model   -           boussa batch sites.csv --model notmodel.txt
batch-output-no-dir       -           boussa batch sites.csv -o no/such/dir/out.csv
# grid
grid-csv                  -           boussa grid --lat 50:60:5 --lon 10W:10E:10 --alt 1200ft --year 2026
grid-jsonl-rates          -           boussa grid --lat 90:-90:-30 --lon 0:1:0.1 --date 2026-07-01 --format jsonl --rates
grid-file                 -           boussa grid --lat 10S:10N:0.5 --lon -180:180:45 --alt-km 350 --year 2027 -o grid.csv
grid-shc                  -           boussa grid --lat -80:80:20 --lon -180:180:30 --year 1985.5 --rates --model model.shc
grid-big-jobs-1           -           boussa grid --lat -90:90:1 --lon -180:180:2 --year 2026 --jobs 1
grid-big-jobs-4           -           boussa grid --lat -90:90:1 --lon -180:180:2 --year 2026 --jobs 4
grid-big-rates-jobs-4     -           boussa grid --lat -90:90:2 --lon -180:180:1 --year 2026 --rates --format jsonl -j 4 -o grid.jsonl
grid-refused-jobs-1       -           boussa grid --lat 85:95:5 --lon 0 --year 2026
grid-refused-jobs-4       -           boussa grid --lat -90:95:1 --lon -180:180:1 --year 2026 --jobs 4
grid-step-zero            -           boussa grid --lat 0:10:0 --lon 0 --year 2026
grid-range-bad            -           boussa grid --lat 0:10 --lon a:b:c --year 2026
grid-lon-guard            -           boussa grid --lat 0 --lon 0:400:100 --year 2026
grid-overwrite-model      -           boussa grid --lat 0 --lon 0 --year 2026 --model small.shc -o small.shc
grid-no-lon               -           boussa grid --lat 0 --year 2026
# series
series-csv                -           boussa series --lat 45:18:00N --lon "75 42 W" --from 2025 --to 2026-01 --step 0.1
series-down               -           boussa series --lat 1 --lon 2 --alt 350m --from 2030 --to 2025 --step -0.5 --format jsonl
series-shc-jobs-1         -           boussa series --lat 45.3 --lon -75.7 --from 1970 --to 2030 --step 0.0025 --rates --model model.shc --jobs 1
series-shc-jobs-4         -           boussa series --lat 45.3 --lon -75.7 --from 1970 --to 2030 --step 0.0025 --rates --model model.shc --jobs 4
series-file-jobs-4        -           boussa series --lat 80 --lon 0 --from 2025-01-01 --to 2030-01-01 --step 0.0002 --format jsonl -j 4 -o series.jsonl
series-refused-jobs-1     -           boussa series --lat 1 --lon 2 --from 2025 --to 2100 --step 0.002
series-refused-jobs-4     -           boussa series --lat 1 --lon 2 --from 2025 --to 2100 --step 0.002 --jobs 4
series-step-zero          -           boussa series --lat 1 --lon 2 --from 2025 --to 2026 --step 0
series-step-empty         -           boussa series --lat 1 --lon 2 --from 2025 --to 2026 --step ""
series-no-from            -           boussa series --lat 1 --lon 2 --to 2026 --step 1
# convert-shc
convert-stdout            -           boussa convert-shc model.shc --epoch 2020 -o -
convert-default-file      -           boussa convert-shc small.shc --epoch 2015
convert-named             -           boussa convert-shc small.shc --epoch 2020 --name MINE -o named.dat
convert-name-two-words    -           boussa convert-shc small.shc --epoch 2020 --name "My Model" -o named.dat
convert-pipe              -           cat small.shc | boussa convert-shc /dev/stdin --epoch 2015 -o -
convert-not-an-epoch      -           boussa convert-shc small.shc --epoch 2021
convert-last-epoch        -           boussa convert-shc small.shc --epoch 2025
convert-broken            -           boussa convert-shc broken.shc --epoch 2020
convert-not-shc           -           boussa convert-shc notmodel.txt --epoch 2020
convert-missing           -           boussa convert-shc missing.shc --epoch 2020
convert-no-dir            -           boussa convert-shc small.shc --epoch 2020 -o no/such/dir/wmm.dat
convert-onto-input        -           boussa convert-shc small.shc --epoch 2020 -o small.shc
convert-no-epoch          -           boussa convert-shc small.shc
# chart and diagram
chart-declination         -           boussa chart declination --date 2026-07-01 -o declination.svg
chart-inclination         -           boussa chart inclination --year 2027.5 --step 2 -o inclination.svg
chart-intensity           -           boussa chart intensity --date 2026-07-01 -o -
chart-horizontal          -           boussa chart horizontal --date 2026-07-01 --step 5 -o horizontal.svg
chart-declination-change  -           boussa chart declination-change --date 2026-07-01 -o change.svg
chart-shc                 -           boussa chart declination --year 1965 --step 2 --model model.shc -o 1965.svg
chart-boussa-data         -           BOUSSA_DATA=env boussa chart intensity --year 2021 --step 3 -o env.svg
chart-outside-span        -           boussa chart inclination --year 2031 --step 4 -o late.svg
chart-quantity-bad        -           boussa chart compass -o x.svg
chart-step-bad            -           boussa chart declination --step 0.1 -o x.svg
chart-no-output           -           boussa chart declination --year 2026
chart-year-guard          -           boussa chart declination --year 2100 -o x.svg
chart-robinson            -           boussa chart inclination --projection robinson --date 2026-07-01 -o robinson.svg
chart-arctic              -           boussa chart declination --projection north-polar --date 2026-07-01 -o arctic.svg
chart-antarctic-region    -           boussa chart horizontal --projection south-polar --region 90E,180E,80S,50S --year 2026.5 -o -
chart-date-line           -           boussa chart intensity --region 160E,160W,45N,70N --interval 500 --date 2026-07-01 -o pacific.svg
chart-width-alt           -           boussa chart declination --region 10W,30E,35N,60N --width 800 --alt 10km --no-zones --date 2026-07-01 -o europe.svg
chart-region-bad          -           boussa chart declination --region 10W,30E,60N,35N -o x.svg
diagram-iqaluit           -           boussa diagram --lat 63.75 --lon -68.52 --date 2026-07-01 -o diagram.svg
diagram-ottawa            -           boussa diagram --lat 45.3 --lon -75.7 --year 2026.5 -o -
diagram-south             -           boussa diagram --lat -77.85 --lon 166.67 --date 2027-01-15 -o south.svg
diagram-pole              -           boussa diagram --lat 90 --lon 0 --year 2026 -o pole.svg
diagram-shc               -           boussa diagram --lat 51.5 --lon -0.1 --year 1975 --model model.shc -o -
diagram-lat-bad           -           boussa diagram --lat 91 --lon 0 --year 2026 -o x.svg
diagram-utm               -           boussa diagram --lat 78.2 --lon 15.6 --grid utm --date 2026-07-01 -o -
diagram-utm-beyond        -           boussa diagram --lat 85 --lon 0 --grid utm --year 2026 -o x.svg
diagram-no-output         -           boussa diagram --lat 1 --lon 0 --year 2026
EOF
)

# Runs one case with one build in $work, then moves what it left to
# $results/SIDE: stdout, stderr, status (with the count of TMPDIR entries
# left) and files/.
run_case() {
  local side=$1 name=$2 stdin=$3 command=$4 input=/dev/null
  [ "$stdin" = - ] || input=$stdin
  rm -rf "$work" "$tmp" "${results:?}/$side"
  cp -a "$inputs" "$work" && mkdir -p "$tmp" "$results/$side" || exit 2
  ln -sfn "${tool[$side]}" "$scratch/bin/boussa"
  (
    cd "$work" || exit 2
    exec timeout 300 env -i PATH="$scratch/bin:/usr/bin:/bin" HOME="$scratch/home" TMPDIR="$tmp" \
      LC_ALL=C.UTF-8 bash --norc --noprofile -c "$command" <"$input" \
      >"$results/$side/stdout" 2>"$results/$side/stderr"
  )
  local status=$?
  {
    echo "exit status $status"
    echo "entries left in TMPDIR: $(find "$tmp" -mindepth 1 | wc -l)"
  } >"$results/$side/status"
  mv "$work" "$results/$side/files"
}

# A listing of a tree: type, mode, path and link target of each entry.
manifest() {
  (cd "$1" && find . -mindepth 1 -printf '%y %m %P %l\n' | LC_ALL=C sort)
}

# Where two files first differ: the line and byte, how many lines differ, and
# a stretch of that line from each (control characters shown as '?').
first_difference() {
  local where line column start
  where=$(LC_ALL=C cmp "$1" "$2" 2>&1 | sed -n 's/.* \(byte\|char\) \([0-9]*\), \(in \)\{0,1\}line \([0-9]*\).*/\2 \4/p')
  read -r column line <<<"$where"
  [ -n "$line" ] || { column=1 line=1; }
  [ "$line" -gt 0 ] || line=1
  start=$(head -n $((line - 1)) "$1" | wc -c)
  column=$((column - start)) && [ "$column" -gt 0 ] || column=1
  local changes
  changes=$(diff -a "$1" "$2" | cut -c 1 | LC_ALL=C sort | uniq -c | awk '$2 == "<" { o = $1 } $2 == ">" { n = $1 } END { printf "%d old and %d new lines", o, n }')
  printf '      line %s, byte %s (%s differ):\n' "$line" "$column" "$changes"
  local side file
  for side in old new; do
    [ $side = old ] && file=$1 || file=$2
    printf '      %s: %s\n' $side "$(sed -n "${line}p" "$file" | cut -b "$((column > 60 ? column - 60 : 1))-$((column + 60))" |
      LC_ALL=C tr '\000-\010\013-\037\177' '?')"
  done
}

# Compares the two runs of a case; prints a report and returns 1 if they differ.
compare_case() {
  local name=$1 old=$results/old new=$results/new part file
  local -a differing=()
  local shown=""
  for part in status stdout stderr; do
    if ! cmp -s "$old/$part" "$new/$part"; then
      differing+=("$part")
      shown+=$(printf '    %s:\n%s' "$part" "$(first_difference "$old/$part" "$new/$part")")$'\n'
    fi
  done
  manifest "$old/files" >"$results/old.manifest"
  manifest "$new/files" >"$results/new.manifest"
  if ! cmp -s "$results/old.manifest" "$results/new.manifest"; then
    differing+=("the files left")
    shown+=$(printf '    files left (type, mode, name):\n%s' "$(diff "$results/old.manifest" "$results/new.manifest" |
      grep '^[<>]' | head -n 6 | sed 's/^</      old:/; s/^>/      new:/')")$'\n'
  fi
  while IFS= read -r -d '' file; do
    if [ -f "$new/files/$file" ] && ! cmp -s "$old/files/$file" "$new/files/$file"; then
      differing+=("file $file")
      shown+=$(printf '    file %s:\n%s' "$file" "$(first_difference "$old/files/$file" "$new/files/$file")")$'\n'
    fi
  done < <(cd "$old/files" && find . -type f -printf '%P\0' | LC_ALL=C sort -z)
  [ ${#differing[@]} -eq 0 ] && return 0
  local IFS=,
  echo "DIFFER $name: ${differing[*]}"
  printf '%s' "$shown"
  return 1
}

make_inputs || { echo "compare-builds: cannot make the input files in $inputs" >&2; exit 2; }

# The table read and checked whole before anything runs.
names=() stdins=() commands=()
declare -A seen
while read -r name stdin command; do
  case $name in '' | '#'*) continue ;; esac
  if [ -n "${seen[$name]:-}" ] || [ -z "$command" ] || { [ "$stdin" != - ] && [ ! -f "$inputs/$stdin" ]; }; then
    echo "compare-builds: case '$name': a second case of that name, no command or no input file '$stdin'" >&2
    exit 2
  fi
  seen[$name]=1
  [ -z "$only" ] || [[ $name =~ $only ]] || continue
  names+=("$name") stdins+=("$stdin") commands+=("$command")
done <<<"$cases"
if [ ${#names[@]} -eq 0 ] && [ -n "$only" ] && ! [[ library =~ $only ]]; then
  echo "compare-builds: no case matches '$only'" >&2
  exit 2
fi

total=0 differ=0
for i in "${!names[@]}"; do
  name=${names[i]}
  run_case old "$name" "${stdins[i]}" "${commands[i]}"
  run_case new "$name" "${stdins[i]}" "${commands[i]}"
  total=$((total + 1))
  if ! compare_case "$name"; then
    differ=$((differ + 1))
    if $keep; then
      mkdir -p "$scratch/differences/$name" && mv "$results/old" "$results/new" "$scratch/differences/$name/"
    fi
  fi
done

# The library: both builds' libboussa.so side by side.
if [ -z "$only" ] || [[ library =~ $only ]]; then
  if [ -z "${library[old]}" ] || [ -z "${library[new]}" ]; then
    echo "library comparison left out: a build without libboussa.so"
  else
    checker=$scratch/compare-libraries
    cc -std=c11 -O2 -ffp-contract=off -Wall -Wextra -Wconversion -Wshadow -I"$root/include" \
      "$root/tools/compare-libraries.c" -ldl -o "$checker" || exit 2
    # Two copies, so that the same build named twice is still two loaded objects.
    mkdir -p "$scratch/lib/old" "$scratch/lib/new" "$scratch/second"
    cp "${library[old]}" "$scratch/lib/old/libboussa.so" && cp "${library[new]}" "$scratch/lib/new/libboussa.so" || exit 2
    # The second model: IGRF-14's interval from 1965, or the converter's fixture.
    if [ "$shc" != "$small_shc" ] &&
      env -i PATH=/usr/bin:/bin "${tool[old]}" convert-shc "$shc" --epoch 1965 -o "$scratch/second/wmm.dat" >/dev/null 2>&1; then
      echo "second model: the interval from 1965 of $shc"
    else
      cp "$small_dat" "$scratch/second/wmm.dat"
      echo "second model: $small_dat"
    fi
    "$checker" "$scratch/lib/old/libboussa.so" "$scratch/lib/new/libboussa.so" 3000000 \
      "$root/data" "$scratch/second" >"$results/library" 2>&1
    status=$?
    total=$((total + 1))
    if [ $status -ne 0 ]; then
      differ=$((differ + 1))
      echo "DIFFER library: results"
      head -n 40 "$results/library" | sed 's/^/    /'
    else
      cat "$results/library"
    fi
  fi
fi

echo "$total cases, $differ differ"
[ "$differ" -eq 0 ]
