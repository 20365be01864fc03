"""Writes one small drawing per entity kind of newer drawings into the folder given as the
first argument (the viewer's reader tests load them). Run with Debian's python3-ezdxf."""
import math
import os
import sys

import ezdxf
from ezdxf.math import Vec3

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)


def save(doc, name):
    doc.saveas(os.path.join(OUT, name + ".dxf"))


def new(version="R2000"):
    doc = ezdxf.new(version)
    doc.layers.add("RED", color=1)
    return doc, doc.modelspace()


# LWPOLYLINE: a closed 10 x 10 square whose top edge bulges outwards by a half circle, and a
# wide open polyline with a bulge (drawn as short segments).
doc, msp = new()
msp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, 0), (10, 10, 0, 0, 1), (0, 10, 0, 0, 0)],
                   format="xyseb", close=True, dxfattribs={"layer": "RED"})
save(doc, "lwpolyline")

doc, msp = new()
msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], dxfattribs={"const_width": 0.5})
save(doc, "lwpolyline_wide")

doc, msp = new()
msp.add_lwpolyline([(0, 0, 0), (10, 0, 1), (20, 0, 0)], format="xyb", dxfattribs={"const_width": 2})
save(doc, "lwpolyline_wide_bulge")

# LWPOLYLINE seen from below (extrusion (0, 0, -1)): X is mirrored.
doc, msp = new()
msp.add_lwpolyline([(2, 0), (10, 0), (10, 5)], dxfattribs={"extrusion": (0, 0, -1)})
save(doc, "lwpolyline_mirrored")

# POLYLINE with a bulge: an arc with NewerEntities, a straight segment without.
doc, msp = new()
msp.add_polyline2d([(0, 0, 0, 0, 1), (10, 0, 0, 0, 0)], format="xyseb")
save(doc, "polyline_bulge")

# ELLIPSE: full, and an elliptical arc (the upper half).
doc, msp = new()
msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5)
save(doc, "ellipse")

doc, msp = new()
msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5, start_param=0, end_param=math.pi)
save(doc, "ellipse_arc")

# SPLINE by fit points and by control points.
doc, msp = new()
msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)])
save(doc, "spline_fit")

doc, msp = new()
msp.add_open_spline([(0, 0), (10, 20), (20, -20), (30, 0)], degree=3)
save(doc, "spline_control")

# TRACE as a solid.
doc, msp = new()
msp.add_trace([(0, 0), (10, 0), (0, 5), (10, 5)])
save(doc, "trace")

# HATCH: a solid square with a square island, a pattern fill, an edge path of lines and an
# arc, a polyline path with a bulge.
doc, msp = new()
h = msp.add_hatch(color=3)
h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True, flags=1)
h.paths.add_polyline_path([(3, 3), (7, 3), (7, 7), (3, 7)], is_closed=True, flags=16)
save(doc, "hatch_solid_island")

doc, msp = new()
h = msp.add_hatch(color=5)
h.set_pattern_fill("ANSI31", scale=0.5)
h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
save(doc, "hatch_pattern")

doc, msp = new()
h = msp.add_hatch(color=1)
ep = h.paths.add_edge_path()
ep.add_line((0, 0), (10, 0))
ep.add_arc((10, 5), radius=5, start_angle=270, end_angle=90)
ep.add_line((10, 10), (0, 10))
ep.add_line((0, 10), (0, 0))
save(doc, "hatch_edges")

# An edge path whose spline edge (with its fit data count, R2010) is followed by more edges.
doc, msp = new("R2010")
h = msp.add_hatch(color=1)
ep = h.paths.add_edge_path()
ep.add_spline(control_points=[(0, 0), (3, -2), (7, 2), (10, 0)], degree=3)
ep.add_line((10, 0), (20, 0))
ep.add_line((20, 0), (20, 10))
ep.add_line((20, 10), (0, 10))
ep.add_line((0, 10), (0, 0))
save(doc, "hatch_spline_edge")

doc, msp = new()
h = msp.add_hatch(color=1)
h.paths.add_polyline_path([(0, 0, 0), (10, 0, 1), (10, 10, 0), (0, 10, 0)], is_closed=True)
save(doc, "hatch_bulge")

