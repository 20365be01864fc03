#!/usr/bin/python3
"""Checks copies written by the viewer's Save against their originals with ezdxf.

Usage: check_saved_copy.py ORIGINAL COPY TYPES [ORIGINAL COPY TYPES ...]

TYPES names the redline entities added before the save, comma-separated (LINE,CIRCLE,TEXT).
For each triple: the copy opens with ezdxf.readfile (or the recover loader when the original
needs it); its audit reports no error code more often than the original's audit; no group-5
handle of the copy appears twice unless it did so in the original already; the redline
entities (TYPES in model space when the original has an ENTITIES section, none otherwise) are
on layer "DADIRUVADOZAV" with handles of their own; the layer table holds every layer of the
original plus that one (when the original has a layer table); every other entity of the
original, in model space and in every block, is there unchanged.
Prints one line per pair ("ok NAME", "skip NAME: reason" when ezdxf cannot read the original
at all, or "FAIL NAME: reason") and exits 1 when any failed.
"""
import collections
import sys

import ezdxf
from ezdxf import recover

REDLINE = "DADIRUVADOZAV"


def load(path, recovering):
    if not recovering:
        try:
            return ezdxf.readfile(path), False
        except Exception:  # noqa: BLE001 - any failure sends us to the recover loader
            pass
    doc, _auditor = recover.readfile(path)
    return doc, True


def pairs(path):
    """(code, value) pairs of a text DXF file, values without their line ends."""
    with open(path, "rb") as f:
        lines = [l.rstrip("\r") for l in f.read().decode("latin-1").split("\n")]
    for i in range(0, len(lines) - 1, 2):
        yield lines[i].strip(), lines[i + 1]


def raw_facts(path):
    """Group-5 handle counts (outside the header, where $HANDSEED is one), and whether an
    ENTITIES section and a LAYER table exist."""
    handles = collections.Counter()
    has_entities = has_layer_table = False
    last0 = section = ""
    for code, value in pairs(path):
        if code == "5":
            if section != "HEADER":
                handles[value.strip().upper()] += 1
        elif code == "0":
            last0 = value
        elif code == "2":
            # Only the group 2 right after a SECTION or TABLE is its name.
            if last0 == "SECTION":
                section = value
                has_entities = has_entities or value == "ENTITIES"
            elif last0 == "TABLE" and value == "LAYER":
                has_layer_table = True
            last0 = ""
    return handles, has_entities, has_layer_table


def audit_codes(doc):
    """Error codes the audit reports, or the name of the exception the audit itself raised."""
    try:
        return collections.Counter(e.code for e in doc.audit().errors)
    except Exception as e:  # noqa: BLE001
        return type(e).__name__


def entity_key(e):
    # Handles are compared on the raw files (ezdxf numbers entities without one as it loads).
    attribs = {}
    for k, v in e.dxf.all_existing_dxf_attribs().items():
        if k in ("handle", "owner"):
            continue
        attribs[k] = tuple(v) if hasattr(v, "__iter__") and not isinstance(v, str) else v
    return (e.dxftype(), tuple(sorted(attribs.items(), key=lambda kv: kv[0])))


def layout_entities(doc):
    """Every entity of every block layout (model space included), by block name."""
    out = {}
    for block in doc.blocks:
        out[block.name.upper()] = [e for e in block]
    return out


def on_redline(e):
    return e.dxf.hasattr("layer") and e.dxf.layer == REDLINE


def check(original, copy, types):
    orig_handles, has_entities, has_layer_table = raw_facts(original)
    copy_handles, _, _ = raw_facts(copy)
    try:
        orig, recovering = load(original, False)
    except Exception as e:  # noqa: BLE001
        return "SKIP: ezdxf cannot read the original either (%s: %s)" % (type(e).__name__, e)
    saved, _ = load(copy, recovering)

    for handle, n in copy_handles.items():
        if n > 1 and n > orig_handles.get(handle, 0):
            return "group-5 handle %s appears %d times" % (handle, n)

    red = [e for e in saved.modelspace() if on_redline(e)]
    want = sorted(t for t in types.split(",") if t) if has_entities else []
    if sorted(e.dxftype() for e in red) != want:
        return "redline entities %s in model space, expected %s" % (sorted(e.dxftype() for e in red), want)
    for e in red:
        h = (e.dxf.get("handle") or "").upper()
        # A handle written by Save (ezdxf numbers entities without one itself).
        if orig_handles.get(h, 0) > 0 and copy_handles.get(h, 0) > orig_handles.get(h, 0):
            return "redline handle %s is an original handle" % h

    orig_layers = {l.dxf.name.upper() for l in orig.layers}
    saved_layers = {l.dxf.name.upper() for l in saved.layers}
    if has_layer_table:
        if saved_layers != orig_layers | {REDLINE}:
            return "layers %s, expected %s" % (sorted(saved_layers ^ (orig_layers | {REDLINE})), "the original's + redline")
        if saved.layers.get(REDLINE).dxf.color != 1:
            return "redline layer colour %s" % saved.layers.get(REDLINE).dxf.color
    elif not orig_layers <= saved_layers:
        return "layers lost: %s" % sorted(orig_layers - saved_layers)

    orig_blocks = layout_entities(orig)
    saved_blocks = layout_entities(saved)
    for name, entities in orig_blocks.items():
        kept = [entity_key(e) for e in saved_blocks.get(name, []) if not on_redline(e)]
        if [entity_key(e) for e in entities if not on_redline(e)] != kept:
            return "entities of block %s changed" % name
    lost = [h for h in orig_handles if h not in copy_handles]
    if lost:
        return "handles lost: %s" % lost[:5]

    # Last: an audit repairs what it finds (and on some files fails half-way).
    orig_audit = audit_codes(orig)
    saved_audit = audit_codes(saved)
    if isinstance(saved_audit, str) or isinstance(orig_audit, str):
        if saved_audit != orig_audit and isinstance(saved_audit, str):
            return "audit fails with %s (original: %s)" % (saved_audit, orig_audit)
        saved_audit = collections.Counter()
    for code, n in saved_audit.items():
        if n > orig_audit.get(code, 0):
            return "audit reports error code %s %d times (original: %d)" % (code, n, orig_audit.get(code, 0))
    return None


def main(argv):
    if len(argv) < 4 or (len(argv) - 1) % 3 != 0:
        print(__doc__)
        return 2
    failed = False
    for original, copy, types in zip(argv[1::3], argv[2::3], argv[3::3]):
        try:
            problem = check(original, copy, types)
        except Exception as e:  # noqa: BLE001 - a reader failure is a finding
            problem = "%s: %s" % (type(e).__name__, e)
        if problem and problem.startswith("SKIP"):
            print("skip %s: %s" % (original, problem[6:]))
        elif problem:
            failed = True
            print("FAIL %s: %s" % (original, problem))
        else:
            print("ok %s" % original)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
