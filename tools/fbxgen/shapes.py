"""Mesh shapes for the generator: boxes, columns, grids, each with per-polygon-vertex normals and UVs, and the
solids the characters and props are built from."""

import math

from fbxwriter import Mesh, euler_xyz_matrix


def _face_normal(points, poly):
    a, b, c = (points[i] for i in poly[:3])
    u = [b[k] - a[k] for k in range(3)]
    v = [c[k] - a[k] for k in range(3)]
    # Polygons run clockwise seen from outside in the left-handed engine axes, so u x v points outward.
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = sum(x * x for x in n) ** 0.5 or 1.0
    return [x / length for x in n]


def finish(mesh, uv_scale=0.01):
    """Per-polygon-vertex face normals and planar UVs for every polygon."""
    normals, uvs = [], []
    for poly in mesh.polygons:
        n = _face_normal(mesh.points, poly)
        dominant = max(range(3), key=lambda k: abs(n[k]))
        axes = [k for k in range(3) if k != dominant]
        for i in poly:
            normals.append(n)
            p = mesh.points[i]
            uvs.append((p[axes[0]] * uv_scale, p[axes[1]] * uv_scale))
    mesh.normals = normals
    mesh.uv_sets = [uvs]
    return mesh


def box(minimum, maximum):
    """Six quads; the eight corners are shared control points."""
    x0, y0, z0 = minimum
    x1, y1, z1 = maximum
    points = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
              (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    polygons = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 4, 7, 3], [1, 2, 6, 5], [3, 7, 6, 2], [0, 1, 5, 4]]
    return finish(Mesh(points, polygons))


def column(half_width, heights):
    """A square column with one ring of four control points per height; sides and both caps."""
    points = []
    for y in heights:
        points += [(-half_width, y, -half_width), (half_width, y, -half_width),
                   (half_width, y, half_width), (-half_width, y, half_width)]
    polygons = []
    for ring in range(len(heights) - 1):
        a, b = ring * 4, ring * 4 + 4
        for side in range(4):
            n = (side + 1) % 4
            polygons.append([a + side, b + side, b + n, a + n])
    top = (len(heights) - 1) * 4
    polygons.append([0, 1, 2, 3])
    polygons.append([top + 3, top + 2, top + 1, top])
    return finish(Mesh(points, polygons))


def grid(cells_x, cells_z, cell_size, skip=()):
    """A flat grid in the XZ plane, one quad per cell, each quad with its own four control points, so
    that only welding by position joins neighbouring cells."""
    points, polygons = [], []
    for cz in range(cells_z):
        for cx in range(cells_x):
            if (cx, cz) in skip:
                continue
            x0, z0 = cx * cell_size, cz * cell_size
            base = len(points)
            points += [(x0, 0, z0), (x0, 0, z0 + cell_size), (x0 + cell_size, 0, z0 + cell_size),
                       (x0 + cell_size, 0, z0)]
            polygons.append([base, base + 1, base + 2, base + 3])
    return Mesh(points, polygons)


# Solids for the generated characters and props. Each returns (points, polygons) with polygons wound
# outward, so parts can be moved, merged and finished into one mesh.


def _orient_outward(points, polygons):
    """Winds every polygon of a convex solid so that its face normal points away from the solid's centre."""
    centre = [sum(p[k] for p in points) / len(points) for k in range(3)]
    oriented = []
    for poly in polygons:
        n = _face_normal(points, poly)
        face = [sum(points[i][k] for i in poly) / len(poly) for k in range(3)]
        outward = sum(n[k] * (face[k] - centre[k]) for k in range(3))
        oriented.append(list(poly) if outward >= 0 else list(reversed(poly)))
    return points, oriented


def solid_box(minimum, maximum):
    mesh = box(minimum, maximum)
    return list(mesh.points), [list(p) for p in mesh.polygons]


def frustum(sides, bottom_radius, top_radius, bottom, top, scale_x=1.0, scale_z=1.0, twist=0.0):
    """A prism or truncated cone around the Y axis from height bottom to top; a radius of 0 closes that end
    in a point, so frustum(n, r, 0, ...) is a cone."""
    points, polygons = [], []
    rings = []
    for radius, y in ((bottom_radius, bottom), (top_radius, top)):
        if radius <= 0:
            rings.append([len(points)])
            points.append((0.0, y, 0.0))
            continue
        ring = []
        for s in range(sides):
            a = 2.0 * math.pi * (s + 0.5) / sides + twist
            ring.append(len(points))
            points.append((radius * scale_x * math.cos(a), y, radius * scale_z * math.sin(a)))
        rings.append(ring)
    low, high = rings
    for s in range(sides):
        n = (s + 1) % sides
        quad = [low[s % len(low)], high[s % len(high)], high[n % len(high)], low[n % len(low)]]
        polygons.append([i for k, i in enumerate(quad) if i not in quad[:k]])
    for ring in (low, high):
        if len(ring) > 2:
            polygons.append(list(ring))
    return _orient_outward(points, polygons)


def ellipsoid(radii, segments=8, rings=6):
    """A UV sphere scaled by radii (x, y, z), centred on the origin; its poles are single points."""
    rx, ry, rz = radii
    points = [(0.0, -ry, 0.0)]
    for r in range(1, rings):
        phi = math.pi * r / rings - math.pi / 2
        for s in range(segments):
            a = 2.0 * math.pi * s / segments
            points.append((rx * math.cos(phi) * math.cos(a), ry * math.sin(phi), rz * math.cos(phi) * math.sin(a)))
    points.append((0.0, ry, 0.0))
    top = len(points) - 1
    polygons = []
    for s in range(segments):
        n = (s + 1) % segments
        polygons.append([0, 1 + s, 1 + n])
        base = 1 + (rings - 2) * segments
        polygons.append([top, base + n, base + s])
    for r in range(rings - 2):
        a, b = 1 + r * segments, 1 + (r + 1) * segments
        for s in range(segments):
            n = (s + 1) % segments
            polygons.append([a + s, b + s, b + n, a + n])
    return _orient_outward(points, polygons)


def place(solid, translation=(0, 0, 0), rotation=(0, 0, 0), scaling=(1, 1, 1)):
    """The solid scaled, then turned by Euler XYZ degrees (the FBX order), then moved."""
    points, polygons = solid
    m = euler_xyz_matrix(rotation)
    moved = []
    for p in points:
        s = [p[k] * scaling[k] for k in range(3)]
        moved.append(tuple(sum(s[r] * m[r][c] for r in range(3)) + translation[c] for c in range(3)))
    flips = sum(1 for k in range(3) if scaling[k] < 0) % 2 == 1
    return moved, [list(reversed(p)) for p in polygons] if flips else [list(p) for p in polygons]


def prism(profile, bottom, top):
    """A slab standing on a convex outline of (x, z) points, from height bottom to top."""
    points = [(x, bottom, z) for x, z in profile] + [(x, top, z) for x, z in profile]
    count = len(profile)
    polygons = [list(range(count)), list(range(count, 2 * count))]
    for s in range(count):
        n = (s + 1) % count
        polygons.append([s, count + s, count + n, n])
    return _orient_outward(points, polygons)
