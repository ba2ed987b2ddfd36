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

# A handler naming a method its class does not have stops the game at the start, naming the file,
# the object and the field.
out=$(IRONHULL_DATA="$here/bad-handler" "$exe" --headless --frames 5 2>&1); status=$?
if [ $status -ne 2 ] || ! grep -q 'Bad Close.json: Bad Close: components\[0\] (Button).onClick\[0\]: unknown UI handler "CanvasHelp.CloseEverything"' <<<"$out"; then
  echo "FAIL: unknown handler: status $status: $out"; fail=1
fi

# A broken level table is one error, not one more for every level scene it would have made.
out=$(IRONHULL_DATA="$here/bad-levels" "$exe" --headless --frames 5 2>&1); status=$?
if [ $status -ne 2 ] || [ "$(wc -l <<<"$out")" -ne 1 ] || ! grep -q 'data/levels.json: not valid JSON' <<<"$out"; then
  echo "FAIL: broken level table: status $status: $out"; fail=1
fi

# A bot run ends as cleanly as a plain one: its outcome line and status survive the leak check of a
# sanitizer build.
out=$("$exe" --headless --level 1 --bot --seed 1 2>&1); status=$?
if [ $status -ne 0 ] || ! grep -q '^level 1: ' <<<"$out"; then
  echo "FAIL: bot run: status $status: $out"; fail=1
fi

out=$("$exe" --headless --frames -3 2>&1); status=$?
if [ $status -eq 0 ]; then echo "FAIL: a negative frame count was accepted"; fail=1; fi

out=$("$exe" --headless --scene "No Such Scene" --frames 5 2>&1); status=$?
if [ $status -eq 0 ] || ! grep -q 'No Such Scene' <<<"$out"; then
  echo "FAIL: missing scene: status $status: $out"; fail=1
fi
exit $fail
