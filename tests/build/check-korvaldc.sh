#!/bin/sh
# Checks what a copy of korvaldc.exe to a bare Windows machine needs: a 64-bit
# console program that imports only DLLs every Windows has and whose manifest
# runs it with the caller's rights (a service under Local Service must be
# able to start it).
# Usage: check-korvaldc.sh OBJDUMP korvaldc.exe
set -eu
objdump=$1
exe=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

headers=$("$objdump" -p "$exe")
echo "$headers" | grep -q '^Magic[[:space:]]*020b' || fail "not a 64-bit (PE32+) program"
echo "$headers" | grep -q '^Subsystem[[:space:]]*00000003' || fail "not a console-subsystem program"

# Only KnownDLLs (the KnownDLLs key of Windows 10 and 11): the loader maps
# them from System32 whatever lies beside the program. A library named
# otherwise would be taken from the program's own folder first.
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll imagehlp.dll"
known="$known imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll"
known="$known rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll"
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || fail "no imports found"
for dll in $dlls; do
    case " $known " in
    *" $dll "*) echo "imports $dll" ;;
    *) fail "imports $dll, which is not a KnownDLL" ;;
    esac
done
# Libraries loaded later by name (netapi32, the delay-loaded user32) come from
# System32: korvaldc sets that search first thing.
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

# The manifest is stored as it is written in the resource section.
grep -q 'level="asInvoker"' "$exe" || fail "no asInvoker manifest"
if grep -q 'requireAdministrator' "$exe"; then fail "the manifest asks for administrator rights"; fi

# The main window's single-instance counter lives in that section: korvaldc
# must never hold it, or a script would keep the window from starting.
if "$objdump" -h "$exe" | grep -q '[[:space:]]my_share[[:space:]]'; then fail "carries the my_share section"; fi
# user32 is there for the service host's stop steps alone (closing the hosted
# program's windows, posting WM_QUIT to its threads); no window of its own. It
# is delay-loaded: every other verb starts without it, which under Wine is a
# good part of a short run such as status or list.
case " $(echo $dlls) " in *" comctl32.dll "* | *" comdlg32.dll "* | *" gdi32.dll "*) fail "imports window code" ;; esac
case " $(echo $dlls) " in *" user32.dll "*) fail "loads user32 at start instead of on first use" ;; esac
grep -qi 'user32\.dll' "$exe" || fail "names no user32.dll to load for the host's stop steps"
# Every hosted service keeps a korvaldc running: its sections must lie on page
# boundaries in the file, or Wine reads the whole image into private memory
# instead of mapping it.
echo "$headers" | grep -q '^FileAlignment[[:space:]]*00001000' || fail "sections not page-aligned in the file"

[ $status -eq 0 ] && echo "korvaldc checks passed"
exit $status
