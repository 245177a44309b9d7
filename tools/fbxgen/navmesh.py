"""The navigation mesh of the action level, made from its level file.

The walkable grounds of the level (boxes named in WALKABLE, flat or sloped) are covered with quads of
about CELL centimetres; a quad is left out where a solid thing stands on it (another box body of an actor
with a mesh, reaching into the first CLEARANCE centimetres above the ground) or where another walkable
ground fills that space (a ramp resting on the ground, solid down to it or leaving too little room under
it). Neighbouring grounds line up
on a common grid, so quads that meet share their corners and welding joins them into one graph.

The engine reads the mesh with the importer (Y up, nothing turned) and then turns every point into the
level's axes by (x, y, z) -> (-z, y, x); the points are written in the inverse, (x, y, z) -> (z, y, -x),
so that node centres land on the level's floor.
"""

import json
import math

from fbxwriter import Mesh, Scene

CELL = 250.0
CLEARANCE = 140.0
WALKABLE = {
    "lv02": ("Floor", "RampUp", "Meadow", "Overlook", "CrashSite", "Crossing", "CrossingLanding", "CrossingRamp",
             "Bridge", "BridgeLanding", "BridgeRamp"),
}

# The spawner's quarter turn about the up axis, with the single-precision cosine it uses.
_COS = -4.3711388e-8


def engine_matrix(t):
    """A level file's 16 numbers as the engine's rows (right, up, forward, position), turned."""
    p = [[t[5], t[6], t[4]], [t[9], t[10], t[8]], [t[1], t[2], t[0]], [t[13], t[14], t[12]]]
    row0 = [_COS * p[0][j] - p[2][j] for j in range(3)]
    row2 = [p[0][j] + _COS * p[2][j] for j in range(3)]
    return [row0, p[1], row2, p[3]]


def _box(actor, kinds=("Static", "Kinematic", "Trigger")):
    """The actor's box body of one of the kinds as (centre, axes, half extents) in engine axes, or None."""
    for component in actor["Components"]:
        if component.get("CustomType") != "PhysX_C":
            continue
        props = {p["Name"]: p["Value"] for p in component.get("Properties", [])}
        if props.get("PhysicsGeometryType") != "Box" or props.get("ActorType") not in kinds:
            return None
        size = props["BoxSize"]
        t = actor["Transform"]
        # The body ignores the quarter turn: its axes are the file's rows in engine order.
        rows = [[t[5], t[6], t[4]], [t[9], t[10], t[8]], [t[1], t[2], t[0]]]
        axes = []
        for row in rows:
            length = math.sqrt(sum(v * v for v in row))
            axes.append([v / length for v in row])
        return [t[13], t[14], t[12]], axes, [size["y"], size["z"], size["x"]]
    return None


def _corners(box):
    centre, axes, half = box
    points = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                points.append([centre[k] + sx * half[0] * axes[0][k] + sy * half[1] * axes[1][k] +
                               sz * half[2] * axes[2][k] for k in range(3)])
    return points


def _aabb(box):
    points = _corners(box)
    return [min(p[k] for p in points) for k in range(3)], [max(p[k] for p in points) for k in range(3)]


def solid_box(actor):
    """The actor's solid box body (static or kinematic) as (centre, axes, half extents) in engine axes, or None
    when it has none."""
    return _box(actor, ("Static", "Kinematic"))


def solid_bounds(actor):
    """Where the actor's solid box body (static or kinematic) reaches along the engine's axes, as (minimum,
    maximum) points, or None when it has none."""
    box = solid_box(actor)
    return _aabb(box) if box is not None else None


