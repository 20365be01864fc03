#!/usr/bin/env python3
"""Independent count oracle for corpus_counts.tsv.

Reads a text DXF file as (group code, value) pairs - not line by line like the viewer's
reader - and counts the store rows the viewer's reading rules produce: LINE 1 line, 3DFACE
4 lines, CIRCLE/ARC, POINT, SOLID, TEXT/MTEXT one row each, a POLYLINE n-1 segments (n when
closed) over its VERTEX records (spline frame points and polyface face records excluded as
segment ends), ATTRIB with flags 0, INSERT the rows of its block (recursively flattened), a
DIMENSION the lines, texts, circles and solids of its block, INSERTs of blocks not yet
defined placed into their containing block at the ENTITIES marker (a block's own pending
inserts first; an INSERT inside a definition of a block that still waits for pending inserts
of its own waits too). A load the reader refuses gives {"error": DESCRIPTION} instead:
"File already open" for a block read while its spool file is open for writing (a block that
inserts itself, or pending inserts that wait for each other: in gdal_recursive_blocks.dxf
RecursiveBlock1 waits for RecursiveBlock2, whose copy of RecursiveBlock1 waits for
RecursiveBlock1). A pending insert of a block that is never defined places nothing. A
DIMENSION inside a definition whose block is not defined yet waits for it and is counted at
that block's ENDBLK. Usage: count_oracle.py FILE.dxf  -> JSON counts.
"""
import json
import re
import sys
from collections import Counter

KINDS = ["lines", "polys", "texts", "circles", "solids", "points", "attribs"]
NUMBER = re.compile(r"\s*[-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?")


def num(value):
    m = NUMBER.match(value)
    return float(m.group(0).replace("d", "e").replace("D", "e")) if m else 0.0


def entities(path):
    data = open(path, "rb").read().replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    lines = data.split(b"\n")
    ents, cur = [], None
    for i in range(0, len(lines) - 1, 2):
        code = round(num(lines[i].decode("latin-1")))
        value = lines[i + 1].decode("latin-1")
        if code in (0, 9):
            cur = [value, {}]
            ents.append(cur)
        elif cur is not None and 1 <= code <= 250:
            cur[1][code] = value
    return ents


def count(path):
    ents = entities(path)
    counts = Counter()
    blocks = {}          # name -> rows of its first definition
    current = None       # rows of the definition being read
    current_name = None  # its name, when it is the first definition of that name
    dims_waiting = Counter()  # block name -> dimensions read before the block
    pending = []         # (block name, rows of the containing definition or None)

    waiting = Counter()  # id of a definition -> its pending inserts not placed yet

    def order(items):
        # (item, refused) in placing order; refused: a pending insert that its block's own
        # pending inserts, further up the order, wait for (a cycle).
        done, out = set(), []

        def visit(k, active):
            if k in done or k in active:
                return
            active.add(k)
            name = items[k][0]
            refused = False
            if name in blocks:
                for j, (_, target) in enumerate(items):
                    if target is blocks[name]:
                        if j in active and j not in done:
                            refused = True
                        visit(j, active)
            done.add(k)
            out.append((items[k], refused))

        for k in range(len(items)):
            if items[k][1] is not None:  # one outside a definition is never placed
                visit(k, set())
        return out

    i = 0
    while i < len(ents):
        name, g = ents[i]
        rows = current if current is not None else counts
        if name == "SECTION" and g.get(2) == "ENTITIES":
            for (block, target), refused in order(pending):
                if target is None:
                    continue
                if refused:
                    return {"error": "File already open"}
                waiting[id(target)] -= 1
                if block in blocks:
                    target.update(blocks[block])
            pending = []
        elif name == "BLOCK":
            current = Counter()
            block = g.get(2, "").strip()
            current_name = None if block in blocks else block
            blocks.setdefault(block, current)
        elif name == "ENDBLK":
            if current is not None and current_name is not None:
                for _ in range(dims_waiting.pop(current_name, 0)):
                    for k in ("lines", "texts", "circles", "solids"):
                        counts[k] += current[k]
            current = None
        elif name == "LINE":
            rows["lines"] += 1
        elif name == "3DFACE":
            rows["lines"] += 4
        elif name in ("CIRCLE", "ARC"):
            rows["circles"] += 1
        elif name == "POINT":
            rows["points"] += 1
        elif name == "SOLID":
            rows["solids"] += 1
        elif name in ("TEXT", "MTEXT"):
            rows["texts"] += 1
        elif name == "ATTRIB":
            if round(num(g.get(70, "0"))) == 0:
                counts["attribs"] += 1
        elif name == "POLYLINE":
            closed = round(num(g.get(70, "0"))) & 1
            j, have, segs = i + 1, False, 0
            while j < len(ents) and ents[j][0] != "SEQEND":
                if ents[j][0] == "VERTEX":
                    flags = round(num(ents[j][1].get(70, "0")))
                    if not (flags & 128 and not flags & 64):
                        frame = flags >= 512 or flags & 16
                        if have and not frame:
                            segs += 1
                        have = True
                j += 1
            if closed and have:
                segs += 1
            rows["polys"] += segs
            i = j
        elif name == "INSERT":
            block = g.get(2, "")
            wait = current is not None and block in blocks and waiting[id(blocks[block])] > 0
            if block in blocks and not wait:
                if blocks[block] is current:
                    return {"error": "File already open"}
                rows.update(blocks[block])
            else:
                pending.append((block, current))
                if current is not None:
                    waiting[id(current)] += 1
        elif name == "DIMENSION":
            block = g.get(2, "")
            if block in blocks:
                for k in ("lines", "texts", "circles", "solids"):
                    counts[k] += blocks[block][k]
            elif current is not None:
                dims_waiting[block] += 1
        i += 1
    return {k: counts[k] for k in KINDS}


if __name__ == "__main__":
    print(json.dumps(count(sys.argv[1])))
