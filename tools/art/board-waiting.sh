#!/usr/bin/env bash
# Draws the leaderboard's waiting sign: three dots and a caption on a transparent ground.
# Run from the repository root: bash tools/art/board-waiting.sh
set -euo pipefail
out="data/textures/Board Waiting.png"
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
convert -size 512x96 xc:none \
  -fill '#D0FA55' -draw 'circle 196,24 196,14' -draw 'circle 256,24 256,14' -draw 'circle 316,24 316,14' \
  -font "$font" -pointsize 30 -gravity south -annotate +0+6 'WAITING FOR THE BOARD' \
  -strip "$out"
echo "wrote $out"
