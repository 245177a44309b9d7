#!/usr/bin/env bash
# The test command's retry rule: only LeakSanitizer's tracer crash after a passing run is tried again.
#   CtestTracerRetry_test.sh <scripts/ctest-tracer-retry.sh> <scratch folder>
# First the recogniser on made-up outputs, then the whole rule on a ctest project of made-up programs that
# count their runs: a program retried runs twice, one not retried once. The scratch folder of a run is
# removed when every check passed and kept (and named) when one failed.
set -uo pipefail
# shellcheck source=../../scripts/ctest-tracer-retry.sh
source "$1"
mkdir -p "$2"
scratch=$(mktemp -d "$2/run.XXXXXX")
failures=0

check()
{
    local what=$1 expected=$2 actual=$3
    if [[ $expected != "$actual" ]]; then
        echo "FAILED: $what: expected $expected, got $actual"
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

# --- The recogniser ---------------------------------------------------------------------------------------
summary=$'[==========] 12 tests from 3 test suites ran. (40 ms total)\n[  PASSED  ] 12 tests.'
tracer=$'Tracer caught signal 11: addr=0x7f0000000000 pc=0x55d0 sp=0x7f00\n'
tracer+=$'==4242==LeakSanitizer has encountered a fatal error.\n'
tracer+=$'==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1'
declare -a outputs expectations names
add_output()
{
    names+=("$1")
    expectations+=("$2")
    outputs+=("$3")
}
add_output "tracer crash after every test passed" yes "$summary"$'\n'"$tracer"
add_output "only the fatal-error line" yes "$summary"$'\n==7==LeakSanitizer has encountered a fatal error.'
add_output "one test run" yes $'[==========] 1 test from 1 test suite ran. (3 ms total)\n'\
$'[  PASSED  ] 1 test.\n'"$tracer"
add_output "passed with skipped tests" yes $'[==========] 13 tests from 3 test suites ran. (40 ms total)\n'\
$'[  PASSED  ] 12 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] Game.NoXServer\n'"$tracer"
add_output "a failed test cut from a long output" no $'[==========] 12 tests from 3 test suites ran. (4 ms total)\n'\
$'[  PASSED  ] 11 tests.\n'"$tracer"
add_output "a failed test" no $'[  FAILED  ] Game.Case (12 ms)\n'"$summary"$'\n'"$tracer"
add_output "a test gave up waiting" no $'Game_test.cpp:200: Failure\n[  FAILED  ] Game.Close (1500 ms)\n'\
$'[==========] 1 test from 1 test suite ran. (1500 ms total)\n[  PASSED  ] 0 tests.\n'"$tracer"
add_output "a leak" no "$summary"$'\n==1==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 8 byte(s)'
add_output "a leak and the tracer" no "$summary"$'\n==1==ERROR: LeakSanitizer: detected memory leaks\n'"$tracer"
add_output "an address error at exit" no "$summary"$'\n==1==ERROR: AddressSanitizer: heap-use-after-free\n'"$tracer"
add_output "undefined behaviour at exit" no "$summary"$'\nEngine.cpp:10:5: runtime error: signed overflow\n'"$tracer"
add_output "the tracer before the summary" no "$tracer"$'\n'"$summary"
add_output "a crash inside a test" no $'[ RUN      ] Game.Case\n==1==ERROR: AddressSanitizer: SEGV on unknown address'
add_output "no summary, the tracer" no "$tracer"
add_output "passed, nothing else" no "$summary"
add_output "a timeout's empty output" no ""
for i in "${!names[@]}"; do
    printf '%s\n' "${outputs[i]}" >"$scratch/output.txt"
    if kiv_is_tracer_crash_after_pass "$scratch/output.txt"; then actual=yes; else actual=no; fi
    check "recognised as the tracer's crash: ${names[i]}" "${expectations[i]}" "$actual"
done

# --- The whole rule on a ctest project ------------------------------------------------------------------
# Each made-up program counts its runs in <state>/<name, slashes as underscores>.runs and acts by its mode on
# the first run; later runs pass.
project=$scratch/project
state=$scratch/state
mkdir -p "$project" "$state"
cat >"$project/fake.sh" <<EOF
#!/usr/bin/env bash
file="$state/\${1//\//_}.runs"
runs=\$(( \$(cat "\$file" 2>/dev/null || echo 0) + 1 ))
echo \$runs >"\$file"
mode=\$2
if [[ \$mode == *-once && \$runs -gt 1 ]]; then mode=pass; fi
summary=\$'[==========] 3 tests from 1 test suite ran. (5 ms total)\n[  PASSED  ] 3 tests.'
case \$mode in
    pass) echo "\$summary"; exit 0 ;;
    tracer-once | tracer-always)
        echo "\$summary"
        echo "Tracer caught signal 11: addr=0x0 pc=0x0 sp=0x0" >&2
        echo "==1==LeakSanitizer has encountered a fatal error." >&2
        exit 1 ;;
    failed-once) echo "[  FAILED  ] Suite.Case (3 ms)"; echo "\$summary"; exit 1 ;;
    leak-once) echo "\$summary"; echo "==1==ERROR: LeakSanitizer: detected memory leaks" >&2; exit 1 ;;
    crash-once) echo "[ RUN      ] Suite.Case"; kill -SEGV \$\$ ;;
    hang-once) exec sleep 3600 ;;
