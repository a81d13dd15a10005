#!/usr/bin/env bash
# Installs the build dependencies a fresh Debian machine may lack (compiler,
# CMake, GMP with its C++ interface, GoogleTest, GNU parallel for the split-count
# tests and examples). Does nothing when all are present.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v make >/dev/null 2>&1 || need="$need make"
[ -f /usr/include/gmpxx.h ] || need="$need libgmp-dev"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
command -v parallel >/dev/null 2>&1 || need="$need parallel"
if [ -n "$need" ]; then
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $need
fi
