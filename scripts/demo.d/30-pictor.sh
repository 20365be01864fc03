#!/usr/bin/env bash
# PictorView: renders the bundled sample drawings with `pictor render`: the plan with blocks,
# attributes and a dimension at its extents, and the site plan at its extents, as a zoomed
# window with a layer switched off, and on a black background.
set -euo pipefail
blocks="$SAMPLES/pictor-blocks-demo.dxf"
site="$SAMPLES/pictor-demo-render.dxf"
if [ -f "$blocks" ]; then
  "$BIN/pictor" info "$blocks"
  "$BIN/pictor" info "$blocks" --json > "$OUT/pictor-blocks-info.json"
  echo "$OUT/pictor-blocks-info.json: the loaded tables as JSON"
  "$BIN/pictor" render "$blocks" -o "$OUT/pictor-blocks.png" --size 1024x768 --attributes
fi
"$BIN/pictor" render "$site" -o "$OUT/pictor-site.png" --size 1024x768
"$BIN/pictor" render "$site" -o "$OUT/pictor-site-window.png" --size 800x600 \
  --window 0,100,200,250 --layer-off BUILDINGS
"$BIN/pictor" render "$site" -o "$OUT/pictor-site-black.png" --size 800x600 --back-color 000000
