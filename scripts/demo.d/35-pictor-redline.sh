#!/usr/bin/env bash
# PictorView interaction: drives the control with `pictor steps` as a host's mouse handlers
# would. Adds a redline line, circle and text to the site plan and saves the redlined copy
# (the loaded file stays as it was), renders the copy, then shows a window zoom, a search
# that pans onto the text "LOT 3", and a step back through the previous-zoom stack.
set -euo pipefail
site="$SAMPLES/pictor-demo-render.dxf"
copy="$OUT/pictor-site-redlined.dxf"
"$BIN/pictor" steps "$site" --size 800x600 \
  line:120,80,420,260 circle:600,300,660,300 "text:20,280,8,CHECK SETBACK" \
  save:"$copy" png:"$OUT/pictor-redline-steps.png"
echo "$copy: the site plan with the redline layer DADIRUVADOZAV"
"$BIN/pictor" render "$copy" -o "$OUT/pictor-site-redlined.png" --size 800x600
"$BIN/pictor" steps "$site" --size 800x600 --json \
  window:100,100,500,400 png:"$OUT/pictor-zoom-window.png" \
  "find:0,1,lot 3" png:"$OUT/pictor-zoom-find.png" \
  previous png:"$OUT/pictor-zoom-previous.png" > "$OUT/pictor-zoom-steps.jsonl"
cat "$OUT/pictor-zoom-steps.jsonl"
echo "$OUT/pictor-zoom-window.png, pictor-zoom-find.png, pictor-zoom-previous.png: the window zoom, the pan onto LOT 3 and the way back"
