#!/usr/bin/env bash
# Set-up, Release build, install every deliverable for the current user, then the demonstration.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup
source scripts/build-env
kv_configure build/release -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF
cmake --build build/release -j "$KV_JOBS"
scripts/install build/release
scripts/demo
