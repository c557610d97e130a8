#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   scripts/test.sh            normal build and tests
#   EMULSOR_SANITIZE=1 ...     also an AddressSanitizer/UBSan build and run
#   EMULSOR_FUZZ_SECONDS=N ... also a short run of every fuzz target (needs clang)
# In CI (CI=true) the sanitizer build and a short fuzz run are on by default.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)
if [ "${CI:-}" = "true" ]; then
  : "${EMULSOR_SANITIZE:=1}"
  : "${EMULSOR_FUZZ_SECONDS:=20}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEMULSOR_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

if [ "${EMULSOR_SANITIZE:-0}" = "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DEMULSOR_SANITIZE=ON \
        -DEMULSOR_BENCH=OFF -DEMULSOR_WERROR=ON
  cmake --build build-asan -j "$jobs"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j "$jobs" --timeout 900)
fi

seconds=${EMULSOR_FUZZ_SECONDS:-0}
if [ "$seconds" != "0" ] && ls fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEMULSOR_FUZZ=ON -DEMULSOR_TESTS=OFF -DEMULSOR_BENCH=OFF
  cmake --build build-fuzz -j "$jobs"
  for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    corpus="$root/build-fuzz/corpus-$name"
    mkdir -p "$corpus"
    seeds="$root/fuzz/seeds/${name#fuzz_}"
    [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    echo "fuzzing $name for ${seconds}s"
    # An explicit limit: a finding above it is a fault to mend, never a reason to raise it.
    (cd build-fuzz && "./fuzz/$name" -max_total_time="$seconds" -seed=1 -print_final_stats=0 \
        -rss_limit_mb=2048 -malloc_limit_mb=2048 \
        "$corpus" >"fuzz-$name.log" 2>&1) || { tail -50 "build-fuzz/fuzz-$name.log"; exit 1; }
  done
  echo "fuzz: no crashes"
fi
