#!/usr/bin/env bash
# Installs what is missing, builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors), compiles the game's libraries with clang, runs every test, then builds and runs the
# threading tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Compiler cache hits across checkouts in other folders (CI builds a fresh clone elsewhere).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

jobs=${KIV_JOBS:-$(nproc)}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null EGL_PLATFORM=surfaceless
# The software rasteriser allocates and frees large blocks every frame; freed memory the sanitizer's
# allocator handed back to the system was faulted in again at once (the system calls and page faults were a
# good part of the rendering tests' processor time), so it keeps it.
# The runtime's __tls_get_addr hook (GCC 12) takes a thread-local block of a loaded library that happens to
# start 16 bytes into a page for one laid out by a glibc older than 2.19, and records as that thread's
# block whatever the two words before it hold; LeakSanitizer's tracer then scans that range at exit and
# crashes ("Tracer caught signal 11"). It takes a block that lands on that one offset, so it comes seldom
# and at random, in a test program or in a game a test started (which then ends with 134 and fails its
# test). The hook is off: those blocks come from malloc, so the leak check still reaches them through the
# thread's own pointers.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_release_to_os_interval_ms=-1
ASAN_OPTIONS+=:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp

# The sanitizer builds keep line tables only (-g1: every report still names file and line) and link with
# lld: full debug information and the default linker made about a third of a cold run's processor time,
# most of it in linking some seventy test and fuzz-replay programs against the whole engine.
lean=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_BUILD_TESTS=ON "${lean[@]}" >/dev/null
cmake --build build/asan -j "$jobs"

# Clang reports what GCC does not (a member hiding an overloaded virtual function, among others), and the
# fuzz build uses clang: the game and gameplay sources are compiled with it too, warnings as errors. Only
# their object files are built (the libraries' targets would build the whole engine first), without debug
# information: nothing links or runs them.
CC=clang-14 CXX=clang++-14 cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g0 >/dev/null
mapfile -t clang_objects < <(ninja -C build/clang -t targets all |
  grep -E '^game/(gameplay/)?CMakeFiles/kiv_(game|gameplay)\.dir/[^ ]*\.o:' | cut -d: -f1)
ninja -C build/clang -j "$jobs" "${clang_objects[@]}"

# LeakSanitizer's own tracer now and then crashes at exit on a loaded machine ("Tracer caught signal 11")
# after every test in the program passed: such a program, and only such a one, runs once more; any other
# failure fails the run on its first try.
# Among the tests, the label "estimate" runs the unit programs over the engine's maths once more with the
# reciprocal-square-root estimate at each end of its documented bound and exact, so that no result hangs on
# this processor's bits of it.
bash scripts/ctest-tracer-retry.sh build/asan --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_TSAN=ON -DKIV_BUILD_TESTS=ON "${lean[@]}" >/dev/null
cmake --build build/tsan -j "$jobs" --target kiv_all_tests
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threading --timeout 600
