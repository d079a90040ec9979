#!/bin/sh
# The seam check itself, on small link maps made for it: it passes a map of
# plain objects, and fails a map with any one seam planted in it (beside its
# address, demangled as GNU ld writes it, or mangled) or with no platform object.
# Usage: check-no-seams-test.sh tests/build/check-no-seams.sh
set -eu
check=$1
work=$(mktemp -d /tmp/korvald-seams.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

clean_map() {
  cat <<'MAP'
 .text          0x0000000140001000      0x2a0 libkorvald_core.a(Scm.cpp.obj)
                0x0000000140001000                platform::OpenSCManagerA(char const*, char const*, unsigned long)
 .text          0x00000001400012a0      0x1c0 libkorvald_core.a(Dialog.cpp.obj)
                0x00000001400012a0                CDialog::DoModal()
                0x0000000140001300                AfxMessageBox(char const*, unsigned int, unsigned int)
                0x0000000140001400                CWaitCursor::CWaitCursor()
                0x0000000140001500                CToolTipCtrl::RelayEvent(tagMSG*)
                0x0000000140001600                CAuditDlg::OnInitDialog()
MAP
}

# expect PASS|FAIL NAME [EXTRA LINE]: the clean map, with one more line, checked.
expect() {
  want=$1 name=$2
  clean_map >"$work/test.map"
  [ $# -ge 3 ] && printf '                0x0000000140002000                %s\n' "$3" >>"$work/test.map"
  if out=$(sh "$check" "$work/test.map" 2>&1); then got=PASS; else got=FAIL; fi
  if [ "$got" = "$want" ]; then
    echo "ok: $name ($got)"
  else
    echo "WRONG: $name: expected $want, got $got"
    echo "$out"
    status=1
  fi
}

expect PASS "plain objects only"
while read -r symbol; do
  expect FAIL "planted $symbol" "$symbol"
done <<'SEAMS'
platform::detail::ShouldFail(platform::Call, unsigned long*)
platform::CallLog()
platform::SetKeepExtendedConfig(bool)
platform::detail::KeptQuery(void const*, unsigned long, unsigned char*, unsigned long, unsigned long*, int*)
platform::LayOutKeptConfig(unsigned long, platform::KeptConfig const&, unsigned char*, unsigned long)
CDialog::SetModalHook(std::function<void (CDialog&, bool)>)
(anonymous namespace)::ModalHookSlot()
SetMessageBoxHandler(std::function<int (CString const&, unsigned int)>)
CWaitCursor::ActiveCount()
CToolTipCtrl::GetToolCount() const
CToolTipCtrl::GetText(CWnd*, unsigned long long) const
CAuditDlg::GetReport() const
_ZN8platform6detail10ShouldFailENS_4CallEPm
_ZN8platform7CallLogEv
_ZN8platform11InjectFaultENS_4CallEm
_ZN8platform6detail13CountScHandleEi
_ZN8platform6detail11CountRegKeyEi
_ZN8platform6detail20RecordStartArgumentsEmPPKc
_ZN8platform18LastStartArgumentsEv
_ZN8platform21SetKeepExtendedConfigEb
_ZN7CDialog12SetModalHookESt8functionIFvRS_bEE
_Z20SetMessageBoxHandlerSt8functionIFiRK7CStringjEE
_ZN11CWaitCursor11ActiveCountEv
_ZNK12CToolTipCtrl12GetToolCountEv
_ZNK9CAuditDlg9GetReportEv
SEAMS
expect FAIL "the fault table's object" "libkorvald_core.a(Faults.cpp.obj)"
expect FAIL "the kept items' object" "libkorvald_core.a(KeptConfig.cpp.obj)"

# A map without the platform layer proves nothing.
printf ' .text 0x0000000140001000 0x10 main.cpp.obj\n' >"$work/other.map"
if sh "$check" "$work/other.map" >/dev/null 2>&1; then
  echo "WRONG: a map without the platform layer passed"
  status=1
else
  echo "ok: a map without the platform layer (FAIL)"
fi
if sh "$check" "$work/missing.map" >/dev/null 2>&1; then
  echo "WRONG: a missing map passed"
  status=1
else
  echo "ok: a missing map (FAIL)"
fi

exit $status
