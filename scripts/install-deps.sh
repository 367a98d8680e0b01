#!/usr/bin/env bash
# Installs the Debian packages talveno needs to build and test.
# As root it runs apt-get; otherwise it prints the command and stops.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libncurses-dev
  libcups2-dev cups cups-daemon cups-client
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux faketime strace
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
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
