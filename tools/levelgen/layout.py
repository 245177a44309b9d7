"""Building blocks for the sample level files: actors placed in engine axes, written in the editor's.

The level files hold 4x4 matrices in the editor's axes (Z up); the engine's x, y, z are the editor's
y, z, x, and the spawner turns every actor but cameras and directional lights a quarter turn about the
up axis before the matrix applies. Every helper here takes engine-space values (x right, y up, z forward,
centimetres) and writes the matrix the spawner turns back into them. Built-in "Cube" is 100 units on a
side and centred; "Plane" is 2 x 2 units, flat, facing up.
"""

import math

# Engine axis i of a matrix is the file's axis FILE_AXIS[i] (the inverse of the reader's permutation).
FILE_AXIS = (1, 2, 0, 3)


def _round(value):
    value = round(float(value), 4)
    return 0.0 if value == 0 else value


def file_matrix(rows, position):
    """rows: the actor's right, up and forward rows in engine axes (scale included); position: engine."""
    engine = [list(rows[0]) + [0.0], list(rows[1]) + [0.0], list(rows[2]) + [0.0], list(position) + [1.0]]
    result = [[0.0] * 4 for _ in range(4)]
    for i in range(4):
        for j in range(4):
            result[FILE_AXIS[i]][FILE_AXIS[j]] = engine[i][j]
    return [_round(v) for row in result for v in row]


def scaled(scale, rotation=None):
    """Rows of a scaled, optionally rotated basis: scale (sx, sy, sz) along the rotated engine axes."""
    rotation = rotation or ((1, 0, 0), (0, 1, 0), (0, 0, 1))
    return [tuple(scale[i] * c for c in rotation[i]) for i in range(3)]


def rotation_y(degrees):
    """Yaw: turns the forward axis toward +x."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return ((c, 0, -s), (0, 1, 0), (s, 0, c))


def rotation_x(degrees):
    """Pitch: a positive angle raises the forward axis."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return ((1, 0, 0), (0, c, -s), (0, s, c))


def rotation_z(degrees):
    """Roll: a positive angle raises the right axis."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return ((c, s, 0), (-s, c, 0), (0, 0, 1))


def multiply(a, b):
    """Row-vector product of two 3x3 rotations: a applied first."""
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def transposed(rows):
    """The inverse of a rotation."""
    return tuple(tuple(rows[j][i] for j in range(3)) for i in range(3))


def apply(vector, rows):
    """A row vector times a 3x3 matrix."""
    return tuple(sum(vector[k] * rows[k][j] for k in range(3)) for j in range(3))


def turned(rows):
    """Rows that the spawner's quarter turn brings to the given engine rows (facing() for any rotation)."""
    return multiply(rotation_y(-90.0), rows)


def look_rows(position, target):
    """Right, up and forward rows of a camera at position looking at target (y up, left-handed)."""
    forward = [t - p for t, p in zip(target, position)]
    length = math.sqrt(sum(v * v for v in forward))
    forward = [v / length for v in forward]
    right = [forward[2], 0.0, -forward[0]]
    length = math.sqrt(sum(v * v for v in right))
    right = [v / length for v in right]
    up = [forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
          forward[0] * right[1] - forward[1] * right[0]]
    return [right, up, forward]


def mesh(mesh_name, material, path=None, kind=1):
    return {
        "Name": "SkeletalMesh" if kind == 2 else "Mesh",
        "TypeID": kind,
        "Mesh": mesh_name,
        "ContentPath": path or ("/Engine/BasicShapes/" + mesh_name),
        "Materials": [material],
    }


def _body(actor_type, geometry, transform, shape):
    return {
        "Name": "Body",
        "TypeID": -1,
        "CustomType": "PhysX_C",
        "Transform": transform,
        "Properties": [{"Name": "ActorType", "Value": actor_type}, {"Name": "PhysicsGeometryType", "Value": geometry}]
        + shape + [{"Name": "PhysicsMaterial", "Value": "PM_Default"}],
    }


def body(actor_type, half, transform):
    """A box body; half = engine half extents (x, y, z), written as the editor's x, y, z."""
    size = {"x": _round(half[2]), "y": _round(half[0]), "z": _round(half[1])}
    return _body(actor_type, "Box", transform, [{"Name": "BoxSize", "Value": size}])


def mesh_body(actor_type, mesh_path, transform):
    """A body shaped by the triangles of a model (the one the actor draws), posed by the actor's matrix."""
    return _body(actor_type, "TriangleMesh", transform, [{"Name": "Mesh", "Value": mesh_path}])


