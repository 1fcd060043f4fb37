#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test. With --release: builds in
# Release, without sanitizers, into build-release, and runs the same tests there. KV_CXX=g++ builds
# with GCC instead of clang, into build-gcc or build-gcc-release.
set -euo pipefail
cd "$(dirname "$0")"

cc=clang cxx=clang++ tag=
[ "${KV_CXX:-clang++}" = g++ ] && cc=gcc cxx=g++ tag=-gcc
build_type=Debug sanitize=ON build_dir=${KV_BUILD_DIR:-build$tag}
if [ "${1:-}" = "--release" ]; then
  build_type=Release sanitize=OFF build_dir=${KV_BUILD_DIR:-build$tag-release}
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--release]" >&2
  exit 2
fi

source tools/packages.sh
# clang compiles the sanitizer build in less than half the time g++ takes; its sanitizer runtime
# and its linker come in packages of their own.
kv_install_missing_packages clang libclang-rt-dev lld

# An include against the layers fails before anything is built.
python3 tools/check_layers.py

# A compiler cache, where one is installed, serves the batches another work tree built already.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# A folder configured with another compiler is configured anew: CMake would otherwise drop its
# cache, with the options below, when it sees the compiler change.
if [ -f "$build_dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:.*/$cxx\$" "$build_dir/CMakeCache.txt"; then
  rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
fi
# The seed orders the cases of every share, and the entries of equal cost (CMakeLists.txt), the
# same way again when given as KV_TEST_SEED=<seed> (GTEST_RANDOM_SEED=<seed> ctest -R <entry>
# orders the cases of one entry so).
seed=${KV_TEST_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}
KV_TEST_SEED=$seed CC=$cc CXX=$cxx cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=$build_type -DKV_SANITIZE=$sanitize "${launcher[@]}" >/dev/null
# One compilation a core: more at once (Ninja's default is one or two more) time-slice the batches
# against each other, which made the same 2-core build slower. The compilers allocate in huge
# pages where the kernel gives them only on request (transparent huge pages in "madvise" mode): a
# batch then compiles in 5 to 13% less time. The tests run with the C library as users have it.
GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 \
  cmake --build "$build_dir" -j "$(nproc)" -- -k 0
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$build_dir"
# Each test executable runs in shares side by side (see CMakeLists.txt), the heaviest entries
# started first so that the cores stay busy to the end, entries of equal cost in an order drawn
# from the seed printed here, and each share with its cases in an order shuffled by that seed.
export GTEST_RANDOM_SEED=$seed
echo "Test seed: $seed"
status=0
ctest --output-on-failure -j "$(nproc)" || status=$?
[ $status -eq 0 ] || echo "Test seed: $seed (KV_TEST_SEED=$seed $0${1:+ $1} runs the cases in the same orders)"
exit $status
