#!/usr/bin/env bash
# PictorView output: the site plan exported as an enhanced metafile and as a placeable Windows
# metafile, and printed on the PDF printer (a new PDF file each run, never over an old one);
# then the printers the viewer can print on and the About box's texts.
set -euo pipefail
site="$SAMPLES/pictor-demo-render.dxf"
"$BIN/pictor" export "$site" "$OUT/pictor-site.emf" --size 1024x768
"$BIN/pictor" export "$site" "$OUT/pictor-site.wmf" --size 1024x768
echo "printed: $("$BIN/pictor" plot "$site" --landscape --out-dir "$OUT")"
echo "printers:"
"$BIN/pictor" printers | sed 's/^/  /'
"$BIN/pictor" about
if command -v wmf2svg > /dev/null; then
  wmf2svg -o "$OUT/pictor-site-wmf.svg" "$OUT/pictor-site.wmf"
  echo "$OUT/pictor-site-wmf.svg: the placeable metafile as libwmf draws it"
fi
if command -v pdftoppm > /dev/null; then
  pdf="$(ls -t "$OUT"/pictor-demo-render*.pdf | head -1)"
  pdftoppm -r 50 -png -singlefile "$pdf" "$OUT/pictor-site-pdf"
  echo "$OUT/pictor-site-pdf.png: the printed page as poppler draws it"
fi
