#!/usr/bin/env python3
"""Writes the seed inputs of one fuzz target into a folder (at build time).

    make_seeds.py TARGET FOLDER [CORPUS]

Seeds come from the shared sample corpus when CORPUS names it (files are read where they
lie and written only into the build tree, cut to the target's input bound), from the
project's own samples in tests/data/samples, and from inputs generated here with a fixed
random seed, so that every build starts from the same seeds.
"""
import os
import random
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "tests", "data", "samples")


def write(folder, name, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def files(folder, suffixes):
    if not folder or not os.path.isdir(folder):
        return []
    return sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(suffixes))


# ---- DXF ---------------------------------------------------------------------------------

DXF_LIMIT = 128 * 1024


def cut_dxf(data, limit):
    """The file cut at the last entity start before LIMIT, closed with ENDSEC and EOF."""
    if len(data) <= limit:
        return data
    eol = b"\r\n" if b"\r\n" in data[:200] else b"\n"
    lines = data[: limit - 64].split(eol)[:-1]
    for i in range(len(lines) - 1, 0, -1):
        if lines[i].strip() == b"0" and i % 2 == 0:
            lines = lines[:i]
            break
    return eol.join(lines + [b"  0", b"ENDSEC", b"  0", b"EOF", b""])


def pairs(items, eol="\n"):
    return "".join("%3d%s%s%s" % (code, eol, value, eol) for code, value in items)


def dxf_seeds():
    entities = {
        "line": [(0, "LINE"), (8, "0"), (62, 1), (10, 0), (20, 0), (30, 0), (11, 10), (21, 5), (31, 0)],
        "circle": [(0, "CIRCLE"), (8, "C"), (10, 5), (20, 5), (40, 2.5)],
        "arc": [(0, "ARC"), (8, "C"), (10, 5), (20, 5), (40, 2.5), (50, 30), (51, 300)],
        "text": [(0, "TEXT"), (8, "T"), (10, 1), (20, 2), (40, 0.5), (1, "Hello %%d"), (50, 45),
                 (72, 1), (11, 3), (21, 2)],
        "mtext": [(0, "MTEXT"), (8, "T"), (10, 1), (20, 2), (40, 0.5), (3, "first\\P"),
                  (1, "{\\fArial;second}")],
        "solid": [(0, "SOLID"), (8, "S"), (10, 0), (20, 0), (11, 1), (21, 0), (12, 0), (22, 1),
                  (13, 1), (23, 1)],
        "point": [(0, "POINT"), (8, "P"), (10, 3), (20, 4)],
        "polyline": [(0, "POLYLINE"), (8, "PL"), (66, 1), (70, 1), (0, "VERTEX"), (10, 0), (20, 0),
                     (42, 0.5), (0, "VERTEX"), (10, 4), (20, 0), (0, "VERTEX"), (10, 4), (20, 3),
                     (0, "SEQEND")],
        "lwpolyline": [(0, "LWPOLYLINE"), (8, "PL"), (90, 3), (70, 1), (10, 0), (20, 0), (42, 1),
                       (10, 5), (20, 0), (10, 5), (20, 5)],
        "insert": [(0, "INSERT"), (8, "0"), (2, "B1"), (10, 2), (20, 3), (41, 2), (42, 2), (50, 30),
                   (66, 1), (0, "ATTRIB"), (8, "0"), (10, 2), (20, 3), (40, 1), (1, "V"), (2, "TAG"),
                   (0, "SEQEND")],
        "minsert": [(0, "INSERT"), (2, "B1"), (10, 0), (20, 0), (70, 3), (71, 2), (44, 5), (45, 5)],
        "dimension": [(0, "DIMENSION"), (8, "D"), (2, "*D1"), (10, 0), (20, 0), (70, 0)],
    }
    header = pairs([(0, "SECTION"), (2, "HEADER"), (9, "$EXTMIN"), (10, -1), (20, -1), (9, "$EXTMAX"),
                    (10, 20), (20, 20), (0, "ENDSEC")])
    tables = pairs([(0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, 2), (0, "LAYER"),
                    (2, "0"), (70, 0), (62, 7), (0, "LAYER"), (2, "T"), (70, 0), (62, -2), (0, "ENDTAB"),
                    (0, "ENDSEC")])
    blocks = pairs([(0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "0"), (2, "B1"), (70, 2), (10, 0),
                    (20, 0), (0, "LINE"), (10, 0), (20, 0), (11, 1), (21, 1), (0, "ATTDEF"), (10, 0),
                    (20, 0), (40, 1), (1, "D"), (2, "TAG"), (0, "INSERT"), (2, "B2"), (10, 1), (20, 1),
                    (0, "ENDBLK"), (0, "BLOCK"), (2, "B2"), (10, 0), (20, 0), (0, "CIRCLE"), (10, 0),
                    (20, 0), (40, 1), (0, "ENDBLK"), (0, "BLOCK"), (2, "*D1"), (0, "LINE"), (10, 0),
                    (20, 0), (11, 3), (21, 0), (0, "ENDBLK"), (0, "ENDSEC")])
    out = {}
    for name, items in entities.items():
        body = pairs([(0, "SECTION"), (2, "ENTITIES")] + items + [(0, "ENDSEC"), (0, "EOF")])
        out["gen-" + name + ".dxf"] = body
        out["gen-" + name + "-full.dxf"] = header + tables + blocks + body
    everything = sum(entities.values(), [])
    body = pairs([(0, "SECTION"), (2, "ENTITIES")] + everything + [(0, "ENDSEC"), (0, "EOF")], "\r\n")
    out["gen-all-crlf.dxf"] = pairs([(0, "SECTION"), (2, "HEADER"), (0, "ENDSEC")], "\r\n") + body
    return out


