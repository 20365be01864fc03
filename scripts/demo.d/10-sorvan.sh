# SorvanConverter: a LandXML survey in point-and-line-work mode (2) and a TIN surface in
# surface mode (1), each into a job database of its own; where it went and its summary.
set -euo pipefail
linework="$OUT/sorvan-linework.gpkg"
surface="$OUT/sorvan-surface.gpkg"
rm -f "$linework" "$linework-wal" "$linework-shm" "$surface" "$surface-wal" "$surface-shm"

"$BIN/sorvan" convert "$SAMPLES/sorvan-linework.xml" "$linework" --mode 2 --job-name "Demo survey"
echo "job database (mode 2): $linework"
"$BIN/sorvan" summary "$linework"

"$BIN/sorvan" convert "$SAMPLES/sorvan-surface.xml" "$surface" --mode 1 --job-name "Demo surface"
echo "job database (mode 1): $surface"
"$BIN/sorvan" summary "$surface"

# The job databases are GeoPackages: GIS tools list their layers.
if command -v ogrinfo >/dev/null; then
  for job in "$linework" "$surface"; do
    echo "ogrinfo $job:"
    ogrinfo -ro -so -al "$job" | awk '/^Layer name:/ {name=$3} /^Feature Count:/ && name ~ /^(points|line_work|parcels|tin_triangles)$/ {print "  " name ": " $3}'
  done
fi
