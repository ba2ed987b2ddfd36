#!/usr/bin/env bash
# Draws the touch sticks' base ring and knob, and the scope's border, overlay and flare.
# The ring, the knob and the overlay are white, to be tinted in the game; the border has its own colours.
# Run from the repository root: bash tools/art/sticks-and-scope.sh
set -euo pipefail
dir="data/textures"
lime='#D0FA55'
olive='#18240F'

# Base ring: a bold circle with a faint fill and four ticks pointing the ways the stick steers.
convert -size 256x256 xc:none \
  -fill 'rgba(255,255,255,0.12)' -stroke none -draw 'circle 128,128 128,18' \
  -fill none -stroke white -strokewidth 10 -draw 'circle 128,128 128,14' \
  -stroke white -strokewidth 8 \
  -draw 'line 128,34 128,58' -draw 'line 128,198 128,222' \
  -draw 'line 34,128 58,128' -draw 'line 198,128 222,128' \
  -strip "PNG32:$dir/Pad Ring.png"

# Knob: a disc half the ring's width with a darker rim and a highlight, so it reads over bright ground.
convert -size 256x256 xc:none \
  -fill 'rgba(255,255,255,0.95)' -stroke 'rgba(150,150,150,1)' -strokewidth 6 -draw 'circle 128,128 128,66' \
  -fill 'rgba(255,255,255,1)' -stroke none -draw 'circle 112,110 112,94' \
  -strip "PNG32:$dir/Pad Knob.png"

# Scope border, drawn around the scope: a dark frame with bright corner brackets; see-through inside.
w=400; h=232; t=8
convert -size ${w}x${h} xc:none \
  -fill "$olive" -draw "rectangle 0,0 $((w - 1)),$((t - 1))" -draw "rectangle 0,$((h - t)) $((w - 1)),$((h - 1))" \
  -draw "rectangle 0,0 $((t - 1)),$((h - 1))" -draw "rectangle $((w - t)),0 $((w - 1)),$((h - 1))" \
  -fill "$lime" \
  -draw "rectangle 0,0 47,3" -draw "rectangle 0,0 3,35" \
  -draw "rectangle $((w - 48)),0 $((w - 1)),3" -draw "rectangle $((w - 4)),0 $((w - 1)),35" \
  -draw "rectangle 0,$((h - 4)) 47,$((h - 1))" -draw "rectangle 0,$((h - 36)) 3,$((h - 1))" \
  -draw "rectangle $((w - 48)),$((h - 4)) $((w - 1)),$((h - 1))" -draw "rectangle $((w - 4)),$((h - 36)) $((w - 1)),$((h - 1))" \
  -strip "PNG32:$dir/Scope Border.png"

# Scope overlay, tinted like the crosshair: a reticle with a gap in the middle, range ticks, faint scan
# lines and darkened corners.
w=384; h=216; cx=$((w / 2)); cy=$((h / 2))
scan="fill rgba(255,255,255,0.05) stroke none"
for ((y = 1; y < h; y += 3)); do scan+=" rectangle 0,$y $((w - 1)),$y"; done
reticle="fill none stroke white stroke-width 2"
reticle+=" line 8,$cy $((cx - 14)),$cy line $((cx + 14)),$cy $((w - 9)),$cy"
reticle+=" line $cx,$((cy + 14)) $cx,$((h - 9)) line $cx,8 $cx,$((cy - 30))"
reticle+=" circle $cx,$cy $cx,$((cy - 6)) stroke-width 1"
for d in 24 48 72 96 120 144; do
  reticle+=" line $((cx - d)),$((cy - 5)) $((cx - d)),$((cy + 5)) line $((cx + d)),$((cy - 5)) $((cx + d)),$((cy + 5))"
done
for d in 24 48 72; do reticle+=" line $((cx - 5)),$((cy + d)) $((cx + 5)),$((cy + d))"; done
# The corners darken: black whose opacity rises steeply towards them.
convert -size ${w}x${h} xc:black -alpha set -channel A \
  -fx 'rr = hypot((i - w / 2) / (w / 2), (j - h / 2) / (h / 2)) / 1.4142; 0.6 * pow(max(0, (rr - 0.55) / 0.45), 2)' \
  +channel -draw "$scan" -draw "$reticle" \
  -strip "PNG32:$dir/Scope Overlay.png"

# Scope flare: its upper half lies over the scope's lower half (the lower half is below the scope and
# stays clear): a glassy sheen rising from the scope's bottom edge and two small glints.
half=$((h / 2))
convert -size ${w}x${half} gradient:'rgba(255,255,255,0)-rgba(235,255,200,0.22)' \
  -fill 'rgba(255,255,255,0.35)' -draw "ellipse 300,$((half - 34)) 26,6 0,360" \
  -fill 'rgba(255,255,255,0.25)' -draw "circle 262,$((half - 30)) 262,$((half - 26))" \
  -background none -extent ${w}x${h} \
  -strip "PNG32:$dir/Scope Flare.png"

echo "wrote the sticks' and the scope's textures in $dir"
