#!/usr/bin/env bash
# The release, checked as a packager and a Windows administrator take it. From
# a checkout with nothing to commit (CI's fresh clone), after scripts/setup:
#   1. scripts/release --unsigned: no signature, no link time, no build folder
#      in the programs; the checkout stays clean.
#   2. scripts/release with a signing file (KORVALD_SIGN_PFX, a password with
#      awkward characters): the signatures verify against its certificate only.
#   3. scripts/release with none: signed with a throw-away test certificate, and
#      says so. The archive unpacked: SHA256SUMS holds (and a changed byte
#      breaks it); every program's signature verifies against that certificate
#      (and not once a byte changed); a signed program is the unsigned one plus
#      its signature; under Wine, korvaldc --version prints the version its file
#      carries (read through GetFileVersionInfo), version --json the commit and
#      its time, and Korvald.exe opens its window; the manifests validate, and
#      the validator refuses each planted fault.
#   4. A clone of the commit elsewhere, built afresh without the compiler cache:
#      its scripts/release --unsigned gives the same bytes as step 1; an edit
#      makes its version say "+dirty", and its release refuse.
# Prints "release: N passed, M failed"; exit code 1 when a check failed.
# Usage: tests/release/check-release.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/setup"
source "$root/scripts/lib.sh"
python=${KORVALD_PYTHON:-/usr/bin/python3}

started=$SECONDS
passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "release check: ok: $*"
}
fail() {
  failed=$((failed + 1))
  echo "release check: FAILED: $*"
}
check() { # check WHAT COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@" >"$work/last.log" 2>&1; then pass "$what"; else
    fail "$what"
    sed 's/^/    /' "$work/last.log" | tail -n 20
  fi
}
refuses() { # refuses WHAT COMMAND...: passes when the command fails
  local what=$1
  shift
  if "$@" >"$work/last.log" 2>&1; then fail "$what (it succeeded)"; else pass "$what"; fi
}
step() { echo "release check: --- $* ($((SECONDS - started)) s)"; }

if [ -n "$(git -C "$root" status --porcelain)" ]; then
  echo "release check: the checkout has changes not committed; commit them first:" >&2
  git -C "$root" status --short >&2
  exit 1
fi
version=$(cat "$root/VERSION")
archive=korvald-$version-win64.zip
commit=$(git -C "$root" rev-parse HEAD)
built=$(TZ=UTC0 git -C "$root" show -s --format=%cd --date=format-local:%Y-%m-%dT%H:%M:%SZ HEAD)
numbers=$(echo "$version" | sed -E 's/^([0-9]+)\.([0-9]+)\.([0-9]+).*/\1.\2.\3.0/')