class Surface:
    """The top face of a walkable box: four corners, the face's plane and its footprint."""

    def __init__(self, box):
        centre, axes, half = box
        up = axes[1] if axes[1][1] > 0 else [-v for v in axes[1]]
        top = [centre[k] + half[1] * up[k] for k in range(3)]
        self.thickness = 2 * half[1]
        self.corners = [[top[k] + su * half[0] * axes[0][k] + sv * half[2] * axes[2][k] for k in range(3)]
                        for su, sv in ((-1, -1), (-1, 1), (1, 1), (1, -1))]
        self.normal = up
        self.point = top
        self.minimum = [min(c[k] for c in self.corners) for k in range(3)]
        self.maximum = [max(c[k] for c in self.corners) for k in range(3)]
        self.cells_u = max(1, round(2 * half[0] / CELL))
        self.cells_v = max(1, round(math.hypot(*(self.corners[1][k] - self.corners[0][k] for k in (0, 2))) / CELL))

    def height_at(self, x, z):
        """The face's height over (x, z), or None outside its footprint."""
        if not (self.minimum[0] < x < self.maximum[0] and self.minimum[2] < z < self.maximum[2]):
            return None
        n, p = self.normal, self.point
        return p[1] - (n[0] * (x - p[0]) + n[2] * (z - p[2])) / n[1]

    def fills(self, x, y):
        """Whether the box reaches into the first CLEARANCE centimetres above a ground at height y at (x, z):
        its top is above that ground and its underside less than CLEARANCE above it."""
        top = self.height_at(x[0], x[1])
        if top is None or top <= y + 5.0:
            return False
        return top - self.thickness / self.normal[1] < y + CLEARANCE

    def point_at(self, u, v):
        a, b, c, d = self.corners  # (-u,-v), (-u,+v), (+u,+v), (+u,-v)
        return [round((1 - u) * ((1 - v) * a[k] + v * b[k]) + u * ((1 - v) * d[k] + v * c[k]), 2)
                for k in range(3)]


def _blocked(quad, floor, obstacles):
    xs = [p[0] for p in quad]
    zs = [p[2] for p in quad]
    for minimum, maximum in obstacles:
        if (minimum[0] < max(xs) and maximum[0] > min(xs) and minimum[2] < max(zs) and maximum[2] > min(zs)
                and minimum[1] < floor + CLEARANCE and maximum[1] > floor + 5.0):
            return True
    return False


def walkable_quads(level_document, names):
    """Engine-space quads covering the named grounds, less what stands on them."""
    surfaces, obstacles = [], []
    for actor in level_document["Actors"]:
        box = _box(actor)
        if box is None:
            continue
        if actor["Name"] in names:
            surfaces.append(Surface(box))
        elif any(c.get("TypeID") in (1, 2) for c in actor["Components"]):
            obstacles.append(_aabb(box))
    quads = []
    for surface in surfaces:
        for i in range(surface.cells_u):
            for j in range(surface.cells_v):
                u0, u1 = i / surface.cells_u, (i + 1) / surface.cells_u
                v0, v1 = j / surface.cells_v, (j + 1) / surface.cells_v
                quad = [surface.point_at(u0, v0), surface.point_at(u0, v1), surface.point_at(u1, v1),
                        surface.point_at(u1, v0)]
                centre = [sum(p[k] for p in quad) / 4 for k in range(3)]
                covered = any(other is not surface and other.fills((centre[0], centre[2]), centre[1])
                              for other in surfaces)
                if not covered and not _blocked(quad, centre[1], obstacles):
                    quads.append(quad)
    return quads


def to_file(point):
    """Engine axes to the file's, the inverse of the graph's (x, y, z) -> (-z, y, x)."""
    x, y, z = point
    return (z + 0.0, y + 0.0, -x + 0.0)


def write(level_path, level_name, path):
    with open(level_path, encoding="utf-8") as source:
        document = json.load(source)
    points, polygons = [], []
    for quad in walkable_quads(document, WALKABLE[level_name]):
        corners = [to_file(p) for p in quad]
        a, b, c = corners[:3]
        u = [b[k] - a[k] for k in range(3)]
        v = [c[k] - a[k] for k in range(3)]
        if u[2] * v[0] - u[0] * v[2] < 0:  # keep the faces' winding up, as the grid's
            corners.reverse()
        base = len(points)
        points += corners
        polygons.append([base, base + 1, base + 2, base + 3])
    scene = Scene()
    node = scene.model(level_name + "_NavMesh", "mesh")
    node.mesh = Mesh(points, polygons)
    scene.write(path)
    return len(polygons)
