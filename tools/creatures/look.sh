#!/usr/bin/env bash
# Takes windowed screenshots of the creature line-ups in tools/creatures/look/ (under a virtual
# display when there is none): look-Creatures.png and look-Giants.png in the folder given, by
# default /tmp. The game's data is used as it is, with the line-up scenes added beside it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out="${1:-/tmp}"
exe="${IRONHULL_EXE:-$repo/build/release/ironhull}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
cp -r "$repo"/data/. "$data/"
cp "$here"/look/*.json "$data/scenes/"
run() { if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x720x24" "$@"; fi; }
for scene in Creatures Giants; do
  IRONHULL_DATA="$data" SDL_AUDIODRIVER=dummy run "$exe" --scene "$scene" --frames 90 --screenshot "$out/look-$scene.png"
  echo "look: $out/look-$scene.png"
done
