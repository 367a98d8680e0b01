#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/ and runs them.
#   scripts/fuzz.sh short   every target for FUZZ_SECONDS (default 60), side by side;
#                           fails when any target finds a crash, hang or broken property
#   scripts/fuzz.sh long    the same for FUZZ_SECONDS (default 1800), then reports
# Inputs that broke something are kept in build-fuzz/findings/<target>/ until the
# next run; the
# growing corpus in build-fuzz/corpus/<target>/ starts from fuzz/corpus/<target>/.
set -u

mode=${1:-short}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
case "$mode" in
  short) seconds=${FUZZ_SECONDS:-60} ;;
  long) seconds=${FUZZ_SECONDS:-1800} ;;
  *) echo "usage: $0 short|long" >&2; exit 2 ;;
esac
targets=(account_text convert_v1 keys statement_csv)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (Debian: apt-get install -y clang libclang-rt-14-dev)" >&2
  exit 1
fi

echo "fuzz: building the targets in $build"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DTALVENO_FUZZ=ON >"$build.configure.log" 2>&1; then
  cat "$build.configure.log" >&2
  echo "fuzz: configuring the fuzz targets failed" >&2
  exit 1
fi
rm -f "$build.configure.log"
fuzz_targets=()
for t in "${targets[@]}"; do fuzz_targets+=(--target "fuzz_$t"); done
if ! cmake --build "$build" -j "$(nproc)" "${fuzz_targets[@]}" >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log" >&2
  echo "fuzz: building the fuzz targets failed" >&2
  exit 1
fi

declare -A max_len=([account_text]=48000 [convert_v1]=48000 [keys]=1024 [statement_csv]=16000)
# Key streams only reach deep with long inputs: let them grow at once.
declare -A extra=([account_text]="" [convert_v1]="" [keys]="-len_control=0" [statement_csv]="")
logs="$build/logs"
mkdir -p "$logs"
pids=()
for t in "${targets[@]}"; do
  # Findings of an earlier run are in its log; each run starts with none.
  rm -rf "$build/findings/$t"
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  # A small quarantine keeps the forking key-stream target's parent small.
  ( cd "$build" && ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16} exec "./fuzz_$t" ${extra[$t]} \
      -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
      -rss_limit_mb=4096 -max_len="${max_len[$t]}" -artifact_prefix="$build/findings/$t/" \
      "$build/corpus/$t" "$root/fuzz/corpus/$t" ) >"$logs/$t.log" 2>&1 &
  pids+=($!)
done
echo "fuzz: running ${targets[*]} for $seconds s each"

failed=0
total_runs=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -n 1)
  runs=${runs:-0}
  total_runs=$((total_runs + runs))
  found=$(find "$build/findings/$t" -type f | wc -l)
  corpus=$(find "$build/corpus/$t" -type f | wc -l)
  echo "fuzz: $t: $runs executions, corpus $corpus, findings $found, exit $rc"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$logs/$t.log" | head -n 20 >&2
    echo "fuzz: $t: full log in $logs/$t.log, inputs in $build/findings/$t/" >&2
  fi
done
echo "fuzz: $total_runs executions in all"
if [ "$failed" -ne 0 ]; then
  echo "fuzz: FAILED: keep each input as tests/fixtures/regress_* with a test named for what broke" >&2
  exit 1
fi
echo "fuzz: no findings"
