#!/bin/sh
# Checks what a copy to a bare Windows machine needs: a 64-bit program that
# imports only DLLs every Windows has. Korvald.exe is a GUI program with the
# 4-byte shared section that holds the running-instance counter; korvaldc.exe
# is a console program whose manifest runs it as the invoker.
# Usage: check-executable.sh OBJDUMP Korvald.exe
#        check-executable.sh OBJDUMP korvaldc.exe console
set -eu
objdump=$1
exe=$2
kind=${3:-gui}
status=0
fail() { echo "FAIL: $*"; status=1; }

headers=$("$objdump" -p "$exe")
echo "$headers" | grep -q '^Magic[[:space:]]*020b' || fail "not a 64-bit (PE32+) program"

allowed="kernel32.dll user32.dll gdi32.dll advapi32.dll comctl32.dll comdlg32.dll shell32.dll msvcrt.dll"
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || fail "no imports found"
for dll in $dlls; do
    case " $allowed " in
    *" $dll "*) echo "imports $dll" ;;
    *) fail "imports $dll, which is not a Windows system DLL" ;;
    esac
done

# Terminal-server aware (IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE):
# without the mark a terminal server hands the program a per-user copy of the
# Windows folder and of parts of the registry.
characteristics=$(echo "$headers" | sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-fA-F]*\).*/\1/p')
[ -n "$characteristics" ] || fail "no DllCharacteristics in the headers"
[ -n "$characteristics" ] && [ $((0x$characteristics & 0x8000)) -ne 0 ] || fail "not marked terminal-server aware"
# GetWindowsDirectoryA answers a per-user folder on a terminal server; the
# Windows folder comes from GetSystemWindowsDirectoryA.
if echo "$headers" | grep -q '[[:space:]]GetWindowsDirectoryA$'; then fail "asks GetWindowsDirectoryA for the Windows folder"; fi

if [ "$kind" = console ]; then
    echo "$headers" | grep -q '^Subsystem[[:space:]]*00000003' || fail "not a console-subsystem program"
    grep -aq 'level="asInvoker"' "$exe" || fail "the manifest does not run it as the invoker"
    grep -aq 'requireAdministrator' "$exe" && fail "the manifest asks for elevation"
else
    echo "$headers" | grep -q '^Subsystem[[:space:]]*00000002' || fail "not a GUI-subsystem program"
    section=$("$objdump" -h "$exe" | grep -A1 '[[:space:]]my_share[[:space:]]' || true)
    [ -n "$section" ] || fail "no my_share section"
    echo "$section" | head -1 | grep -q 'my_share[[:space:]]*00000004' || fail "my_share is not 4 bytes"
    echo "$section" | grep -q 'SHARED' || fail "my_share is not shared"
fi

[ $status -eq 0 ] && echo "executable checks passed"
exit $status
