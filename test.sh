#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

source tools/packages.sh
# clang compiles the sanitizer build in less than half the time g++ takes; its sanitizer runtime
# and its linker come in packages of their own.
kv_install_missing_packages clang libclang-rt-dev lld

# An include against the layers fails before anything is built.
python3 tools/check_layers.py

build_dir=${KV_BUILD_DIR:-build}
# A compiler cache, where one is installed, serves the batches another work tree built already.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# A folder configured with another compiler is configured anew: CMake would otherwise drop its
# cache, with the options below, when it sees the compiler change.
if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -- -k 0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
# Each test executable runs in shares side by side, each in a fresh random order (see CMakeLists.txt).
ctest --output-on-failure -j "$(nproc)"