# ---- LandXML -----------------------------------------------------------------------------

XML_LIMIT = 64 * 1024 - 1


def cut_xml(data, limit):
    if len(data) <= limit:
        return data
    end = data.rfind(b">", 0, limit - 16)
    return data[: end + 1] + b"\n</LandXML>\n"


def landxml_seeds():
    units = '<Units><Metric linearUnit="meter" areaUnit="squareMeter" volumeUnit="cubicMeter"/></Units>'
    points = "".join('<CgPoint name="P%d" code="K%d">%d.5 %d.25 %.2f</CgPoint>' % (i, i % 3, 100 + i, 200 - i, i * 0.1)
                     for i in range(6))
    feature = ('<PlanFeatures name="PF"><PlanFeature name="Kerb" code="KB"><CoordGeom>'
               '<Line><Start>0 0 1</Start><End>10 0 1</End></Line>'
               '<Curve rot="cw" radius="5"><Start>10 0</Start><Center>10 5</Center><End>15 5</End></Curve>'
               '<IrregularLine><PntList2D>15 5 20 5 20 10</PntList2D></IrregularLine>'
               '</CoordGeom></PlanFeature></PlanFeatures>')
    parcel = ('<Parcels><Parcel name="Lot1" area="25"><CoordGeom><Line><Start pntRef="P0"/><End pntRef="P1"/>'
              '</Line></CoordGeom></Parcel></Parcels>')
    surface = ('<Surfaces><Surface name="Ground"><Definition surfType="TIN"><Pnts>'
               '<P id="1">0 0 1</P><P id="2">0 10 2</P><P id="3">10 10 3</P><P id="4">10 0 2</P></Pnts>'
               '<Faces><F>1 2 3</F><F>1 3 4</F><F>1 1 2</F><F>1 2 9</F></Faces></Definition></Surface></Surfaces>')
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<LandXML version="1.2">'
    doc = lambda body, u=units: head + u + body + "</LandXML>\n"
    imperial = '<Units><Imperial linearUnit="USSurveyFoot"/></Units>'
    out = {}
    for mode in (1, 2):
        m = chr(mode)
        out["gen-points-%d.xml" % mode] = m + doc("<CgPoints>" + points + "</CgPoints>")
        out["gen-linework-%d.xml" % mode] = m + doc("<CgPoints>" + points + "</CgPoints>" + feature + parcel)
        out["gen-surface-%d.xml" % mode] = m + doc(surface)
        out["gen-imperial-%d.xml" % mode] = m + doc(surface + "<CgPoints>" + points + "</CgPoints>", imperial)
        out["gen-comments-%d.xml" % mode] = m + doc("<!-- a > b --><![CDATA[<x>]]>" + surface)
    utf16 = doc("<CgPoints>" + points + "</CgPoints>").encode("utf-16")
    out["gen-utf16-2.xml"] = b"\x02" + utf16
    return out


# ---- Triangulation jobs ------------------------------------------------------------------

