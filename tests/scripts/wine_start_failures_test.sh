#!/usr/bin/env bash
# scripts/wine-start-failures over ctest logs written as ctest writes them
# (--output-on-failure, several tests at once): a suite is retried only when
# every failed test failed first with the test helpers' start failure for
# error 1359, and the names it prints are exactly those tests.
#   wine_start_failures_test.sh <the script>
set -uo pipefail
script=${1:?usage: wine_start_failures_test.sh SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A passing test's lines.
passed() { # number, name
    printf '          Start %4d: %s\n' "$1" "$2"
    printf '%4d/9 Test %5s: %s ........   Passed    0.20 sec\n' "$1" "#$1" "$2"
}
# A failed test's status line and its gtest output, the failure messages given
# one a line (each as ADD_FAILURE writes it), then the output's end.
failed() { # number, name, state, messages...
    local number=$1 name=$2 state=$3
    shift 3
    printf '          Start %4d: %s\n' "$number" "$name"
    printf '%4d/9 Test %5s: %s ........***%s    0.30 sec\n' "$number" "#$number" "$name" "$state"
    printf 'Running main() from gtest_main.cc\n[ RUN      ] %s\n' "$name"
    for message in "$@"; do
        printf '/work/main/tests/win32/support/ChildProcess.cpp:95: Failure\nFailed\n%s\n' "$message"
    done
    printf '[  FAILED  ] %s (12 ms)\n\n 1 FAILED TEST\n' "$name"
}
# ctest's closing summary for the failed tests given as "number name state".
summary() {
    printf '\n%s\n\nTotal Test time (real) =  12.00 sec\n' "88% tests passed, $# tests failed out of 9"
    printf '\nThe following tests FAILED:\n'
    for row in "$@"; do
        read -r number name state <<<"$row"
        printf '\t%4d - %s (%s)\n' "$number" "$name" "$state"
    done
    printf 'Errors while running CTest\n'
}

start1359='CreateProcess(Z:\build\bin\di_sync_partner.exe) failed: 1359'
# What Wine's launcher writes when it cannot start the test program itself.
launched() { # number, name, error text
    printf '          Start %4d: %s\n' "$1" "$2"
    printf '%4d/9 Test %5s: %s ........***Failed    0.30 sec\n' "$1" "#$1" "$2"
    printf 'Application could not be started, or no application associated with the specified file.\n'
    printf 'ShellExecuteEx failed: %s\n\n' "$3"
}
start2='CreateProcess(Z:\build\bin\di_sync_partner.exe) failed: 2'
followOn='Expected equality of these values:'

# Each case: its name, the exit code and output expected, and the log.
check() { # name, expected exit, expected output, log
    local name=$1 want=$2 wantOut=$3
    printf '%s' "$4" >"$work/ctest.log"
    local out code
    out=$("$script" "$work/ctest.log" 2>"$work/stderr")
    code=$?
    if [ "$code" != "$want" ] || [ "$out" != "$wantOut" ]; then
        echo "FAILED: $name: exit $code (want $want), output [$out] (want [$wantOut])"
        sed 's/^/  stderr: /' "$work/stderr"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

check "one start failure with 1359 is retried" 0 "Suite.Starts" "$(
    passed 1 Suite.First
    failed 2 Suite.Starts Failed "$start1359"
    passed 3 Suite.Last
    summary "2 Suite.Starts Failed"
)"

check "what follows the start failure in the same test does not count" 0 "Suite.Starts" "$(
    failed 2 Suite.Starts Failed "$start1359" "$followOn"
    summary "2 Suite.Starts Failed"
)"

check "two tests, both failed to start with 1359, are both named" 0 \
    "$(printf 'Table/Suite.Case/first_row\nSuite.Other')" "$(
        failed 4 Table/Suite.Case/first_row Failed "$start1359"
        passed 5 Suite.Between
        failed 6 Suite.Other Failed "$start1359" "$followOn"
        summary "4 Table/Suite.Case/first_row Failed" "6 Suite.Other Failed"
    )"

check "the test program that Wine failed to start with 1359 is retried" 0 "Suite.Program" "$(
    passed 1 Suite.First
    launched 2 Suite.Program "Internal error."
    summary "2 Suite.Program Failed"
)"

check "a test program that Wine did not find is ours" 1 "" "$(
    launched 2 Suite.Program "File not found."
    summary "2 Suite.Program Failed"
)"

check "Wine's launcher lines among a test's own output are ours" 1 "" "$(
    failed 2 Suite.Program Failed "$followOn"
    printf 'Application could not be started, or no application associated with the specified file.\n'
    printf 'ShellExecuteEx failed: Internal error.\n'
    summary "2 Suite.Program Failed"
)"

check "another first failure is ours, whatever follows" 1 "" "$(
    failed 2 Suite.Starts Failed "$followOn" "$start1359"
    summary "2 Suite.Starts Failed"
)"

check "a start failure with another error is ours" 1 "" "$(
    failed 2 Suite.Starts Failed "$start2"
    summary "2 Suite.Starts Failed"
)"

check "an error code that only begins with 1359 is ours" 1 "" "$(
    failed 2 Suite.Starts Failed "${start1359}0"
    summary "2 Suite.Starts Failed"
)"

check "a timeout is ours even after a start failure" 1 "" "$(
    failed 2 Suite.Starts Timeout "$start1359"
    summary "2 Suite.Starts Timeout"
)"

check "a crash is ours" 1 "" "$(
    failed 2 Suite.Starts "Exception: SegFault" "$start1359"
    summary "2 Suite.Starts SEGFAULT"
)"

check "one test of ours among start failures fails the whole suite" 1 "" "$(
    failed 4 Suite.Starts Failed "$start1359"
    failed 6 Suite.Ours Failed "$followOn"
    summary "4 Suite.Starts Failed" "6 Suite.Ours Failed"
)"

check "a failed run that names no failed test is ours" 1 "" "$(
    printf 'No tests were found!!!\n'
)"

"$script" "$work/missing.log" >/dev/null 2>&1
code=$?
if [ "$code" = 2 ]; then
    echo "ok: a log that cannot be read"
else
    echo "FAILED: a log that cannot be read: exit $code (want 2)"
    failures=$((failures + 1))
fi

[ "$failures" = 0 ]
