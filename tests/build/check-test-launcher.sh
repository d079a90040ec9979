#!/bin/sh
# The launcher ctest runs the Windows test programs through, with a stand-in
# for wine: it hands on the program's output, exit code and signal unchanged,
# stays silent when the program passes, and otherwise reports how the program
# ended, the prefix's wineserver socket before and after, and what ran before.
# A program that ends badly before printing anything was never started by wine
# and is started again, at most three starts in all; one that printed is not.
# Usage: check-test-launcher.sh scripts/test-launcher
set -eu
launcher=$1
work=$(mktemp -d /tmp/korvald-launcher.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The stand-in for wine acts on the program's name.
cat >"$work/wine" <<'EOF'
#!/bin/sh
printf '%s\n' "$1" >>"$STARTS"
case "$1" in
  *startsonsecond.exe) [ "$(grep -c startsonsecond "$STARTS")" -ge 2 ] && echo "[  PASSED  ] 1 test." && exit 0
                       exit 1 ;;
  *neverstarts.exe) exit 1 ;;
  *passes.exe) echo "[  PASSED  ] 1 test." ;;
  *exits3.exe) echo "out"; echo "wine: said something" >&2; exit 3 ;;
  *killed.exe) kill -9 $$ ;;
  *dropsserver.exe) rm -f "$SOCKET"; exit 1 ;;
  *relinked.exe) rm -f "$1"; exit 53 ;;
  *kept.exe) exit 1 ;;
esac
EOF
chmod +x "$work/wine"

# A prefix as Debian's wine leaves it: the server's folder is named in
# $WINEPREFIX/wineserver and lies under the temporary folder.
prefix="$work/prefix"
mkdir -p "$prefix" "$work/tmp/wine-test"
echo "wine-test" >"$prefix/wineserver"
folder=$(printf 'server-%s-%x' "$(stat -c %D "$prefix")" "$(stat -c %i "$prefix")")
mkdir -p "$work/tmp/wine-test/$folder"
SOCKET="$work/tmp/wine-test/$folder/socket"
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die "socket: $!"' "$SOCKET"
STARTS="$work/starts"
export WINEPREFIX="$prefix" TMPDIR="$work/tmp" SOCKET DISPLAY=:42 STARTS

# run NAME: the launcher on the program NAME; sets out, err and status.
run() {
  status=0
  "$launcher" "$work/wine" "Z:\\bin\\$1" --gtest_filter=Suite.Case >"$work/out" 2>"$work/err" || status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

has() { # has TEXT WORDS: TEXT contains WORDS
  case "$1" in *"$2"*) return 0 ;; esac
  return 1
}

run passes.exe
[ "$status" = 0 ] || fail "a passing program ends with $status"
[ "$out" = "[  PASSED  ] 1 test." ] || fail "a passing program's output changed: $out"
[ -z "$err" ] || fail "a passing program gets a report: $err"

run exits3.exe
[ "$status" = 3 ] || fail "exit code 3 became $status"
[ "$out" = "out" ] || fail "output changed: $out"
has "$err" "wine: said something" || fail "wine's own error output is lost: $err"
has "$err" "test-launcher: exits3.exe --gtest_filter=Suite.Case ended after " || fail "no report line: $err"
has "$err" "ms: exit code 3" || fail "the exit code is not reported: $err"
has "$err" "prefix $prefix, display :42" || fail "prefix and display are not reported: $err"
has "$err" "launched before this one: passes.exe --gtest_filter=Suite.Case (exit code 0 after" ||
  fail "the program before is not named: $err"
has "$err" "before the start socket inode $(stat -c %i "$SOCKET"), after it socket inode" ||
  fail "the server socket is not reported as there: $err"

starts() { # starts NAME: how often the stand-in was started for NAME
  grep -c "$1" "$STARTS" || true
}
[ "$(starts exits3)" = 1 ] || fail "a program that printed was started again: $(starts exits3) starts"

run startsonsecond.exe
[ "$status" = 0 ] || fail "a program wine starts at the second try ends with $status"
[ "$out" = "[  PASSED  ] 1 test." ] || fail "its output changed: $out"
[ "$(starts startsonsecond)" = 2 ] || fail "it was started $(starts startsonsecond) times, not twice"
has "$err" "test-launcher: startsonsecond.exe --gtest_filter=Suite.Case ended after " ||
  fail "the failed start is not reported: $err"
has "$err" "ms with exit code 1 before printing anything: wine did not start it; starting it again (start 2 of 3)" ||
  fail "the failed start is not explained: $err"

run neverstarts.exe
[ "$status" = 1 ] || fail "a program wine never starts ends with $status, not its exit code"
[ "$(starts neverstarts)" = 3 ] || fail "it was started $(starts neverstarts) times, not three"
has "$err" "(start 3 of 3)" || fail "the last start is not announced: $err"
has "$err" "ms: exit code 1" || fail "the last end is not reported: $err"
has "$err" "launched before this one: startsonsecond.exe --gtest_filter=Suite.Case (exit code 0 after" ||
  fail "the program before the first start is not named: $err"

run killed.exe
[ "$status" = 137 ] || fail "a program killed by SIGKILL gives status $status, not the signal"
has "$err" "ms: killed by signal 9 (KILL)" || fail "the signal is not reported: $err"
has "$err" "launched before this one: neverstarts.exe" || fail "the program before is not named: $err"

run dropsserver.exe
has "$err" "before the start socket inode" || fail "the socket before the start is not reported: $err"
has "$err" "after it none" || fail "a server socket gone during the run is not reported: $err"

# A program file that a build removes while wine starts it.
mkdir -p "$work/bin"
echo "MZ" >"$work/bin/relinked.exe"
echo "MZ" >"$work/bin/kept.exe"
status=0
"$launcher" "$work/wine" "$work/bin/relinked.exe" >"$work/out" 2>"$work/err" || status=$?
err=$(cat "$work/err")
[ "$status" = 53 ] || fail "exit code 53 became $status"
"$launcher" "$work/wine" "$work/bin/kept.exe" 2>"$work/err" && fail "the stand-in's failure was lost"
has "$(cat "$work/err")" "the program file was" && fail "a program file that did not change is reported: $(cat "$work/err")"
has "$err" "the program file was 3 bytes, modified at" || fail "the program file before the start is not reported: $err"
has "$err" "before the start, missing after it" || fail "a program file removed during the run is not reported: $err"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the test launcher failed"
  exit 1
fi
echo "test launcher: all checks passed"
