#!/usr/bin/env bash
# Draws the marker, radar and side-panel textures with ImageMagick (Debian package "imagemagick") into
# data/textures/. Run from the repository root; the results are committed, the game never runs this.
set -euo pipefail
out=data/textures
mkdir -p "$out/Markers" "$out/Radar" "$out/Panels"
C=(convert -size 128x128 xc:none)

# The target marker: four green corner brackets.
"${C[@]}" -stroke '#b4ff50' -strokewidth 9 -fill none \
  -draw "polyline 8,40 8,8 40,8" -draw "polyline 88,8 120,8 120,40" \
  -draw "polyline 120,88 120,120 88,120" -draw "polyline 40,120 8,120 8,88" \
  -fill '#b4ff50' -stroke none -draw "circle 64,64 64,58" "$out/Markers/Normal.png"
# The incoming-missile marker: a red triangle with an exclamation mark; it spins.
"${C[@]}" -stroke '#ff3020' -strokewidth 9 -fill '#ff302040' \
  -draw "polygon 64,10 118,112 10,112" \
  -stroke none -fill '#ffe040' -draw "rectangle 58,44 70,84" -draw "circle 64,98 64,92" \
  "$out/Markers/Avoid.png"
# The nearest threat's priority ring: a broken orange ring that spins.
"${C[@]}" -stroke '#ffa020' -strokewidth 8 -fill none \
  -draw "arc 6,6 122,122 0,70" -draw "arc 6,6 122,122 90,160" \
  -draw "arc 6,6 122,122 180,250" -draw "arc 6,6 122,122 270,340" "$out/Markers/Priority.png"
# A radar ring: thin and bright at the rim, clear inside.
"${C[@]}" -stroke white -strokewidth 7 -fill none -draw "circle 64,64 64,6" "$out/Radar/Ring.png"
# The radar's face: a dark disc with range rings and a cross.
"${C[@]}" -fill '#0c2414c0' -stroke '#3c8c46' -strokewidth 3 -draw "circle 64,64 64,2" \
  -fill none -strokewidth 2 -draw "circle 64,64 64,24" -draw "circle 64,64 64,44" \
  -draw "line 64,4 64,124" -draw "line 4,64 124,64" "$out/Radar/Face.png"
# Side panels: a translucent dark plate with a green edge, and the warning arrow (drawn pointing down: its turn is 180 for a unit straight ahead).
convert -size 256x96 xc:none -fill '#08140cc8' -stroke '#78c850' -strokewidth 4 \
  -draw "roundrectangle 3,3 252,92 12,12" "$out/Panels/Plate.png"
convert -size 64x64 xc:none -fill '#ff5030' -stroke '#ffd0a0' -strokewidth 3 \
  -draw "polygon 32,4 58,46 40,40 40,60 24,60 24,40 6,46" -flip "$out/Panels/Arrow.png"
convert -size 128x128 xc:none -fill '#10241480' -stroke '#ff6040' -strokewidth 3 \
  -draw "circle 64,64 64,4" -fill none -draw "circle 64,64 64,34" "$out/Panels/Warning Radar.png"
# A scorch on the ground: a soft dark blot with a ragged edge, opaque in the middle.
mkdir -p "$out/Effects"
convert -size 128x128 radial-gradient:'#ffffffff-#ffffff00' -channel A -level 0%,70% +channel \
  \( -size 128x128 -seed 7 xc: +noise Random -blur 0x3 -colorspace gray -threshold 45% \) \
  -compose multiply -composite -channel A -blur 0x2 +channel "$out/Effects/Scorch.png"
