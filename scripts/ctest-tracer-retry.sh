#!/usr/bin/env bash
# Runs ctest once and retries only one kind of failure: LeakSanitizer's tracer crashing at exit ("Tracer
# caught signal 11", "LeakSanitizer has encountered a fatal error") after every test of the program passed,
# which a loaded machine shows now and then and which says nothing about the program. Such a test runs once
# more, on its own; any other failure (a failed or crashed test, a leak, a timeout, a missing program) fails
# at once, so that an intermittent hang or shutdown race is not passed by a second try.
#
#   bash scripts/ctest-tracer-retry.sh <build folder> [ctest options...]
#
# Sourced, it only defines the functions (the tests of this script call them on made-up outputs).

# True when the test output (a file) shows GoogleTest's summary of a run in which every test passed or was
# skipped (the counts add up, should a failed test's line have been cut from a long output), no sanitizer
# report, and after the summary LeakSanitizer's tracer failing.
kiv_is_tracer_crash_after_pass()
{
    awk '
        function count(line) { match(line, /\] [0-9]+ test/); return substr(line, RSTART + 2, RLENGTH - 7) + 0 }
        /\[  FAILED  \]/ { failed = 1 }
        /ERROR: [A-Za-z]*Sanitizer|runtime error:/ { report = 1 }
        /\[==========\] [0-9]+ tests? from .* ran\./ { ran = count($0); summary = 1; passed = -1; skipped = 0 }
        summary && /\[  PASSED  \] [0-9]+ tests?\./ { passed = count($0); tracer = 0 }
        summary && /\[  SKIPPED \] [0-9]+ tests?/ { skipped = count($0) }
        passed >= 0 && /Tracer caught signal|LeakSanitizer has encountered a fatal error/ { tracer = 1 }
        END { exit !(summary && passed + skipped == ran && tracer && !failed && !report) }
    ' "$1"
}

# A test name as a ctest regular expression that matches that name only: every character but letters,
# digits and the underscore escaped ("kiv_core_tests.estimate_low", "Game/Close.Case/0").
kiv_ctest_name_pattern()
{
    local name=$1 pattern="^" i character
    for ((i = 0; i < ${#name}; ++i)); do
        character=${name:i:1}
        if [[ $character =~ [A-Za-z0-9_] ]]; then
            pattern+=$character
        else
            pattern+="\\$character"
        fi
    done
    printf '%s$' "$pattern"
}

# Writes the output of the named test case in the JUnit file ctest wrote to standard output; fails when the
# file holds no such case.
kiv_junit_output()
{
    python3 - "$1" "$2" <<'EOF'
import sys
import xml.etree.ElementTree as tree

for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("name") == sys.argv[2]:
        output = case.find("system-out")
        sys.stdout.write(output.text or "" if output is not None else "")
        sys.exit(0)
sys.exit(1)
EOF
}

# Runs the tests of the build folder with the given ctest options; see the top of the file.
kiv_ctest_with_tracer_retry()
{
    local build=$1
    shift
    local testing=$build/Testing
    local junit=$testing/first-run.xml
    local failed_list=$testing/Temporary/LastTestsFailed.log
    local outputs=$testing/failed-output
    mkdir -p "$testing/Temporary"
    rm -rf "$junit" "$failed_list" "$outputs"
    mkdir -p "$outputs"

    if ctest --test-dir "$build" --test-output-size-failed 4194304 --test-output-truncation middle \
        --output-junit "$(realpath "$junit")" "$@"; then
        return 0
    fi

    local names=() line
    if [[ -f $failed_list ]]; then
        while IFS= read -r line; do
            [[ -n $line ]] && names+=("${line#*:}")
        done <"$failed_list"
    fi
    if ((${#names[@]} == 0)); then
        echo "ctest failed without naming a failed test: not retried" >&2
        return 1
    fi

    local name index=0 retry=() other=()
    for name in "${names[@]}"; do
        local output=$outputs/$index.txt
        index=$((index + 1))
        if kiv_junit_output "$junit" "$name" >"$output" && kiv_is_tracer_crash_after_pass "$output"; then
            retry+=("$name")
        else
            other+=("$name")
        fi
    done
    if ((${#other[@]} > 0)); then
        echo "Failed on the first try (only LeakSanitizer's tracer crash after a passing run is tried again):" >&2
        printf '  %s\n' "${other[@]}" >&2
        return 1
    fi

    local status=0 pattern count
    for name in "${retry[@]}"; do
        pattern=$(kiv_ctest_name_pattern "$name")
        count=$(ctest --test-dir "$build" -N -R "$pattern" "$@" | grep -c '^ *Test *#' || true)
        if [[ $count != 1 ]]; then
            echo "$name: its pattern $pattern selects $count tests: not retried" >&2
            status=1
            continue
        fi
        echo "$name: LeakSanitizer's tracer crashed at exit after every test passed; running it once more" >&2
        if ! ctest --test-dir "$build" -R "$pattern" "$@"; then
            status=1
        fi
    done
    return $status
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    kiv_ctest_with_tracer_retry "$@"
fi
