#!/usr/bin/env python3
"""No two drawn boxes of a committed sample level show a face in the same place: for every pair of built-in
"Cube" meshes, faces that point the same way, lie in one plane and overlap would fight over the same pixels
(the depth test keeps one or the other from pixel to pixel, a dotted or stepped pattern that flickers as the
camera moves). Faces that touch back to back (a box standing on another) point opposite ways, one of them
is always turned away from the eye, and are not reported; nor are faces that merely meet at an edge, nor a
shared place that a third box covers from the side the faces look out to (no eye reaches it).

Usage: no_shared_faces_test.py COMMITTED_LEVELS
"""

import json
import math
import os
import sys

# Planes closer than this (centimetres) are one plane to the depth buffer at the distances the levels are seen
# from; faces this far apart or more are told apart by it.
SAME_PLANE = 1.0
# Overlaps smaller than this (square centimetres) are rounding in the written matrices, not a shared face.
LEAST_AREA = 1.0
CUBE_HALF = 50.0

# The spawner's quarter turn about the up axis, with the single-precision cosine it uses.
_COS = -4.3711388e-8


def engine_rows(t):
    """A level file's 16 numbers as the drawn mesh's rows (right, up, forward, position) in engine axes."""
    p = [[t[5], t[6], t[4]], [t[9], t[10], t[8]], [t[1], t[2], t[0]], [t[13], t[14], t[12]]]
    row0 = [_COS * p[0][j] - p[2][j] for j in range(3)]
    row2 = [p[0][j] + _COS * p[2][j] for j in range(3)]
    return [row0, p[1], row2, p[3]]


def dot(a, b):
    return sum(a[k] * b[k] for k in range(3))


def drawn_cubes(level):
    """(name, centre, unit axes, half extents) of every actor that draws the built-in cube."""
    cubes = []
    for actor in level.get("Actors", []):
        if not any(c.get("Mesh") == "Cube" and c.get("ContentPath", "").startswith("/Engine/BasicShapes/")
                   for c in actor.get("Components", [])):
            continue
        rows = engine_rows(actor["Transform"])
        axes, half = [], []
        for row in rows[:3]:
            length = math.sqrt(dot(row, row))
            axes.append([v / length for v in row])
            half.append(CUBE_HALF * length)
        cubes.append((actor.get("Name", "?"), rows[3], axes, half))
    return cubes


def faces(cube):
    """The cube's six faces as (name, outward normal, centre, [(in-plane axis, half length), ...])."""
    name, centre, axes, half = cube
    found = []
    for i in range(3):
        others = [(axes[j], half[j]) for j in range(3) if j != i]
        for sign in (-1.0, 1.0):
            normal = [sign * v for v in axes[i]]
            middle = [centre[k] + sign * half[i] * axes[i][k] for k in range(3)]
            found.append((name, normal, middle, others))
    return found


def corners_in(face, origin, u, v):
    """The face's corners in the plane coordinates (u, v) about origin, in order round the face."""
    _, _, middle, ((a, ha), (b, hb)) = face
    points = []
    for sa, sb in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        p = [middle[k] + sa * ha * a[k] + sb * hb * b[k] - origin[k] for k in range(3)]
        points.append((dot(p, u), dot(p, v)))
    return points


def area(polygon):
    """The polygon's signed area: positive when its corners run anticlockwise."""
    return 0.5 * sum(polygon[i - 1][0] * polygon[i][1] - polygon[i][0] * polygon[i - 1][1]
                     for i in range(len(polygon)))


def clip(subject, window):
    """The part of the convex polygon subject inside the convex polygon window (both anticlockwise)."""
    output = subject
    for i in range(len(window)):
        a, b = window[i - 1], window[i]
        given, output = output, []
        if not given:
            break

        def inside(p):
            return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]) >= 0.0

        for j in range(len(given)):
            p, q = given[j - 1], given[j]
            if inside(q):
                if not inside(p):
                    output.append(crossing(p, q, a, b))
                output.append(q)
            elif inside(p):
                output.append(crossing(p, q, a, b))
    return output


def crossing(p, q, a, b):
    """Where the segment p-q crosses the line through a and b."""
    d1 = (q[0] - p[0], q[1] - p[1])
    d2 = (b[0] - a[0], b[1] - a[1])
    denominator = d1[0] * d2[1] - d1[1] * d2[0]
    t = ((a[0] - p[0]) * d2[1] - (a[1] - p[1]) * d2[0]) / denominator
    return (p[0] + t * d1[0], p[1] + t * d1[1])


def inside(cube, point):
    """Whether the point lies in the cube (its faces included, to a hundredth of a centimetre)."""
    _, centre, axes, half = cube
    offset = [point[k] - centre[k] for k in range(3)]
    return all(abs(dot(offset, axes[i])) <= half[i] + 0.01 for i in range(3))


def covered(cubes, pair, corners, normal):
    """Whether one box other than the pair holds the whole shared polygon (world corners) moved half a
    centimetre out along its normal: boxes are convex, so holding its corners is holding all of it."""
    out = [[p[k] + 0.5 * normal[k] for k in range(3)] for p in corners]
    return any(cube[0] not in pair and all(inside(cube, p) for p in out) for cube in cubes)


def anticlockwise(polygon):
    return polygon if area(polygon) >= 0.0 else polygon[::-1]


def shared_faces(cubes):
    """Descriptions of the pairs of faces that point the same way, lie in one plane and overlap."""
    found = []
    all_faces = [face for cube in cubes for face in faces(cube)]
    for i, first in enumerate(all_faces):
        for second in all_faces[i + 1:]:
            if first[0] == second[0]:
                continue
            normal = first[1]
            if dot(normal, second[1]) < 1.0 - 1e-6:
                continue
            apart = [second[2][k] - first[2][k] for k in range(3)]
            if abs(dot(apart, normal)) >= SAME_PLANE:
                continue
            u = first[3][0][0]
            v = [normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
                 normal[0] * u[1] - normal[1] * u[0]]
            a = anticlockwise(corners_in(first, first[2], u, v))
            b = anticlockwise(corners_in(second, first[2], u, v))
            overlap = clip(a, b)
            shared = abs(area(overlap)) if len(overlap) >= 3 else 0.0
            world = [[first[2][k] + x * u[k] + y * v[k] for k in range(3)] for x, y in overlap]
            if shared >= LEAST_AREA and not covered(cubes, (first[0], second[0]), world, normal):
                found.append("{} and {}: faces facing ({:.3f}, {:.3f}, {:.3f}) in one plane share {:.0f} cm^2 "
                             "round ({:.0f}, {:.0f}, {:.0f})".format(
                                 first[0], second[0], *normal, shared,
                                 *[sum(p[k] for p in world) / len(world) for k in range(3)]))
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    files = sorted(os.path.join(folder, name) for folder, _, names in os.walk(root)
                   for name in names if name.endswith("_Level.json"))
    if not files:
        print("FAIL: no level file under {}".format(root))
        return 1
    failures = 0
    for path in files:
        with open(path, encoding="utf-8") as source:
            cubes = drawn_cubes(json.load(source))
        found = shared_faces(cubes)
        name = os.path.relpath(path, root)
        if found:
            failures += 1
            print("FAIL: {} has boxes whose faces share a place:\n  {}".format(name, "\n  ".join(found)))
        else:
            print("ok: {}: no two of its {} boxes share a face's place".format(name, len(cubes)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
