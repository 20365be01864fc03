#!/usr/bin/env python3
"""Writes the bundled samples of the hole and polygon demos (deterministic).

A 200 m x 140 m site in projected coordinates (x near 612 000, y near 5 441 000):
- trivola-holes-survey.xyz: random terrain shots (x y z);
- trivola-holes-outline.txt: the site boundary (BORDER), a pond made of two overlapping
  outlines (Hole1, Hole2, merged before carving) and a building footprint (Hole3, given
  clockwise);
- trivola-holes-polygon.txt: a parcel outline as the first break line (Line1), for the
  polygon mode (--mode 1);
- trivola-holes-regions.txt: the same parcel as boundary and first break line, and a road
  corridor (HoleJ1) that cuts it in two, for the per-region mode.
"""
import math
import os
import random

X0, Y0 = 612000.0, 5441000.0
here = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(4711)


def height(x, y):
    u, v = (x - X0) / 200.0, (y - Y0) / 140.0
    return 310.0 + 8.0 * u - 4.0 * v + 2.5 * math.sin(4.0 * u) * math.cos(3.0 * v)


def circle(cx, cy, r, n, clockwise=False):
    s = -1 if clockwise else 1
    return [(cx + r * math.cos(s * 2 * math.pi * k / n), cy + r * math.sin(s * 2 * math.pi * k / n)) for k in range(n)]


def records(points, name, close=True):
    pts = points + ([points[0]] if close else [])
    return "".join("%.3f %.3f %.3f %s\n" % (x, y, height(x, y), name) for x, y in pts)


boundary = [(X0 + 2, Y0 + 2), (X0 + 198, Y0 + 4), (X0 + 196, Y0 + 138), (X0 + 4, Y0 + 136)]
pond = [circle(X0 + 60, Y0 + 70, 22, 28), circle(X0 + 85, Y0 + 62, 18, 24)]
building = [(X0 + 130, Y0 + 90), (X0 + 170, Y0 + 90), (X0 + 170, Y0 + 115), (X0 + 130, Y0 + 115)][::-1]
parcel = [(X0 + 20, Y0 + 15), (X0 + 110, Y0 + 10), (X0 + 180, Y0 + 30), (X0 + 185, Y0 + 100),
          (X0 + 140, Y0 + 125), (X0 + 95, Y0 + 90), (X0 + 50, Y0 + 128), (X0 + 15, Y0 + 80)]
road = [(X0 + 100, Y0 - 10), (X0 + 125, Y0 - 10), (X0 + 125, Y0 + 150), (X0 + 100, Y0 + 150)]

with open(os.path.join(here, "trivola-holes-survey.xyz"), "w") as f:
    for _ in range(2500):
        x, y = X0 + rng.random() * 200, Y0 + rng.random() * 140
        f.write("%.3f %.3f %.3f\n" % (x, y, height(x, y) + rng.gauss(0, 0.02)))

with open(os.path.join(here, "trivola-holes-outline.txt"), "w") as f:
    for x, y in boundary + [boundary[0]]:
        f.write("%.3f %.3f BORDER site\n" % (x, y))
    f.write(records(pond[0], "Hole1"))
    f.write(records(pond[1], "Hole2"))
    f.write(records(building, "Hole3"))

with open(os.path.join(here, "trivola-holes-polygon.txt"), "w") as f:
    f.write(records(parcel, "Line1"))

with open(os.path.join(here, "trivola-holes-regions.txt"), "w") as f:
    for x, y in parcel + [parcel[0]]:
        f.write("%.3f %.3f BORDER parcel\n" % (x, y))
    f.write(records(parcel, "Line1"))
    f.write(records(road, "HoleJ1"))
