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

# Only KnownDLLs (the KnownDLLs key of Windows 10 and 11): the loader maps
# them from System32 whatever lies beside the program. A library named
# otherwise would be taken from the program's own folder first.
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll imagehlp.dll"
known="$known imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll"
known="$known rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll"
# comctl32 is no KnownDLL: the window program's manifest names the Common
# Controls assembly, and the loader takes a library a manifest names from the
# side-by-side store before it searches any folder.
allowed="$known"
if [ "$kind" != console ]; then
    allowed="$allowed comctl32.dll"
    grep -aq 'name="Microsoft.Windows.Common-Controls"' "$exe" || fail "the manifest names no Common Controls assembly"
fi
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || fail "no imports found"
for dll in $dlls; do
    case " $allowed " in
    *" $dll "*) echo "imports $dll" ;;
    *) fail "imports $dll, which is not a KnownDLL" ;;
    esac
done
# Libraries loaded later by name come from System32: the program sets that
# search first thing (the delay-loaded ones and LoadLibraryExW go by it too).
echo "$headers" | grep -q '[[:space:]]SetDefaultDllDirectories$' || fail "does not limit the library search to System32"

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
