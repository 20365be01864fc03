#!/usr/bin/env bash
# PictorView: renders the bundled sample drawing with `pictor render` (extents, a zoomed window
# with a layer switched off, and a black background).
set -euo pipefail
sample="$SAMPLES/pictor-demo-render.dxf"
"$BIN/pictor" render "$sample" -o "$OUT/pictor-extents.png" --size 1024x768
"$BIN/pictor" render "$sample" -o "$OUT/pictor-window.png" --size 800x600 \
  --window 0,100,200,250 --layer-off BUILDINGS
"$BIN/pictor" render "$sample" -o "$OUT/pictor-black.png" --size 800x600 --back-color 000000
