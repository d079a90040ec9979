#!/bin/sh
# Checks that a shipped program carries none of the test seams: the platform
# layer's bookkeeping (call log, fault table, handle counters, rights asked and used, recorded start
# arguments, the extended items kept as Windows keeps them) and the framework's
# hooks (modal hook, message box handler, wait cursor count, tool count, the
# audit window's report accessor). The link map names no object or symbol of them.
# Usage: check-no-seams.sh Korvald.map|korvaldc.map
set -eu
map=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

[ -s "$map" ] || { echo "FAIL: no link map at $map"; exit 1; }
# The map must know the platform layer at all, or the checks below prove nothing.
grep -q 'Scm\.cpp\.obj' "$map" || fail "the map names no platform object: wrong map?"

platform='Faults\.cpp\.obj|HandleRights|KeptConfig\.cpp\.obj|ShouldFail|CallLog|InjectFault|CountScHandle|CountRegKey|RecordStartArguments|LastStartArguments|RecordPassword|LastPassword|SetKeepExtendedConfig|KeptChange|KeptQuery|ForgetKept|LayOutKeptConfig|SetKeepObjectSecurity'
# ld writes names demangled (CDialog::SetModalHook(...)); mangled ones match too.
framework='SetModalHook|ModalHookSlot|SetMessageBoxHandler|MessageBoxHandler|CWaitCursor(::|11)ActiveCount|CToolTipCtrl(::|12)GetToolCount|CToolTipCtrl(::|7)GetText|CAuditDlg(::|9)GetReport'
found=$(grep -E "$platform|$framework" "$map" || true)
[ -z "$found" ] || fail "test seams linked into the program:
$found"

[ $status -eq 0 ] && echo "no test seams in the program"
exit $status
