#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

source tools/packages.sh
kv_install_missing_packages

# An include against the layers fails before anything is built.
python3 tools/check_layers.py

build_dir=${KV_BUILD_DIR:-build}
# A compiler cache, where one is installed, serves the batches another work tree built already.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -- -k 0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
# Each test executable runs in shares side by side, each in a fresh random order (see CMakeLists.txt).
ctest --output-on-failure -j "$(nproc)"
