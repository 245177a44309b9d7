"""Mesh shapes for the generator: boxes, columns, grids, each with per-polygon-vertex normals and UVs."""

from fbxwriter import Mesh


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
