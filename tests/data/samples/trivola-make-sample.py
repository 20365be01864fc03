#!/usr/bin/env python3
"""Writes the bundled sample survey of the triangulation demo (deterministic).

A 240 m x 150 m site in projected coordinates (x near 512 000, y near 6 123 000): random
terrain shots, two straight kerbs surveyed as collinear shots every 5 m (so their break lines
pass exactly through mesh vertices), a curved ditch, and an irregular site boundary.
Output: trivola-survey.xyz (x y z) and trivola-outline.txt (BORDER and LineN records).
"""
import math
import os
import random

X0, Y0 = 512000.0, 6123000.0
here = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(20240501)


def height(x, y):
    u, v = (x - X0) / 240.0, (y - Y0) / 150.0
    return 42.0 + 6.0 * u + 3.0 * math.sin(3.1 * u) * math.cos(2.3 * v) - 2.0 * v * v


def kerb(offset):
    start, end = (X0 + 10.0, Y0 + 40.0 + offset), (X0 + 230.0, Y0 + 95.0 + offset)
    n = int(math.hypot(end[0] - start[0], end[1] - start[1]) / 5.0)
    return [(start[0] + (end[0] - start[0]) * k / n, start[1] + (end[1] - start[1]) * k / n) for k in range(n + 1)]


kerbs = [kerb(0.0), kerb(7.5)]
ditch = [(X0 + 20 + 10 * k, Y0 + 120 - 18 * math.sin(k / 4.0)) for k in range(21)]
boundary = [(X0 + 2, Y0 + 3), (X0 + 120, Y0 - 2), (X0 + 238, Y0 + 8), (X0 + 242, Y0 + 80),
            (X0 + 225, Y0 + 148), (X0 + 130, Y0 + 138), (X0 + 60, Y0 + 152), (X0 - 3, Y0 + 110)]

with open(os.path.join(here, "trivola-survey.xyz"), "w") as f:
    f.write("X Y Z\n")  # a header line, as field exports have one
    for _ in range(3000):
        x, y = X0 - 5 + rng.random() * 250, Y0 - 5 + rng.random() * 160
        f.write("%.3f %.3f %.3f\n" % (x, y, height(x, y) + rng.gauss(0, 0.02)))
    for line in kerbs:
        for x, y in line:
            f.write("%.3f %.3f %.3f\n" % (x, y, height(x, y) + 0.15))

with open(os.path.join(here, "trivola-outline.txt"), "w") as f:
    for x, y in boundary + boundary[:1]:
        f.write("%.3f %.3f BORDER\n" % (x, y))
    for i, line in enumerate(kerbs + [ditch]):
        pts = [line[0], line[-1]] if i < 2 else line  # kerbs: one straight segment each
        for x, y in pts:
            z = height(x, y) + (0.15 if i < 2 else -0.6)
            f.write("%.3f %.3f %.3f Line%d\n" % (x, y, z, i + 1))
