#!/usr/bin/env bash
# Set-up, build and every test. The last lines are ctest's summary.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
source scripts/build-env

# Line tables only (-g1): file and line in every sanitizer report, at a fraction of full debug information's cost.
gcc_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
           -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKV_BUILD_BENCHMARKS=OFF)

# ThreadSanitizer build: only the tests labelled "tsan" (engines shared between threads).
kv_configure build/tsan "${gcc_flags[@]}" -DKV_SANITIZE=thread
cmake --build build/tsan --target kv_tsan_tests -j "$KV_JOBS"
(cd build/tsan && ctest -L tsan --output-on-failure -j "$KV_JOBS")

# libFuzzer tree (clang): only the fuzz targets and what they link, each run for a few seconds from its seeds.
kv_configure build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DKV_SANITIZE=address -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCHMARKS=OFF
cmake --build build/fuzz --target kv_fuzz_targets -j "$KV_JOBS"
ctest --test-dir build/fuzz/fuzz --output-on-failure -j "$KV_JOBS"

# AddressSanitizer + UBSan build: everything but the benchmarks (run.sh's Release build has them), every test.
kv_configure build/asan "${gcc_flags[@]}" -DKV_SANITIZE=address
cmake --build build/asan -j "$KV_JOBS"
cd build/asan && ctest --output-on-failure -j "$KV_JOBS"