work=$(mktemp -d /tmp/korvald-release-check.XXXXXX)
cleanup() {
  korvald_stop_prefix
  [ -n "${KORVALD_XVFB_PID:-}" ] && kill "$KORVALD_XVFB_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# pe FILE: the PE header's link time and the size of its certificate table.
pe() {
  "$python" - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
header = struct.unpack_from("<I", data, 0x3C)[0]
optional = header + 24
print(struct.unpack_from("<I", data, header + 8)[0], struct.unpack_from("<I", data, optional + 112 + 4 * 8 + 4)[0])
EOF
}
no_signature() { [ "$(pe "$1" | cut -d' ' -f2)" = 0 ]; }
no_link_time() { [ "$(pe "$1" | cut -d' ' -f1)" = 0 ]; }
no_build_path() { ! grep -aq -e "$root" -e "$root/build-release" "$1"; }
clean_checkout() { [ -z "$(git -C "$1" status --porcelain)" ]; }
verifies() { osslsigncode verify -CAfile "$1" -in "$2"; }
unsigned_plus_signature() { # the signed program, its signature removed, is the unsigned one
  rm -f "$work/stripped.exe" # osslsigncode overwrites no file
  osslsigncode remove-signature -in "$1" -out "$work/stripped.exe" && cmp "$work/stripped.exe" "$2"
}

step "1. an unsigned release"
"$root/scripts/release" --unsigned
cp -r "$root/dist" "$work/unsigned"
for program in Korvald.exe korvaldc.exe; do
  check "unsigned $program carries no signature" no_signature "$work/unsigned/$program"
  check "$program has no link time in its PE header" no_link_time "$work/unsigned/$program"
  check "$program holds no build folder" no_build_path "$work/unsigned/$program"
done
check "the release leaves the checkout clean (dist/ and build-release/ ignored)" clean_checkout "$root"

step "2. signed with a signing file of one's own"
mkdir -m 700 "$work/own"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -keyout "$work/own/key.pem" -out "$work/own/cert.pem" \
  -subj "/CN=Korvald release check signer" -addext extendedKeyUsage=codeSigning 2>/dev/null
own_password="pa ss'\"&\$x"
openssl pkcs12 -export -inkey "$work/own/key.pem" -in "$work/own/cert.pem" -out "$work/own/signer.pfx" \
  -passout "pass:$own_password"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -keyout "$work/own/other.key" -out "$work/own/other.pem" \
  -subj "/CN=Someone else" 2>/dev/null
KORVALD_SIGN_PFX=$work/own/signer.pfx KORVALD_SIGN_PASSWORD=$own_password "$root/scripts/release" | tee "$work/own.log"
check "a signing file's release does not speak of a test certificate" \
  sh -c "! grep -q throw-away '$work/own.log'"
for program in Korvald.exe korvaldc.exe; do
  check "$program verifies against the signing file's certificate" verifies "$work/own/cert.pem" "$root/dist/$program"
  refuses "$program does not verify against another certificate" verifies "$work/own/other.pem" "$root/dist/$program"
done

step "3. signed with a throw-away test certificate, unpacked and run"
env -u KORVALD_SIGN_PFX -u KORVALD_SIGN_PASSWORD "$root/scripts/release" | tee "$work/signed.log"
test_ca=$root/build-release/signing/test-ca.pem
check "the release says it is signed with a throw-away test certificate" grep -q "throw-away test certificate" \
  "$work/signed.log"
dist=$root/dist
check "the release's files, archive and manifests pass the release's own check" \
  "$python" "$root/packaging/release.py" check "$dist" "$version"
check "SHA256SUMS holds for the archive and the programs" sh -c "cd '$dist' && sha256sum --strict -c SHA256SUMS"
cp -r "$dist" "$work/tampered"
printf 'X' | dd of="$work/tampered/korvaldc.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
refuses "SHA256SUMS fails for a program with a changed byte" sh -c "cd '$work/tampered' && sha256sum -c SHA256SUMS"
refuses "the signature fails for a program with a changed byte" verifies "$test_ca" "$work/tampered/korvaldc.exe"
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$dist/$archive")
check "the archive unpacks to the programs, README.md, LICENSE and CHANGELOG.md" \
  test "$(cd "$work/unpacked" && ls | LC_ALL=C sort | tr '\n' ' ')" = "CHANGELOG.md Korvald.exe LICENSE README.md korvaldc.exe "
for program in Korvald.exe korvaldc.exe; do
  check "$program (loose) verifies against the test certificate" verifies "$test_ca" "$dist/$program"
  check "$program (archive) verifies against the test certificate" verifies "$test_ca" "$work/unpacked/$program"
  check "signed $program is the unsigned one plus its signature" \
    unsigned_plus_signature "$work/unpacked/$program" "$work/unsigned/$program"
done

# The validator, tried on planted faults: a check that cannot fail proves nothing.
winget=winget/Korvald.Korvald
faults=(
  "$winget.installer.yaml|s/^  InstallerSha256: .*/  InstallerSha256: NOT-A-HASH/|a winget checksum that is no SHA-256"
  "$winget.installer.yaml|s/^  InstallerSha256: ..../  InstallerSha256: 0000/|a winget checksum of another file"
  "$winget.locale.en-US.yaml|/^License:/d|a winget locale manifest without its license"
  "$winget.yaml|s/^PackageVersion: .*/PackageVersion: 9.9.9/|a winget version that is not the release's"
  "$winget.installer.yaml|s/^InstallerType: zip/InstallerType: tarball/|a winget installer type winget does not know"
  "scoop/korvald.json|/\"hash\"/s/\"[0-9a-f]\{8\}/\"00000000/|a Scoop hash of another file"
  "scoop/korvald.json|/\"version\"/d|a Scoop manifest without its version"
  "scoop/korvald.json|s/korvald-$version-win64.zip/korvald-latest.zip/|a Scoop URL of another archive"
  "chocolatey/korvald.nuspec|/<authors>/d|a .nuspec without its authors"
  "chocolatey/korvald.nuspec|s/<tags>\(.*\)<\/tags>/<tags>a,b<\/tags>/|Chocolatey tags separated by commas"
  "chocolatey/tools/chocolateyinstall.ps1|s/checksum64     = '..../checksum64     = '0000/|a Chocolatey checksum of another file"
  "chocolatey/tools/chocolateyinstall.ps1|/checksumType64/d|a Chocolatey install that names no checksum type"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r file edit what <<<"$fault"
  rm -rf "$work/broken" && cp -r "$dist" "$work/broken"
  sed -i "$edit" "$work/broken/$file"
  if cmp -s "$dist/$file" "$work/broken/$file"; then
    fail "the planted fault ($what) changed nothing in $file"
  else
    refuses "the manifests' check refuses $what" "$python" "$root/packaging/release.py" check "$work/broken" "$version"
  fi
done

korvald_start_xvfb
korvald_make_prefix "$work/prefix"
launch() { "$root/scripts/test-launcher" wine "$@"; }
x86_64-w64-mingw32-g++ -O2 -Wall -Wextra -static -o "$work/ReadVersion.exe" "$root/tests/release/ReadVersion.cpp" -lversion
launch "$work/ReadVersion.exe" "Z:$work/unpacked/Korvald.exe" "Z:$work/unpacked/korvaldc.exe" | tr -d '\r' >"$work/versions" || true
sed 's/^/    /' "$work/versions"
for program in Korvald.exe korvaldc.exe; do
  check "signed $program's version resource reads back through GetFileVersionInfo as $numbers, $version" \
    grep -qx "[^	]*$program	$numbers	$version	$version" "$work/versions"
done
launch "$work/unpacked/korvaldc.exe" --version | tr -d '\r' >"$work/version.out" || true
product=$(sed -n "s/^.*korvaldc.exe	[^	]*	[^	]*	//p" "$work/versions")
check "signed korvaldc --version prints its file's version ($product)" \
  test "$(cat "$work/version.out")" = "korvaldc $product"
launch "$work/unpacked/korvaldc.exe" version --json | tr -d '\r' >"$work/version.json" || true
check "korvaldc version --json names the version, the commit and the commit's time" \
  test "$(cat "$work/version.json")" = "{\"version\":\"$version\",\"commit\":\"$commit\",\"built\":\"$built\"}"
# The signed window program starts and shows its main window.
wine "$work/unpacked/Korvald.exe" >/dev/null 2>&1 &
window_pid=$!
shown=""
for _ in $(seq 1 120); do
  if xdotool search --name "Windows NT Service Installer" >/dev/null 2>&1; then shown=yes; break; fi
  sleep 0.5
done
check "signed Korvald.exe runs under Wine and opens its main window" test -n "$shown"
wineserver -k >/dev/null 2>&1 || true
wait "$window_pid" 2>/dev/null || true

step "4. a second build, from a clone of the commit elsewhere, without the compiler cache"
git clone -q "$root" "$work/clone"
git -C "$work/clone" checkout -q --detach "$commit"
CCACHE_DISABLE=1 "$work/clone/scripts/release" --unsigned
check "the second build's dist/ is byte for byte the first's (programs, archive, sums, manifests)" \
  diff -r "$work/unsigned" "$work/clone/dist"
check "the clone stays clean after its release" clean_checkout "$work/clone"
echo "one more line" >>"$work/clone/README.md"
cmake --build "$work/clone/build-release" --target korvaldc >/dev/null
korvald_make_prefix "$work/prefix"
launch "$work/clone/build-release/bin/korvaldc.exe" --version | tr -d '\r' >"$work/dirty.out" || true
check "a build of a checkout with changes not committed says so (korvaldc $version+dirty)" \
  test "$(cat "$work/dirty.out")" = "korvaldc $version+dirty"
refuses "scripts/release refuses a checkout with changes not committed" "$work/clone/scripts/release" --unsigned

step "done"
echo "release check: took $((SECONDS - started)) s"
echo "release: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
