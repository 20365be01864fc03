#!/usr/bin/env python3
"""Writes a LandXML file with one plan feature whose IrregularLine holds one long PntList2D.

Usage: make_big_pntlist.py OUT.xml [POINTS]   (POINTS defaults to 3 000 000)

The file is for measuring the converter's peak memory on a huge element, e.g.
  /usr/bin/time -v build/release/bin/sorvan convert OUT.xml JOB.gpkg
It is generated, never committed (3 M points make about 70 MB).
"""
import sys


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3_000_000
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<LandXML version="1.2">\n <Units><Metric linearUnit="meter"/></Units>\n')
        out.write(' <PlanFeatures>\n  <PlanFeature name="Long">\n   <CoordGeom>\n')
        out.write('    <IrregularLine>\n     <PntList2D>')
        step = 100_000
        for first in range(0, count, step):
            out.write(" ".join(f"{5000000.0 + i * 0.01:.3f} {300000.0 + (i % 1000) * 0.5:.3f}"
                               for i in range(first, min(first + step, count))))
            out.write(" " if first + step < count else "")
        out.write('</PntList2D>\n    </IrregularLine>\n   </CoordGeom>\n  </PlanFeature>\n')
        out.write(' </PlanFeatures>\n</LandXML>\n')
    return 0


if __name__ == "__main__":
    sys.exit(main())
