#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy on every source of src/,
# against the compile commands of a configured build tree (default build/).
# Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if ! command -v clang-tidy >/dev/null 2>&1; then
  echo "tidy: clang-tidy is missing (Debian: apt-get install -y clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure the build first (make build)" >&2
  exit 1
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Findings go to standard output; clang-tidy's counts of suppressed warnings
# to standard error, which is dropped.
if ! find src -name '*.cpp' -print0 | sort -z |
    xargs -0 -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$out" 2>/dev/null; then
  grep -E 'error:|warning:' -A3 "$out" >&2 || cat "$out" >&2
  echo "tidy: findings above" >&2
  exit 1
fi
echo "tidy: src/ is clean"
