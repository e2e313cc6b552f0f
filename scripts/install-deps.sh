#!/usr/bin/env bash
# Installs what building and testing needs on Debian 12, and nothing that is
# already there. Safe to run again; never asks a question.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  binutils                             # readelf, nm for scripts/check-hardening.sh (build-essential
                                       # brings it too, through gcc)
  libace-dev                           # sockets, addresses, time values
  libgtest-dev libgmock-dev            # tests
  libbenchmark-dev libssl-dev          # benchmarks; OpenSSL's Blowfish for the test peer
  python3                              # end-to-end test driver; scripts/check-hardening.sh
  strace util-linux                    # end-to-end: runs traced in a network namespace of their
                                       # own (unshare -n), and the password prompt with slowed
                                       # terminal calls; skipped where either is missing
  clang-format                         # scripts/format.sh (version 14 on Debian 12)
  clang-tidy                           # scripts/lint.sh: clang-tidy, run-clang-tidy and, for
                                       # --fix, clang-apply-replacements
  clang libclang-rt-14-dev             # scripts/fuzz.sh: clang++ and libFuzzer
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
