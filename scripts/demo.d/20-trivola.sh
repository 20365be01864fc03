# Trivola: triangulates the bundled sample survey (site boundary, two kerbs surveyed as
# collinear shots, a ditch) and draws the result.
set -euo pipefail
out="$OUT/trivola"
mkdir -p "$out"
"$BIN/trivola" "$SAMPLES/trivola-survey.xyz" "$SAMPLES/trivola-outline.txt" \
  "$out/vertices.txt" "$out/triangles.txt" --seed 1 --svg "$out/survey.svg"
echo "trivola: vertices in $out/vertices.txt, triangles in $out/triangles.txt, picture in $out/survey.svg"
