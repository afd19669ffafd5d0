#!/usr/bin/env python3
"""Writes the example contour pair outer.txt and inner.txt.

The workpiece is a gently curved plate with a rounded outline (the outer
contour, file no. 1); the groove to be cut is a long slot on it (the inner
contour, file no. 2), digitised on the plate's surface. Both are closed loops
that start at their smallest X, run along one side to the far
end and come back along the other side, so that every plane of constant X
meets them twice. The files use CR LF line ends and mix the line styles that
the contour reader accepts: frame numbers, decimal commas and lowercase
letters.

Run it from any folder; it writes beside itself and checks both contours the
way the generator does before it accepts them.
"""

import math
import os


def plate_z(x, y):
    """Height of the plate's surface: bent gently along X and across Y."""
    u = (x - 120.0) / 120.0
    return 40.0 + 6.0 * (1.0 - u * u) - y * y / 900.0


def thousandths(v):
    """v on the 0.001 mm grid of the reader."""
    return round(v * 1000.0) / 1000.0


def superellipse(count, cx, cy, a, b, power, widen):
    """count + 1 points of a closed rounded loop from its smallest X, the last
    repeating the first; the half width grows by widen from one end to the
    other, so that the slot is a little wider at its far end."""
    e = 2.0 / power
    points = []
    for k in range(count):
        t = math.pi + 2.0 * math.pi * k / count
        c, s = math.cos(t), math.sin(t)
        x = cx + a * math.copysign(abs(c) ** e, c)
        u = (x - cx) / a
        y = cy - b * (1.0 + widen * u) * math.copysign(abs(s) ** e, s)
        points.append((thousandths(x), thousandths(y), thousandths(plate_z(x, y))))
    points.append(points[0])
    return points


def check(points, name):
    """The generator's checks of a contour: closed, X running out to one far
    end and back, at most one tie with the running maximum and the running
    minimum of X. Returns the number of extremes and level runs."""
    xs = [p[0] for p in points]
    assert points[0] == points[-1], name + ": not closed"

    def direction(d):
        return 1 if d > 0 else (2 if d == 0 else 3)

    run_max = run_min = xs[0]
    max_ties = min_ties = extremes = level_runs = 0
    current = direction(xs[1] - xs[0])
    for l in range(1, len(xs)):
        if l >= 2:
            d = direction(xs[l] - xs[l - 1])
            if d != current:
                if d == 2:
                    level_runs += 1
                else:
                    extremes += 1
            current = d
        if xs[l] >= run_max:
            if xs[l] == run_max:
                assert max_ties == 0, "%s: second tie with the maximum at point %d" % (name, l + 1)
                max_ties += 1
            run_max = xs[l]
        if xs[l] <= run_min:
            if xs[l] == run_min:
                assert min_ties == 0, "%s: second tie with the minimum at point %d" % (name, l + 1)
                min_ties += 1
            run_min = xs[l]
    assert extremes <= 2, name + ": too many extremes"
    return extremes, level_runs


def number(v, comma):
    text = ("%.3f" % v).rstrip("0").rstrip(".")
    if text == "-0":
        text = "0"
    return text.replace(".", ",") if comma else text


def lines_of(points):
    """One text line per point, in the styles a digitiser or an editor leaves."""
    lines = []
    for i, (x, y, z) in enumerate(points, start=1):
        if i % 10 == 0:
            # A frame number in front, as a program file has.
            lines.append("N%d X%s Y%s Z%s" % (i, number(x, False), number(y, False), number(z, False)))
        elif i % 7 == 0:
            lines.append("X%s Y%s Z%s" % (number(x, True), number(y, True), number(z, True)))
        elif i % 11 == 0:
            lines.append("x%s y%s z%s" % (number(x, False), number(y, False), number(z, False)))
        else:
            lines.append("X%s Y%s Z%s" % (number(x, False), number(y, False), number(z, False)))
    if points[-1] == points[0]:
        lines[-1] = lines[0]  # the closing point exactly as the first
    return lines


def write(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outer = superellipse(180, 120.0, 0.0, 120.0, 60.0, 3.0, 0.0)
    inner = superellipse(240, 118.0, 4.0, 86.0, 14.0, 2.4, 0.2)

    # The slot lies inside the plate in plan, away from its X ends.
    assert min(p[0] for p in outer) < min(p[0] for p in inner)
    assert max(p[0] for p in inner) < max(p[0] for p in outer)
    print("outer: %d points, extremes and level runs %s" % (len(outer), check(outer, "outer")))
    print("inner: %d points, extremes and level runs %s" % (len(inner), check(inner, "inner")))

    write(os.path.join(here, "outer.txt"), lines_of(outer))
    write(os.path.join(here, "inner.txt"), lines_of(inner))


if __name__ == "__main__":
    main()