class Level:
    def __init__(self):
        self.actors = []

    def add(self, name, archetype, rows, position, tags=(), components=()):
        self.actors.append({
            "Name": name,
            "Archetype": archetype,
            "Transform": file_matrix(rows, position),
            "Tags": list(tags),
            "Components": list(components),
        })
        return self.actors[-1]

    def block(self, name, centre, half, material, tags=(), rotation=None, body_type="Static"):
        """A solid "Cube" with a box body of the same size (the mesh first keeps the actor static)."""
        rows = scaled([h / 50.0 for h in half], rotation)
        actor = self.add(name, "StaticMeshActor", rows, centre, tags, [mesh("Cube", material)])
        if body_type:
            actor["Components"].append(body(body_type, half, actor["Transform"]))
        return actor

    def ground(self, name, x, z, top, material, bottom=-600.0, tags=()):
        """Flat walkable ground over x = (min, max), z = (min, max) with its top at the given height. It carries
        the tag "ground" after the given ones: the camera never draws it see-through (its underside, far
        down, is no sight for a player), and comes in instead where it hides the player."""
        half = ((x[1] - x[0]) / 2.0, (top - bottom) / 2.0, (z[1] - z[0]) / 2.0)
        centre = ((x[0] + x[1]) / 2.0, (top + bottom) / 2.0, (z[0] + z[1]) / 2.0)
        return self.block(name, centre, half, material, list(tags) + ["ground"])

    def ramp(self, name, start, end, width, material, thickness=50.0):
        """A slab whose top runs from start to end (engine points at the middle of its two top edges), along
        z or along x; `thickness` across the slab (a thick one reaches the ground under its high end)."""
        dx, dy, dz = (end[i] - start[i] for i in range(3))
        if abs(dz) >= abs(dx):
            run = math.hypot(dy, dz)
            angle = math.degrees(math.atan2(dy, abs(dz)))
            rotation = rotation_x(angle if dz > 0 else -angle)
            half = (width / 2.0, thickness / 2.0, run / 2.0)
        else:
            run = math.hypot(dy, dx)
            angle = math.degrees(math.atan2(dy, abs(dx)))
            rotation = rotation_z(angle if dx > 0 else -angle)
            half = (run / 2.0, thickness / 2.0, width / 2.0)
        up = rotation[1]
        middle = [(start[i] + end[i]) / 2.0 - up[i] * thickness / 2.0 for i in range(3)]
        return self.block(name, middle, half, material, rotation=rotation)

    def trigger(self, name, centre, half, tags, facing=False, rotation=None):
        """A trigger box; facing: turned like a player start (checkpoints hand their turn to the respawn);
        rotation: the box's own turn (half extents along its turned axes)."""
        if facing:
            actor = self.add(name, "TriggerBox", FACING_FORWARD, centre, tags)
            half = (half[2], half[1], half[0])  # the box turns with the actor
        else:
            actor = self.add(name, "TriggerBox", scaled((1, 1, 1), rotation), centre, tags)
        actor["Components"].append(body("Trigger", half, actor["Transform"]))
        return actor

    def prop(self, name, position, scale, mesh_component, tags=(), archetype="StaticMeshActor", rotation=None):
        return self.add(name, archetype, scaled(scale, rotation), position, tags, [mesh_component])

    def marker(self, name, archetype, position, tags, rotation=None):
        return self.add(name, archetype, scaled((1, 1, 1), rotation), position, tags)

    def light(self, name, archetype, position, record, tags=(), rows=None):
        return self.add(name, archetype, rows or scaled((1, 1, 1)), position, tags, [record])

    def camera(self, name, position, target, tags):
        return self.add(name, "CameraActor", look_rows(position, target), position, tags)

    def text(self, name, position, text):
        return self.add(name, "TextRenderActor", scaled((1, 1, 1)), position, (),
                        [{"Name": "Text", "TypeID": 1, "Text": text}])

    def document(self):
        return {"Actors": self.actors}


def point_light(colour, intensity, radius):
    return {"Name": "Light", "TypeID": 3, "Color": list(colour) + [1.0], "Intensity": intensity,
            "AttenuationRadius": radius}


def spot_light(colour, intensity, radius, inner, outer):
    return {"Name": "Light", "TypeID": 4, "Color": list(colour) + [1.0], "Intensity": intensity,
            "AttenuationRadius": radius, "InnerConeAngle": inner, "OuterConeAngle": outer}


def directional_light(colour, intensity):
    return {"Name": "Light", "TypeID": 5, "Color": list(colour) + [1.0], "Intensity": intensity}


def facing(degrees):
    """Rows that, once the spawner has turned them, point a model's (or a start's) forward at the given
    heading: 0 is +z, 90 is +x. A box body turns with them: its first half extent then runs along the
    model's forward and its last across it."""
    return rotation_y(degrees - 90.0)


FACING_FORWARD = facing(0.0)

# A spot light's rows that aim it straight down once the spawner has turned it.
SPOT_DOWN = ((0, -1, 0), (1, 0, 0), (0, 0, 1))

# The sun's rows: shining forward (+z) and down at 45 degrees (lights without the spawner's turn).
SUN_ROWS = ((1, 0, 0), (0, 0.7071, 0.7071), (0, -0.7071, 0.7071))
