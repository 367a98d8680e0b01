#!/usr/bin/env bash
# The manual: lints clean, renders in 80 columns, names the build's version,
# lists the README's exit statuses, and is installed where man finds it.
#   check_man.sh PAGE README VERSION BUILD_DIR GROFF MAN [MANDOC]
set -u
page=$1 readme=$2 version=$3 build=$4 groff=$5 man=$6 mandoc=${7:-}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$("$groff" -man -ww -z "$page" 2>&1) || fail "groff ended with status $?"
[ -z "$out" ] || fail "groff warns: $out"

if [ -n "$mandoc" ]; then
  out=$("$mandoc" -Tlint "$page" 2>&1) || fail "mandoc -Tlint ended with status $?"
  [ -z "$out" ] || fail "mandoc warns: $out"
fi

text=$(LC_ALL=C MANWIDTH=80 "$man" -l "$page" 2>/tmp/talveno-man-err.$$) || fail "man -l failed"
err=$(cat /tmp/talveno-man-err.$$); rm -f /tmp/talveno-man-err.$$
[ -z "$err" ] || fail "man -l says: $err"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "THE ESCAPE MENU" PRINTING FILES \
  ENVIRONMENT "EXIT STATUS" EXAMPLES; do
  grep -qx "$heading" <<<"$text" || fail "no section $heading in the rendered page"
done
long=$(awk 'length > 80' <<<"$text")
[ -z "$long" ] || fail "rendered lines wider than 80 columns: $long"

th=$(grep '^\.TH ' "$page")
grep -qF "\"talveno $version\"" <<<"$th" || fail "the .TH line does not name talveno $version: $th"

# Exit statuses: the first column of the README's table, against the tags of
# the page's EXIT STATUS section.
readme_statuses=$(awk '/^## Exit statuses/ { on = 1; next } /^## / { on = 0 }
  on && /^\| [0-9]/ { split($0, f, "|"); gsub(/ /, "", f[2]); print f[2] }' "$readme")
page_statuses=$(awk '/^\.SH "?EXIT STATUS/ { on = 1; next } /^\.SH / { on = 0 }
  on && tag { gsub(/ /, ""); print; tag = 0; next } on && /^\.TP/ { tag = 1 }' "$page")
[ -n "$readme_statuses" ] || fail "no exit statuses found in $readme"
[ "$readme_statuses" = "$page_statuses" ] ||
  fail "exit statuses differ: README [$(echo $readme_statuses)] page [$(echo $page_statuses)]"

# make install: the page lands under share/man/man1, where man finds it.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
cmp -s "$page" "$prefix/share/man/man1/talveno.1" || fail "not installed as share/man/man1/talveno.1"
found=$(MANPATH="$prefix/share/man" "$man" -w talveno 2>&1)
[ "$found" = "$prefix/share/man/man1/talveno.1" ] || fail "man -w talveno finds: $found"

[ $failed -eq 0 ] && echo "manual checked: $page"
exit $failed
