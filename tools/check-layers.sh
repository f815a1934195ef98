#!/usr/bin/env bash
# Checks that every #include goes down the layers, never up:
#   src (the library)  <- frontend: text <- query <- model
#                         engine (the binary64 synthesis, on its own) <- query
#   frontend           <- tools/boussa: output <- rows <- run <- commands,
#                         pictures (over the front end and output) <- commands
#   frontend           <- python
# A quoted include names its folder ("rows/csv_fields.h"); the folders each
# file may include from are listed below. Prints each include that breaks the
# rule and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [frontend/text]="text"
  [frontend/engine]="engine"
  [frontend/query]="text engine query"
  [frontend/model]="text engine query model"
  [frontend/tests]="text engine query model"
  [tools/boussa/output]="text engine query model output"
  [tools/boussa/rows]="text engine query model output rows"
  [tools/boussa/run]="text engine query model output rows run"
  [tools/boussa/pictures]="text engine query model output pictures"
  [tools/boussa/commands]="text engine query model output rows run pictures commands"
  [tools/boussa]="text engine query model output rows run pictures commands"
  [tools/boussa/tests]="text engine query model output rows run pictures commands"
  [python/src]="text engine query model"
)
# The library's own folders, which only the library and its tests include.
library_folders="interface load eval"

status=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  while IFS= read -r include; do
    top=${include%%/*}
    [ "$top" = "$include" ] && continue  # no folder: a header beside the file
    case " $library_folders " in
      *" $top "*)
        case "$folder" in src/* | tests | fuzz | bench) continue ;; esac ;;
    esac
    case "$folder" in
      src/*) echo "$file: the library includes \"$include\""; status=1 ;;
      tests | tests/* | fuzz | bench) ;;
      *)
        if [ -z "${allowed[$folder]+set}" ]; then
          echo "$file: its folder $folder has no place in the layers"; status=1; continue
        fi
        case " ${allowed[$folder]} " in
          *" $top "*) ;;
          *) echo "$file: includes \"$include\", above its layer"; status=1 ;;
        esac ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  case "$folder" in
    frontend* | python/src)
      if grep -q '^#include <CLI/' "$file"; then echo "$file: uses CLI11"; status=1; fi ;;
  esac
done < <(git ls-files 'src/*.cpp' 'src/*.h' 'frontend/*.cpp' 'frontend/*.h' 'tools/boussa/*.cpp' \
           'tools/boussa/*.h' 'python/src/*.cpp' 'python/src/*.h')
exit $status
