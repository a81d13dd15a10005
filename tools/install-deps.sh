#!/usr/bin/env bash
# Installs the build dependencies a fresh Debian machine may lack (compiler,
# CMake, GMP with its C++ interface, GoogleTest, GNU parallel for the split-count
# tests and examples, clang with its libFuzzer runtime for the fuzz targets
# of tools/fuzz.sh, pybind11 with Debian's python3 and the packages the
# Python module's tests import, igraph's C library with pkg-config, which
# find it, for reading GraphML and GML files, and Open MPI for quodrel-mpi
# and its tests). Does nothing when all are present.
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
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
[ -f /usr/include/igraph/igraph.h ] || need="$need libigraph-dev"
command -v clang++ >/dev/null 2>&1 || need="$need clang"
# quodrel-mpi (distributed/): mpirun and the compiler wrapper, and mpi.h.
command -v mpirun >/dev/null 2>&1 || need="$need openmpi-bin"
compgen -G "/usr/lib/*/openmpi/include/mpi.h" >/dev/null || need="$need libopenmpi-dev"
# The libFuzzer runtime comes apart from the compiler.
if ! command -v clang++ >/dev/null 2>&1 ||
   [ ! -f "$(clang++ -print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-x86_64.a" ]; then
  need="$need libclang-rt-dev"
fi
# The Python module (python/) and its tests, with Debian's python3.
[ -f /usr/include/pybind11/pybind11.h ] || need="$need pybind11-dev"
compgen -G "/usr/include/python3*/Python.h" >/dev/null || need="$need python3-dev"
for mod in pytest:python3-pytest networkx:python3-networkx igraph:python3-igraph; do
  /usr/bin/python3 -c "import ${mod%%:*}" >/dev/null 2>&1 || need="$need ${mod#*:}"
done
if [ -n "$need" ]; then
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y $need
fi
