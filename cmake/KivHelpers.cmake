# Compile options shared by every target of ours.
add_library(kiv_options INTERFACE)
target_compile_options(kiv_options INTERFACE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
target_include_directories(kiv_options INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(kiv_options INTERFACE $<$<CONFIG:Debug>:KIV_DEBUG=1>)

# RapidJSON's member iterators compare ambiguously under C++20 rules, which clang (not GCC) reports.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(kiv_options INTERFACE -Wno-ambiguous-reversed-operator)
endif()

if(KIV_SANITIZE)
  target_compile_options(kiv_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                               -fno-omit-frame-pointer)
  target_link_options(kiv_options INTERFACE -fsanitize=address,undefined)
endif()
if(KIV_TSAN)
  target_compile_options(kiv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kiv_options INTERFACE -fsanitize=thread)
endif()
# Fuzzing: every target of ours carries libFuzzer's coverage hooks and both sanitizers; the harnesses add
# libFuzzer's main (fuzz/CMakeLists.txt).
if(KIV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KIV_FUZZ needs clang (scripts/run-fuzzers.sh configures it)")
  endif()
  if(KIV_SANITIZE OR KIV_TSAN)
    message(FATAL_ERROR "KIV_FUZZ brings its own sanitizers: leave KIV_SANITIZE and KIV_TSAN off")
  endif()
  # Pointer-overflow reports stay recoverable so that fuzz/ubsan.supp can silence the one in RapidJSON;
  # UBSAN_OPTIONS=halt_on_error=1 still stops at every other.
  target_compile_options(kiv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                               -fno-sanitize-recover=undefined -fsanitize-recover=pointer-overflow
                                               -fno-omit-frame-pointer)
  target_link_options(kiv_options INTERFACE -fsanitize=address,undefined)
endif()

option(KIV_UNITY_TESTS "Compile the test sources in batches (unity build)" ON)
option(KIV_UNITY_LIBS "Compile the library sources in batches (unity build)" ON)
set(KIV_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch when KIV_UNITY_TESTS or KIV_UNITY_LIBS is on")

# kiv_library(<name> [NO_UNITY] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [UNITY_SKIP ...])
# UNITY_SKIP names sources (relative to the calling folder) whose file-local names clash with a neighbour's
# in a batch (the game's components' tags and panel names, for one); they compile alone. NO_UNITY compiles
# every source alone.
function(kiv_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;UNITY_SKIP" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kiv_options ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  # Library sources compile in batches too (see kiv_test): a batch of eight parses the shared headers once
  # and costs about half of its files compiled alone, which is most of a cold build.
  if(KIV_UNITY_LIBS AND NOT ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KIV_UNITY_BATCH_SIZE})
    if(ARG_UNITY_SKIP)
      set_source_files_properties(${ARG_UNITY_SKIP} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endif()
endfunction()

# The shared main of the test executables (headless drivers, source and build folders).
if(KIV_BUILD_TESTS)
  # Test builds can hand the reciprocal-square-root estimate to a stand-in at either end of its documented
  # bound (engine/core/math/EstimateStandIn.h, chosen by KIV_TEST_ESTIMATE when a test program starts);
  # builds without tests (the game's, the benchmarks') call the instruction alone.
  target_compile_definitions(kiv_options INTERFACE KIV_TEST_ESTIMATES=1)
  add_library(kiv_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(kiv_test_main PUBLIC GTest::gtest GTest::gmock)
  target_compile_definitions(kiv_test_main PRIVATE KIV_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                   KIV_TEST_BIN_DIR="${KIV_BIN_DIR}")
  target_link_libraries(kiv_test_main PRIVATE kiv_options)
endif()


# kiv_test(<name> [PER_CASE [TIMEOUT <seconds>]] [ESTIMATE_BOUNDS] SOURCES ... LIBS ... LABELS <label>)
# One GoogleTest executable, run by CTest as one test carrying the label. A process per test case cost
# about two CPU-seconds of sanitizer start-up and exit each, most of a cold CI run; tests that need a fresh
# process start one themselves (the renderer's cases share one process too: alone, each paid some seven
# CPU-seconds of device and shader start-up). PER_CASE runs every test case in a process of its own instead,
# for executables whose cases each run the game for minutes, so they run side by side; each case has 300
# seconds unless TIMEOUT says otherwise. The executable
# gets SDL_VIDEODRIVER=offscreen, SDL_AUDIODRIVER=dummy, ALSOFT_DRIVERS=null, EGL_PLATFORM=surfaceless,
# KIV_SOURCE_DIR (the repository) and KIV_BIN_DIR (<build>/bin) unless the environment sets them.
# Under ThreadSanitizer only tests labelled "threading" are built.
# ESTIMATE_BOUNDS runs the executable three more times (label "estimate"), with the reciprocal-square-root
# estimate at the low end of its documented bound, at the high end and exact (KIV_TEST_ESTIMATE): for the
# programs over the engine's maths that render nothing, whose results must not hang on the processor's bits.
# Every program runs its tests in a shuffled order (each run with a seed of its own, printed at its start),
# and the program's main run goes through them twice (--gtest_repeat=2): a test that needs another to run
# before it, or leaves state behind that the next one or its own second run trips over (a subscription, an
# entry in a shared cache, a singleton's setting), fails in every run of the test command, not only when the
# order happens to change. The programs KIV_ONE_RUN_TESTS names (tests/CMakeLists.txt) go through them once,
# still shuffled.
function(kiv_test name)
  cmake_parse_arguments(ARG "PER_CASE;ESTIMATE_BOUNDS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KIV_TSAN AND NOT "threading" IN_LIST ARG_LABELS)
    return()
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  # One label per executable: CI selects the threading executables by it.
  list(LENGTH ARG_LABELS label_count)
  if(NOT label_count EQUAL 1)
    message(FATAL_ERROR "kiv_test(${name}): give exactly one label")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kiv_options ${ARG_LIBS} kiv_test_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  # Test sources compile in batches: each one parses GoogleTest and the engine headers, which cost more than
  # the tests themselves; batching roughly halves a cold build of the tests. Batches are written only when
  # their contents change, so the compiler cache keeps hitting. Files that cannot share a translation unit
  # carry SKIP_UNITY_BUILD_INCLUSION; KIV_UNITY_TESTS=OFF compiles every file alone (e.g. to bisect a clash).
  if(KIV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KIV_UNITY_BATCH_SIZE})
    # A batch includes the test sources like headers, so GCC would flag every test fixture declared in an
    # anonymous namespace as if a header had declared it.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ARG_PER_CASE)
    set(case_timeout 300)
    if(ARG_TIMEOUT)
      set(case_timeout ${ARG_TIMEOUT})
    endif()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${case_timeout})
  else()
    set(runs --gtest_repeat=2)
    if(name IN_LIST KIV_ONE_RUN_TESTS)
      set(runs)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_shuffle ${runs}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 1500)
  endif()
  if(ARG_ESTIMATE_BOUNDS AND NOT KIV_TSAN)
    foreach(estimate low high exact)
      add_test(NAME ${name}.estimate_${estimate} COMMAND ${name} --gtest_brief=1 --gtest_shuffle
               WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
      set_tests_properties(${name}.estimate_${estimate} PROPERTIES LABELS estimate TIMEOUT 1500
                           ENVIRONMENT KIV_TEST_ESTIMATE=${estimate})
    endforeach()
  endif()
  set_property(GLOBAL APPEND PROPERTY KIV_TEST_TARGETS ${name})
endfunction()

# kiv_bench(<name> SOURCES ... LIBS ...): Google Benchmark programs, built in Release, not part of CI.
function(kiv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kiv_options ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/bin)
endfunction()
