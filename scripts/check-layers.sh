#!/usr/bin/env bash
# Fails on an include in src/ that points up the layer order of HACKING.md,
# on a loop of includes between modules, and on curses or CUPS included
# outside their backends. The layer table is read from HACKING.md itself,
# the block fenced as ```layers: one line per layer, top first, its number
# and the paths (relative to src/, without extension; a trailing / means a
# folder) that belong to it. The longest matching path decides a file's layer.
set -euo pipefail
cd "$(dirname "$0")/.."

table=$(awk '/^[ \t]*```layers/ {on = 1; next} /^[ \t]*```/ {on = 0} on && NF' HACKING.md)
if [ -z "$table" ]; then
  echo "check-layers: no \`\`\`layers table in HACKING.md" >&2
  exit 1
fi

# The layer of a module (path under src/ without extension), or nothing.
layer_of() {
  awk -v m="$1" '
    { for (i = 2; i <= NF; i++) {
        p = $i
        hit = (substr(p, length(p)) == "/") ? (index(m, p) == 1) : (m == p || index(m, p "/") == 1)
        if (hit && length(p) > best) { best = length(p); layer = $1 }
      } }
    END { if (best) print layer }' <<<"$table"
}

# Only these files may include curses or CUPS.
curses_allowed='^src/console/(terminal|curses)[^/]*\.(cpp|h)$'
cups_allowed='^src/print/printer_cups[^/]*\.(cpp|h)$'

status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
declare -A layers

while IFS= read -r file; do
  module=${file#src/}
  module=${module%.*}
  if [ -z "${layers[$module]+set}" ]; then layers[$module]=$(layer_of "$module"); fi
  from=${layers[$module]}
  if [ -z "$from" ]; then
    echo "check-layers: $file has no layer in HACKING.md" >&2
    status=1
    continue
  fi
  while IFS= read -r line; do
    n=${line%%:*}
    target=${line#*:}
    case $target in
      \"*)
        header=${target#\"}
        header=${header%%\"*}
        [ -f "src/$header" ] || continue  # a header of tests or of the system
        to_module=${header%.*}
        if [ -z "${layers[$to_module]+set}" ]; then layers[$to_module]=$(layer_of "$to_module"); fi
        to=${layers[$to_module]}
        if [ -n "$to" ] && [ "$to" -gt "$from" ]; then
          echo "$file:$n: includes $header (layer $to) from layer $from" >&2
          status=1
        fi
        [ "$to_module" != "$module" ] && echo "$module $to_module" >>"$edges"
        ;;
      \<*)
        header=${target#<}
        header=${header%%>*}
        case $header in
          curses.h | ncurses.h | ncursesw/* | ncurses/* | term.h)
            if ! [[ $file =~ $curses_allowed ]]; then
              echo "$file:$n: includes <$header>; only the terminal backend includes curses" >&2
              status=1
            fi
            ;;
          cups/*)
            if ! [[ $file =~ $cups_allowed ]]; then
              echo "$file:$n: includes <$header>; only the printer backend includes CUPS" >&2
              status=1
            fi
            ;;
        esac
        ;;
    esac
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
           sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*/\1:/')
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

# A module is a header and its .cpp; tsort names the modules of any loop. A
# header without a .cpp of its own (shared constants, a private state header)
# counts as part of each module that includes it: its includes become theirs.
contracted=$(find src -name '*.cpp' | sed 's|^src/||; s|\.cpp$||' | awk '
  NR == FNR { has_cpp[$1] = 1; next }
  { from[++n] = $1; to[n] = $2; out[$1] = out[$1] " " $2 }
  END {
    for (i = 1; i <= n; i++) {
      if (!has_cpp[from[i]]) continue
      delete seen; m = split(to[i], queue, " "); head = 1
      while (head <= m) {
        t = queue[head++]
        if (t in seen) continue
        seen[t] = 1
        if (has_cpp[t]) { if (t != from[i]) print from[i], t; continue }
        k = split(out[t], more, " ")
        for (j = 1; j <= k; j++) queue[++m] = more[j]
      }
    }
  }' - "$edges" | sort -u)
if [ -n "$contracted" ] && ! loops=$(tsort 2>&1 >/dev/null <<<"$contracted"); then
  echo "check-layers: a loop of includes between modules:" >&2
  echo "$loops" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | awk '!seen[$0]++' >&2 || true
  status=1
fi

[ $status -eq 0 ] && echo "check-layers: every include in src/ points down the layer order"
exit $status