def trivola_seeds():
    rng = random.Random(19)
    out = {}
    for k in range(24):
        mode = k % 2
        n = rng.randint(4, 40)
        scale = [1.0, 100.0, 1e5][k % 3]
        pts = ["%.3f %.3f %.3f" % (rng.uniform(0, 10) * scale, rng.uniform(0, 10) * scale, rng.uniform(0, 5))
               for _ in range(n)]
        outline = []
        if k % 4 in (0, 1):
            border = [(0, 0), (10, 0), (10, 10), (0, 10), (0, 0)]
            outline += ["%.3f %.3f BORDER" % (x * scale, y * scale) for x, y in border]
        if k % 3 != 2:
            for line in range(1 + k % 3):
                m = rng.randint(2, 6)
                name = ("Line%d" % (line + 1)) if line or mode == 0 else "Line1"
                coords = [(rng.uniform(1, 9) * scale, rng.uniform(1, 9) * scale) for _ in range(m)]
                if mode == 1 and line == 0:
                    coords = [(2 * scale, 2 * scale), (8 * scale, 2 * scale), (8 * scale, 8 * scale),
                              (5 * scale, 5 * scale), (2 * scale, 8 * scale), (2 * scale, 2 * scale)]
                outline += ["%.3f %.3f %.3f %s" % (x, y, 1.0, name) for x, y in coords]
        if k % 5 == 0:
            hole = [(4, 4), (6, 4), (6, 6), (4, 6), (4, 4)]
            outline += ["%.3f %.3f 0 Hole%s1" % (x * scale, y * scale, "J" if k % 10 == 0 else "") for x, y in hole]
        header = "X Y Z\n" if k % 2 else ""
        text = "\n".join(outline) + "\n" + "\0" + header + "\n".join(pts) + "\n"
        out["gen-job-%02d.txt" % k] = chr(mode) + text
    # The bundled samples, thinned to the input bound.
    for name, outline_name in (("trivola-survey.xyz", "trivola-outline.txt"),
                               ("trivola-holes-survey.xyz", "trivola-holes-outline.txt"),
                               ("trivola-holes-survey.xyz", "trivola-holes-polygon.txt")):
        try:
            with open(os.path.join(SAMPLES, outline_name)) as f:
                outline = f.read()
            with open(os.path.join(SAMPLES, name)) as f:
                lines = f.read().splitlines()
        except OSError:
            continue
        budget = 3900 - len(outline)
        if budget < 200:
            outline = "\n".join(outline.splitlines()[:20]) + "\n"
            budget = 3900 - len(outline)
        keep = lines[1:: max(1, len(lines) // max(1, budget // 30))]
        body = ""
        for line in keep:
            if len(body) + len(line) + 1 > budget:
                break
            body += line + "\n"
        mode = 1 if "polygon" in outline_name else 0
        out["sample-" + outline_name] = chr(mode) + outline + "\0" + body
    return out


# ---- Polygons ----------------------------------------------------------------------------

def byte_seeds(count, length, seed, heads):
    rng = random.Random(seed)
    out = {}
    for k in range(count):
        head = heads[k % len(heads)]
        out["gen-%02d.bin" % k] = bytes([head]) + bytes(rng.randrange(256) for _ in range(length))
    return out


def main():
    target, folder = sys.argv[1], sys.argv[2]
    corpus = sys.argv[3] if len(sys.argv) > 3 else ""
    os.makedirs(folder, exist_ok=True)
    seeds = {}
    if target == "dxf_load_fuzz":
        seeds.update(dxf_seeds())
        for path in files(os.path.join(corpus, "dxf"), (".dxf",)) + files(SAMPLES, (".dxf",)):
            with open(path, "rb") as f:
                seeds[os.path.basename(path)] = cut_dxf(f.read(), DXF_LIMIT)
    elif target == "landxml_fuzz":
        seeds.update(landxml_seeds())
        for path in files(os.path.join(corpus, "landxml"), (".xml", ".landxml")) + files(SAMPLES, (".xml",)):
            with open(path, "rb") as f:
                data = cut_xml(f.read(), XML_LIMIT)
            mode = 1 if "tin" in os.path.basename(path) or "surface" in os.path.basename(path) else 2
            seeds["%d-%s" % (mode, os.path.basename(path))] = bytes([mode]) + data
    elif target == "trivola_files_fuzz":
        seeds.update(trivola_seeds())
    elif target == "boolean_op_fuzz":
        seeds.update(byte_seeds(48, 120, 18, [0, 1, 2]))
    elif target == "seidel_fuzz":
        seeds.update(byte_seeds(48, 90, 12, [1, 0, 3, 2]))
    else:
        sys.exit("make_seeds.py: unknown target " + target)
    for name, data in seeds.items():
        write(folder, name, data)
    print("%s: %d seeds in %s" % (target, len(seeds), folder))


if __name__ == "__main__":
    main()
