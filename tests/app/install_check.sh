#!/usr/bin/env bash
# An installed game runs from any folder: it finds its data relative to its own executable, with no
# path from the build tree and no IRONHULL_DATA.
set -u
cmake="$1"
build="$2"
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$(mktemp -d)"
elsewhere="$(mktemp -d)"
trap 'rm -rf "$prefix" "$elsewhere"' EXIT

if ! out=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
  echo "FAIL: install: $out"; exit 1
fi
if [ ! -x "$prefix/bin/ironhull" ] || [ ! -f "$prefix/share/ironhull/data/levels.json" ]; then
  echo "FAIL: the install lacks the executable or its data: $(cd "$prefix" && find . -maxdepth 3)"; exit 1
fi
out=$(cd "$elsewhere" && env -u IRONHULL_DATA "$prefix/bin/ironhull" --headless --frames 60 2>&1); status=$?
if [ $status -ne 0 ] || ! grep -q '60 frames' <<<"$out"; then
  echo "FAIL: installed run from $elsewhere: status $status: $out"; exit 1
fi

# It is the installed data that is read: break it there and the same run fails, naming the file.
cp -r "$here/bad-data/." "$prefix/share/ironhull/data/"
out=$(cd "$elsewhere" && env -u IRONHULL_DATA "$prefix/bin/ironhull" --headless --frames 60 2>&1); status=$?
if [ $status -eq 0 ] || ! grep -q 'Broken.json' <<<"$out"; then
  echo "FAIL: the installed game did not read its installed data: status $status: $out"; exit 1
fi
exit 0
