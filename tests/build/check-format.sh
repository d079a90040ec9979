#!/bin/sh
# The sources match .clang-format: every C++ file of the program, its tests,
# fixtures and bench. The check is first tried on a planted badly formatted
# file, so that a clang-format that checks nothing cannot pass it.
# Usage: check-format.sh CLANG_FORMAT ROOT
set -eu
clang_format=$1
root=$2

work=$(mktemp -d /tmp/korvald-format.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$root/.clang-format" "$work/"
printf 'int  main( ){return 0 ;}\n' >"$work/bad.cpp"
if "$clang_format" --dry-run -Werror "$work/bad.cpp" >/dev/null 2>&1; then
  echo "check-format: $clang_format passed a badly formatted file: it checks nothing"
  exit 1
fi

cd "$root"
files=$(find . \( -path ./.git -o -path './build' -o -path './build-*' -o -path ./tests/fuzz/corpus \) -prune \
  -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
[ -n "$files" ] || { echo "check-format: no sources under $root"; exit 1; }
bad=0
for file in $files; do
  if ! "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "check-format: $file does not match .clang-format (clang-format -i $file)"
    bad=$((bad + 1))
  fi
done
[ "$bad" -eq 0 ] || { echo "check-format: $bad file(s) to format"; exit 1; }
echo "check-format: $(echo "$files" | wc -l) files match .clang-format"
