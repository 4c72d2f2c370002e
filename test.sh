#!/usr/bin/env bash
# Set-up, build and every test. The last lines are ctest's summary.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
source scripts/build-env

# The sanitizer trees are clang's at -O1 with line tables only: about half GCC's compile time, and still file and
# line in every sanitizer report. No benchmarks (run.sh's Release build has them); the libraries share one
# precompiled header of the standard library, the tests one with GoogleTest too. Every warning in our code is an
# error here (KV_WERROR; a developer's tree only shows them). A tree left by another compiler starts afresh.
clang_tree=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG"
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DKV_BUILD_BENCHMARKS=OFF
            -DKV_TEST_PCH=ON -DKV_PCH=ON -DKV_WERROR=ON)
for tree in build/gcc:g++ build/tsan:clang++ build/asan:clang++; do
  dir="${tree%%:*}" compiler="${tree#*:}"
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
done

# GCC, with the settings of a developer's tree (-O2, as the README's build), checks every test source for its
# warnings and errors (target kv_test_syntax: -fsyntax-only, nothing linked or run, about a tenth of the build's
# cost). Clang's trees miss some of them, an ambiguous else around a GoogleTest macro among them.
kv_configure build/gcc -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DKV_BUILD_BENCHMARKS=OFF -DKV_TEST_PCH=ON -DKV_WERROR=ON -DKV_TEST_SYNTAX=ON
cmake --build build/gcc --target kv_test_syntax -j "$KV_JOBS"

# ThreadSanitizer build: only the tests labelled "tsan" (engines shared between threads) and what they load.
kv_configure build/tsan "${clang_tree[@]}" -DKV_SANITIZE=thread
cmake --build build/tsan --target kv_tsan_tests -j "$KV_JOBS"
(cd build/tsan && ctest -L tsan --output-on-failure -j "$KV_JOBS")

# AddressSanitizer + UBSan build: everything and every test. The libraries also carry the fuzzer's coverage, so the
# libFuzzer targets link in this tree and run from their seeds as tests labelled "fuzz".
kv_configure build/asan "${clang_tree[@]}" -DKV_SANITIZE=address -DKV_FUZZ=ON
cmake --build build/asan -j "$KV_JOBS"
cd build/asan && ctest --output-on-failure -j "$KV_JOBS"
