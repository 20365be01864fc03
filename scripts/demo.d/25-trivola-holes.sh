# Trivola with holes and the two further modes, on the bundled hole samples: a site with a
# pond of two overlapping outlines and a building carved out, a parcel triangulated as a
# simple polygon (mode 1), and the parcel cut in two by a road corridor, one mesh per region.
set -euo pipefail
out="$OUT/trivola-holes"
mkdir -p "$out"
"$BIN/trivola" "$SAMPLES/trivola-holes-survey.xyz" "$SAMPLES/trivola-holes-outline.txt" \
  "$out/vertices.txt" "$out/triangles.txt" --seed 1 --svg "$out/holes.svg"
"$BIN/trivola" "$SAMPLES/trivola-holes-survey.xyz" "$SAMPLES/trivola-holes-polygon.txt" \
  "$out/polygon-vertices.txt" "$out/polygon-triangles.txt" --mode 1 --seed 1 --svg "$out/polygon.svg"
"$BIN/trivola" "$SAMPLES/trivola-holes-survey.xyz" "$SAMPLES/trivola-holes-regions.txt" \
  "$out/region-vertices.txt" "$out/region-triangles.txt" --seed 1 --svg "$out/regions.svg"
echo "trivola holes: site with holes in $out/holes.svg, polygon mode in $out/polygon.svg," \
  "per-region mode in $out/regions.svg (vertex and triangle files beside them)"