esac
EOF
chmod +x "$project/fake.sh"
{
    echo "cmake_minimum_required(VERSION 3.25)"
    echo "project(fake NONE)"
    echo "enable_testing()"
    echo "function(fake name mode label)"
    echo "  add_test(NAME \${name} COMMAND \${CMAKE_CURRENT_SOURCE_DIR}/fake.sh \${name} \${mode})"
    echo "  set_tests_properties(\${name} PROPERTIES LABELS \${label})"
    echo "endfunction()"
    # Names with dots and slashes as the estimate entries and the per-case tests have them, beside names that
    # an unescaped pattern would also select.
    echo "fake(kiv_core_tests.estimate_low tracer-once retried)"
    echo "fake(kiv_core_testsXestimate_low pass retried)"
    echo "fake(kiv_core_tests.estimate_low.x pass retried)"
    echo "fake(Game/Close.Case/0 tracer-once retried)"
    echo "fake(GameXClose.Case/0 pass retried)"
    echo "fake(kiv_plain_tests pass retried)"
    echo "fake(twice tracer-always twice)"
    for mode in failed leak crash hang; do
        echo "fake($mode $mode-once $mode)"
        echo "fake($mode.tracer tracer-once $mode)"
    done
    echo "set_tests_properties(hang PROPERTIES TIMEOUT 5)"
} >"$project/CMakeLists.txt"
if ! cmake -S "$project" -B "$project/build" >"$scratch/configure.txt" 2>&1; then
    cat "$scratch/configure.txt"
    echo "FAILED: the made-up project did not configure; kept in $scratch"
    exit 1
fi

runs()
{
    cat "$state/${1//\//_}.runs" 2>/dev/null || echo 0
}
run_rule()
{
    rm -f "$state"/*.runs
    if kiv_ctest_with_tracer_retry "$project/build" --output-on-failure -j 2 -L "^$1\$" >"$scratch/$1.txt" 2>&1
    then
        echo passed
    else
        echo failed
    fi
}

check "the tracer crashes retried, the run passes" passed "$(run_rule retried)"
check "the estimate entry ran twice" 2 "$(runs kiv_core_tests.estimate_low)"
check "the per-case test ran twice" 2 "$(runs Game/Close.Case/0)"
for name in kiv_core_testsXestimate_low kiv_core_tests.estimate_low.x GameXClose.Case/0 kiv_plain_tests; do
    check "$name ran once" 1 "$(runs "$name")"
done

check "a second tracer crash fails the run" failed "$(run_rule twice)"
check "the program crashing twice ran twice" 2 "$(runs twice)"

for mode in failed leak crash hang; do
    check "a first failure of kind $mode fails the run" failed "$(run_rule $mode)"
    check "the $mode program was not run again" 1 "$(runs $mode)"
    check "beside it, a tracer crash is not tried again either" 1 "$(runs $mode.tracer)"
done

if ((failures > 0)); then
    echo "$failures checks failed; the outputs are kept in $scratch"
    exit 1
fi
rm -rf "$scratch"
echo "all checks passed"
