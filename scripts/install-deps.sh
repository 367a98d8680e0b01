#!/usr/bin/env bash
# Installs the Debian packages talveno needs:
#   scripts/install-deps.sh run    to build and run the program (make run, make install)
#   scripts/install-deps.sh test   that, and the tools of the tests (make test); the default
# As root it runs apt-get; otherwise it prints the command and stops.
set -euo pipefail

# The program and its companion commands (one binary).
run_packages=(
  cmake g++ make pkg-config
  libncurses-dev
  libcups2-dev
  libofx-dev libcsv-dev
)

# On top of those: test frameworks, the real terminal, the private print
# server, the tools that check printed and exported output, the man page lint.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux faketime strace
  clang libclang-rt-14-dev clang-format clang-tidy
  cups cups-daemon cups-client cups-filters poppler-utils ghostscript zlib1g-dev
  ledger hledger beancount libfinance-qif-perl python3
  groff mandoc man-db
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

# One query for all: the names of those installed.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "talveno needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
