#!/bin/sh
# Checks that the shipped program carries none of the platform layer's test
# bookkeeping (call log, fault table, handle counters, recorded start
# arguments): the link map names no object or symbol of it.
# Usage: check-no-seams.sh Korvald.map
set -eu
map=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -s "$map" ] || { echo "FAIL: no link map at $map"; exit 1; }
# The map must know the platform layer at all, or the checks below prove nothing.
grep -q 'Scm\.cpp\.obj' "$map" || fail "the map names no platform object: wrong map?"

found=$(grep -E 'Faults\.cpp\.obj|ShouldFail|CallLog|InjectFault|CountScHandle|CountRegKey|RecordStartArguments|LastStartArguments' "$map" || true)
[ -z "$found" ] || fail "test bookkeeping linked into the program:
$found"

[ $status -eq 0 ] && echo "no test seams in the program"
exit $status
