#!/bin/sh
# The layer check itself, on small trees made for it: it passes a tree whose
# files include their own folder and lower ones, and fails each planted bad
# include or unplaced folder.
# Usage: check-layers-test.sh scripts/check-layers
set -eu
check=$1
work=$(mktemp -d /tmp/korvald-layers.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

# A sound little tree: one file per level, each including what lies below it.
make_tree() {
  tree=$1
  rm -rf "$tree"
  mkdir -p "$tree"/base "$tree"/framework "$tree"/platform "$tree"/res "$tree"/services "$tree"/control \
    "$tree"/about "$tree"/properties "$tree"/installer "$tree"/app "$tree"/cli "$tree"/tests/unit
  printf '#pragma once\n#include <windows.h>\n' >"$tree/base/Handle.h"
  printf '#pragma once\n#include "base/Handle.h"\n' >"$tree/framework/Wnd.h"
  printf '#pragma once\n#include <winsvc.h>\n#include "base/Handle.h"\n' >"$tree/platform/Scm.h"
  printf '#define IDD_MAIN 100\n' >"$tree/res/resource.h"
  printf '#include "resource.h"\n' >"$tree/res/Main.rc"
  printf '#pragma once\n#include "platform/Scm.h"\n#include <string>\n' >"$tree/services/List.h"
  mkdir -p "$tree"/services/scm "$tree"/services/hosting "$tree"/listbox
  printf '#pragma once\n#include <string>\n' >"$tree/framework/String.h"
  printf '#pragma once\n#include "platform/Scm.h"\n' >"$tree/services/scm/Rules.h"
  printf '#pragma once\n#include "services/scm/Rules.h"\n' >"$tree/services/hosting/Settings.h"
  printf '#pragma once\n#include "services/List.h"\n#include "services/scm/Rules.h"\n' >"$tree/listbox/Box.h"
  printf '#pragma once\n#include "services/List.h"\n#include "listbox/Box.h"\n#include "res/resource.h"\n' \
    >"$tree/control/Control.h"
  printf '#include "control/Control.h"\n#include "Local.h"\n' >"$tree/control/Control.cpp"
  printf '#pragma once\n' >"$tree/control/Local.h"
  printf '#pragma once\n#include "services/List.h"\n' >"$tree/about/About.h"
  printf '#include "control/Control.h"\n#include "about/About.h"\n' >"$tree/properties/Props.cpp"
  printf '#include "properties/Props.h"\n' >"$tree/installer/Main.cpp"
  printf '#pragma once\n' >"$tree/properties/Props.h"
  printf '#include "installer/Main.h"\n' >"$tree/app/App.cpp"
  printf '#pragma once\n' >"$tree/installer/Main.h"
  printf '#include "installer/Main.h"\n' >"$tree/cli/Main.cpp"
  # Tests may include anything.
  printf '#include "app/App.h"\n#include "cli/Verbs.h"\n' >"$tree/tests/unit/AppTest.cpp"
}

# expect PASS|FAIL NAME [FILE CONTENT]: a fresh tree, optionally one file
# written into it, then the check.
expect() {
  want=$1 name=$2
  make_tree "$work/tree"
  if [ $# -ge 4 ]; then
    mkdir -p "$(dirname "$work/tree/$3")"
    printf '%s\n' "$4" >>"$work/tree/$3"
  fi
  if out=$("$check" "$work/tree" 2>&1); then got=PASS; else got=FAIL; fi
  if [ "$got" = "$want" ]; then
    echo "ok: $name ($got)"
  else
    echo "WRONG: $name: expected $want, got $got"
    echo "$out"
    status=1
  fi
}

expect PASS "a sound tree"
expect FAIL "a window includes the main window" control/Control.cpp '#include "installer/Main.h"'
expect FAIL "the shared routines include a window" services/List.h '#include "control/Control.h"'
expect FAIL "the framework includes the platform layer" framework/Wnd.h '#include "platform/Scm.h"'
expect FAIL "the platform layer includes the framework" platform/Scm.h '#include "framework/Wnd.h"'
expect FAIL "the handle owners include the platform layer" base/Handle.h '#include "platform/Scm.h"'
expect FAIL "the handle owners include the framework" base/Handle.h '#include "framework/Wnd.h"'
expect FAIL "a window includes another window of its level" control/Control.cpp '#include "about/About.h"'
expect FAIL "the main window includes the application" installer/Main.cpp '#include "app/App.h"'
expect FAIL "the application includes the command-line program" app/App.cpp '#include "cli/Main.h"'
expect FAIL "a relative path climbs up" control/Control.cpp '#include "../installer/Main.h"'
expect FAIL "angle brackets do not hide an upward include" about/About.h '#include <installer/Main.h>'
expect FAIL "the shared routines include the name box's filling" services/List.h '#include "listbox/Box.h"'
expect FAIL "a subfolder of the shared routines includes the name box's filling" services/scm/Rules.h \
  '#include "listbox/Box.h"'
expect FAIL "the name box's filling includes a window" listbox/Box.h '#include "control/Control.h"'
expect FAIL "a lower subfolder of the shared routines includes a higher one" services/scm/Rules.h \
  '#include "services/hosting/Settings.h"'
expect PASS "a subfolder of the shared routines includes a lower one and their own folder" services/hosting/Settings.h \
  '#include "services/List.h"'
expect PASS "the audit and the host's settings use one another" services/audit/Audit.h \
  '#include "services/hosting/Settings.h"'
expect FAIL "the host's settings include the commands above them" services/hosting/Settings.h \
  '#include "services/commands/Run.h"'
expect FAIL "a subfolder of the shared routines without a level" services/misc/Tool.h '#include "services/List.h"'
expect PASS "the shared routines take the framework's strings" services/scm/Rules.h '#include "framework/String.h"'
expect FAIL "the shared routines take a window of the framework" services/scm/Rules.h '#include "framework/Wnd.h"'
expect FAIL "an upward include of a file not written yet" services/List.h '#include "audit/Audit.h"'
expect FAIL "the program includes a test file" control/Control.cpp '#include "tests/unit/AppTest.cpp"'
expect FAIL "a folder with no level" widgets/Button.cpp '#include "framework/Wnd.h"'
expect FAIL "a source file outside every folder" Stray.cpp '#include "framework/Wnd.h"'
expect PASS "a lower folder from the top level" cli/Main.cpp '#include "res/resource.h"'
expect PASS "the lowest folder from the top level" app/App.cpp '#include "base/Handle.h"'
expect PASS "a test includes from every level" tests/unit/More.cpp '#include "installer/Main.h"'
expect PASS "a folder without sources needs no level" notes/readme.txt 'not a source'

exit $status
