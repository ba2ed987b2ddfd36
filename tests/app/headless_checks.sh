#!/usr/bin/env bash
# The executable's headless contract: a scene runs for the frames asked; bad data stops it with the
# file and the field named and a non-zero status; a bad argument is refused.
set -u
exe="$1"
here="$(cd "$(dirname "$0")" && pwd)"
fail=0

out=$("$exe" --headless --frames 30 2>&1); status=$?
if [ $status -ne 0 ] || ! grep -q '30 frames' <<<"$out"; then
  echo "FAIL: headless boot run: status $status: $out"; fail=1
fi

out=$(IRONHULL_DATA="$here/bad-data" "$exe" --headless --frames 5 2>&1); status=$?
if [ $status -eq 0 ] || ! grep -q 'Broken.json' <<<"$out" || ! grep -q 'layer' <<<"$out"; then
  echo "FAIL: bad data: status $status: $out"; fail=1
fi

out=$("$exe" --headless --frames -3 2>&1); status=$?
if [ $status -eq 0 ]; then echo "FAIL: a negative frame count was accepted"; fail=1; fi

out=$("$exe" --headless --scene "No Such Scene" --frames 5 2>&1); status=$?
if [ $status -eq 0 ] || ! grep -q 'No Such Scene' <<<"$out"; then
  echo "FAIL: missing scene: status $status: $out"; fail=1
fi
exit $fail
