#!/usr/bin/env bash
# Set-up, build and every test. The last lines are ctest's summary.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
source scripts/build-env

# Both trees are clang's at -O1 with line tables only: about half GCC's compile time, and still file and line in
# every sanitizer report. No benchmarks (run.sh's Release build has them); the libraries share one precompiled
# header of the standard library, the tests one with GoogleTest too. A tree left by another compiler starts afresh.
clang_tree=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DKV_BUILD_BENCHMARKS=OFF
            -DKV_TEST_PCH=ON -DKV_PCH=ON)
for tree in build/tsan build/asan; do
  if [ -f "$tree/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$tree/CMakeCache.txt"; then
    rm -rf "$tree"
  fi
done

# ThreadSanitizer build: only the tests labelled "tsan" (engines shared between threads) and what they load.
kv_configure build/tsan "${clang_tree[@]}" -DKV_SANITIZE=thread
cmake --build build/tsan --target kv_tsan_tests -j "$KV_JOBS"
(cd build/tsan && ctest -L tsan --output-on-failure -j "$KV_JOBS")

# AddressSanitizer + UBSan build: everything and every test. The libraries also carry the fuzzer's coverage, so the
# libFuzzer targets link in this tree and run from their seeds as tests labelled "fuzz".
kv_configure build/asan "${clang_tree[@]}" -DKV_SANITIZE=address -DKV_FUZZ=ON
cmake --build build/asan -j "$KV_JOBS"
cd build/asan && ctest --output-on-failure -j "$KV_JOBS"
