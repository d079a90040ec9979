# Shared by the project's scripts: build, virtual display and throwaway Wine prefix.

KORVALD_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Where scripts/setup keeps NSSM 2.24 (nssm.exe), the other service wrapper
# that the tests and the host's benchmark run beside Korvald's host.
KORVALD_NSSM_DIR=${KORVALD_NSSM_DIR:-$KORVALD_ROOT/.cache/nssm}

# korvald_build DIR TARGET [cmake args...]: configures and builds TARGET
# (all: the program and every test) into DIR.
korvald_build() {
  local dir=$1 target=$2; shift 2
  cmake -S "$KORVALD_ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$KORVALD_ROOT/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
  flock -o -x "$(korvald_build_lock "$dir")" cmake --build "$dir" --target "$target" -j "$(nproc)"
}

# The lock a build folder's builds and test runs share: a build waits until no
# suite runs from the folder, and a suite until no build writes into it. The
# linker removes a program before it writes it anew, and wine handed a program
# that is missing or half written ends within a few milliseconds.
korvald_build_lock() {
  mkdir -p "$1"
  echo "$1/.korvald-lock"
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY.
korvald_start_xvfb() {
  local fifo number
  fifo=$(mktemp -u /tmp/korvald-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  KORVALD_XVFB_PID=$!
  read -r -t 30 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# Wine's own fonts, which Debian's Wine leaves out of a new prefix: without them
# "MS Sans Serif" falls back to a wider font that clips the dialogs' labels, and
# the caption buttons lose their Marlett symbols.
KORVALD_WINE_FONTS=${KORVALD_WINE_FONTS:-/usr/share/wine/fonts}

# Makes the Wine prefix in $1 ready for Korvald (a fresh one, or one kept from
# an earlier run) and keeps its server running for the tests.
korvald_make_prefix() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # No Mono or Gecko download prompts: nothing here needs them.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  korvald_add_fonts
  # A persistent server: each test program starts without waiting for one.
  wineserver -p
  # Wine draws the window frames itself, so captions show on a bare X server.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  # Bring up the service manager before the first test.
  wine cmd /c exit >/dev/null 2>&1 || true
}

# Copies Wine's fonts into the prefix's Fonts folder (before its server starts,
# so that every program of the prefix finds them).
korvald_add_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ ! -d "$KORVALD_WINE_FONTS" ]; then
    echo "korvald: $KORVALD_WINE_FONTS is missing (package fonts-wine): dialogs will draw with a wider font" >&2
    return 0
  fi
  mkdir -p "$fonts"
  cp -u "$KORVALD_WINE_FONTS"/* "$fonts/"
}

korvald_stop_prefix() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
}