# Object coordinate systems: a circle, an arc and a text in the plane seen from below.
doc, msp = new()
msp.add_circle((5, 0), radius=2, dxfattribs={"extrusion": (0, 0, -1)})
msp.add_arc((5, 0), radius=3, start_angle=0, end_angle=90, dxfattribs={"extrusion": (0, 0, -1)})
msp.add_text("OCS", dxfattribs={"insert": (5, 5), "height": 1, "rotation": 30, "extrusion": (0, 0, -1)})
save(doc, "ocs_mirrored")

# True colour wins over the colour number.
doc, msp = new("R2010")
line = msp.add_line((0, 0), (10, 0), dxfattribs={"color": 1})
line.rgb = (255, 128, 0)
layer = doc.layers.add("TRUE")
layer.rgb = (0, 128, 255)
msp.add_line((0, 5), (10, 5), dxfattribs={"layer": "TRUE"})
# Colour 7 stored with true colour white (as a writer for black backgrounds does) stays
# colour 7: black, not white on white.
white = doc.layers.add("WHITE7", color=7)
white.rgb = (255, 255, 255)
msp.add_line((0, 2), (10, 2), dxfattribs={"layer": "WHITE7"})
seven = msp.add_line((0, 3), (10, 3), dxfattribs={"color": 7})
seven.rgb = (255, 255, 255)
save(doc, "true_colour")

# Texts: characters outside Windows-1252 in an R2018 file, escapes in an R12 file, MTEXT
# paragraphs and formatting.
doc, msp = new("R2018")
msp.add_text("\u03a9 = 5 \u00e4", dxfattribs={"insert": (0, 0), "height": 2})
msp.add_text("plain", dxfattribs={"insert": (0, 5), "height": 2})
save(doc, "text_unicode")

doc, msp = new("R12")
msp.add_text("\\U+03A9 ohm", dxfattribs={"insert": (0, 0), "height": 2})
save(doc, "text_escape_r12")

doc, msp = new()
msp.add_mtext("{\\fArial|b1;first}\\Psecond \\S1/2;", dxfattribs={"insert": (0, 10), "char_height": 2})
save(doc, "mtext_paragraphs")

# MINSERT: a block of one line placed in 3 columns and 2 rows.
doc, msp = new()
blk = doc.blocks.new("TICK")
blk.add_line((0, 0), (1, 0))
ins = msp.add_blockref("TICK", (0, 0))
ins.dxf.column_count = 3
ins.dxf.row_count = 2
ins.dxf.column_spacing = 10
ins.dxf.row_spacing = 5
save(doc, "minsert")

# Newer entities inside a block, placed by an INSERT with scale 2 at (100, 0).
doc, msp = new("R2018")
blk = doc.blocks.new("NEWER")
blk.add_lwpolyline([(0, 0, 0), (10, 0, 1), (10, 10, 0)], format="xyb")
h = blk.add_hatch(color=3)
h.paths.add_polyline_path([(0, 0), (5, 0), (5, 5), (0, 5)], is_closed=True)
blk.add_text("\u03a9 block", dxfattribs={"insert": (0, -5), "height": 1})
msp.add_blockref("NEWER", (100, 0), dxfattribs={"xscale": 2, "yscale": 2})
save(doc, "block_newer")

# An attribute with a character of Windows-1252 in an R2018 (UTF-8) file.
doc, msp = new("R2018")
blk = doc.blocks.new("TAGGED")
blk.add_attdef("T", (0, 0), dxfattribs={"height": 1})
ref = msp.add_blockref("TAGGED", (0, 0))
ref.add_attrib("T", "W\u00e4nde", (0, 0), dxfattribs={"height": 1})
save(doc, "attrib_utf8")

# An attribute in the plane seen from below.
doc, msp = new()
blk = doc.blocks.new("TAGGED")
blk.add_attdef("T", (0, 0), dxfattribs={"height": 1})
ref = msp.add_blockref("TAGGED", (0, 0))
ref.add_attrib("T", "mirrored", (5, 8), dxfattribs={"height": 1, "rotation": 30, "extrusion": (0, 0, -1)})
save(doc, "attrib_ocs")

# Entities the reader does not draw: counted as skipped.
doc, msp = new()
msp.add_line((0, 0), (1, 1))
msp.add_xline((0, 0), (1, 0))
msp.add_ray((0, 0), (0, 1))
msp.add_ray((0, 0), (1, 1))
save(doc, "skipped")
