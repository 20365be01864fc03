#!/usr/bin/env bash
# End-to-end smoke test of the real pictor-view binary under Xvfb: opens a drawing with the
# window tool, drags a window zoom with xdotool, and compares the drawing area of a screenshot
# with `pictor steps` of the same drag. Also writes the window's screenshot for the README.
# Usage: xvfb_smoke.sh BIN_DIR DRAWING OUT_DIR
set -euo pipefail
bin=$1 drawing=$2 out=$3
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "xvfb_smoke: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the pipe (no race with other
# runs of this test).
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <"$work/displayfd" || { echo "xvfb_smoke: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

W=640 H=480
export XDG_CONFIG_HOME="$work/config"
QT_QPA_PLATFORM=xcb "$bin/pictor-view" --tool window --size "${W}x${H}" "$drawing" >"$work/view.log" 2>&1 &
pids+=($!)
win=$(xdotool search --sync --onlyvisible --name 'pictor-view' | head -1)
xdotool windowmove --sync "$win" 0 0

# Where the drawing area lies on the screen: find the host's extents picture in the screenshot.
"$bin/pictor" steps "$drawing" --size "${W}x${H}" png:"$work/extents.png" >/dev/null
locate() {  # SCREEN.png PICTURE.png -> "X Y" of PICTURE inside SCREEN
  python3 - "$1" "$2" <<'PY'
import subprocess, sys
def ppm(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    parts = raw.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4]
sw, sh, s = ppm(sys.argv[1]); pw, ph, p = ppm(sys.argv[2])
row = lambda buf, w, x, y, n: buf[(y * w + x) * 3:(y * w + x + n) * 3]
for y in range(0, sh - ph + 1):
    for x in range(0, min(64, sw - pw + 1)):
        if row(s, sw, x, y, pw) == row(p, pw, 0, 0, pw) and \
           all(row(s, sw, x, y + k, pw) == row(p, pw, 0, k, pw) for k in range(0, ph, 7)):
            print(x, y); sys.exit(0)
sys.exit("drawing area not found on the screen")
PY
}
# The window may still be drawing on a busy machine: look again until the picture shows.
found=""
for _ in $(seq 40); do
  sleep 0.5
  import -window root "$work/before.png"
  if found=$(locate "$work/before.png" "$work/extents.png" 2>/dev/null); then break; fi
  found=""
done
[ -n "$found" ] || { echo "xvfb_smoke: the drawing never showed on the screen" >&2; cp "$work/before.png" "$out/"; exit 1; }
read -r cx cy <<<"$found"
import -window "$win" "$out/pictor-view.png"

# Drag a window zoom from (40, 30) to (300, 200) of the drawing area.
xdotool mousemove --sync $((cx + 40)) $((cy + 30)) mousedown 1
xdotool mousemove --sync $((cx + 170)) $((cy + 115))
xdotool mousemove --sync $((cx + 300)) $((cy + 200)) mouseup 1
"$bin/pictor" steps "$drawing" --size "${W}x${H}" window:40,30,300,200 png:"$work/host.png" >/dev/null
for _ in $(seq 40); do
  sleep 0.25
  import -window root "$work/after.png"
  convert "$work/after.png" -crop "${W}x${H}+${cx}+${cy}" +repage "$work/area.png"
  diff_pixels=$(compare -metric AE "$work/area.png" "$work/host.png" null: 2>&1 || true)
  [ "$diff_pixels" = "0" ] && break
done
geometry=$(xdotool getwindowgeometry "$win" | awk '/Geometry/ {print $2}')
import -window "$win" "$out/pictor-view-zoomed.png"
if [ "$diff_pixels" != "0" ]; then
  cp "$work/area.png" "$work/host.png" "$out/"
  echo "xvfb_smoke: the window zoom differs from pictor steps in $diff_pixels pixels (see $out)" >&2
  exit 1
fi
echo "xvfb_smoke: window zoom matches pictor steps; window $geometry; screenshots $out/pictor-view.png, $out/pictor-view-zoomed.png"
