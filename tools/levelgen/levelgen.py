#!/usr/bin/env python3
"""Writes the sample hub and action level: EngineAssets/Levels/lvhub/lvhub_Level.json and
EngineAssets/Levels/lv02/lv02_Level.json. The files are committed; run this after changing a layout and
rebuild (the navigation mesh of lv02 is generated from the level file at build time).

Usage: levelgen.py [REPOSITORY_ROOT] [--levels FOLDER]
(--levels writes the level folders there instead of into REPOSITORY_ROOT/EngineAssets/Levels.)

Positions are engine axes in centimetres: x right, y up, z forward; a player starts looking along +z.
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fbxgen"))

from layout import (FACING_FORWARD, SPOT_DOWN, SUN_ROWS, Level, apply, body, directional_light,  # noqa: E402
                    facing, mesh, mesh_body, multiply, point_light, rotation_x, rotation_y, rotation_z, scaled,
                    spot_light, transposed, turned)
from navmesh import Surface, solid_bounds, solid_box  # noqa: E402
from props import SHIP_PIVOT_OFFSET, ship_engine, ship_hull, ship_wings  # noqa: E402

CRATE = ("SM_Crate", "/Game/Meshes/SM_Crate.fbx")
CONFIGURATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "EngineAssets", "Configuration")

# How far under a level's lowest ground its kill volumes begin: the whole player (1.8 tall) is below the
# ground by then, and nothing a fall can reach lies lower.
KILL_DEPTH = 200.0
# How thick each kill volume is: far more than anyone moves in the longest frame the game updates by (a
# tenth of a second; a fall from the sample levels' highest jumps to under their grounds is at 30 m a second
# by then), so that no frame steps across one.
KILL_THICKNESS = 500.0
# The glide moves at 1.5 times the run speed. At the longest frames the game updates by, a tenth of a second,
# the jump rises up to a fifth higher and a little longer.
GLIDE_SPEED_FACTOR = 1.5
LONG_FRAME_JUMP = 1.2
LONG_FRAME_RISE = 0.2
# The fastest the glide turns with the side keys (radians a second): the player's turn rate, 10, at the tenth of it
# the air allows, toward a side key held alone, 90 degrees off the glide's course.
GLIDE_TURN_RATE = math.pi / 2.0
# How finely the ground round a level is sampled for where a glide may still turn back, and how much room the kill
# walls keep beyond that: the player's capsule (20 across from its middle) and more.
REACH_CELL = 100.0
REACH_MARGIN = 50.0
# How far apart in height the steps of kill volume round a level are, and how far under the lowest a glide
# over them may be and still land back their tops stay.
TERRACE_STEP = 100.0
TERRACE_ROOM = 25.0
# The longest piece of a level's outline that is grown out as one.
OUTLINE_PIECE = 1000.0
# Where the sand's bank below the crash site's edge meets the bottom of the action level's gap (z, height).
GAP_BANK_FOOT = (7350.0, -200.0)


def model(name, materials, kind=2, folder="/Game/Meshes/"):
    record = mesh(name, materials[0], folder + name + ".fbx", kind)
    record["Materials"] = list(materials)
    return record


def player(level, position):
    level.prop("Player", position, (1, 1, 1), model("SK_Player", ["M_Player", "M_PlayerAccent", "M_PlayerVisor"]),
               ["player"], archetype="Player", rotation=FACING_FORWARD)


def enemy(level, name, position, heading, kind, tags):
    meshes = {
        "attacking": ("SK_CH_AttackingEnemy", ["M_Enemy", "M_EnemyDark", "M_EnemyEye"]),
        "static": ("SK_CH_StaticEnemy", ["M_EnemyStatic", "M_EnemyDark", "M_EnemyEye"]),
        "fleeing": ("SK_CH_FleeingEnemy", ["M_EnemyFleeing", "M_EnemyDark", "M_EnemyEye"]),
    }
    level.prop(name, position, (1, 1, 1), model(*meshes[kind]), ["enemy"] + tags, archetype="Enemy",
               rotation=facing(heading))


CREWMATE = ("SK_CH_Crewmate", ["M_Crewmate", "M_CrewmateHelmet", "M_CrewmateVisor"])


def collectible(level, name, position):
    level.prop(name, position, (0.4, 0.4, 0.4), mesh("Cube", "M_Collectible"), ["collectible"])


def chest(level, name, position):
    # The crate model stands on its origin; the kinematic box reaches from the floor to above its lid.
    actor = level.prop(name, position, (1, 1, 1), mesh(CRATE[0], "M_Chest", CRATE[1]), ["chest"])
    actor["Components"].append(body("Kinematic", (55, 110, 55), actor["Transform"]))


def clouds(level, count):
    """Cloud cards in turn in the three nearest layers. Where a card stands is the cloud component's
    business (around the player, at its layer's height); the file only names the layer. Each card draws its
    start angle from the game's random sequence, so another number of cards changes what the enemies draw
    after it."""
    for i in range(count):
        layer = "layer%d" % (i % 3 + 1)
        level.prop("Cloud%d" % (i + 1), (0, 2000, 8000 + 1000 * i), (1, 1, 1),
                   model("SM_CloudCard", ["M_Cloud"], 1, "/Game/Meshes/Gameplay/"), ["cloud", layer])


def checkpoint(level, name, centre, half, ground):
    """An invisible checkpoint trigger across the way, turned like a player start, with a lamp post on the
    ground just inside each of its ends so that a player sees where it is. Each post is solid up to its lamp
    (a box as wide as the lamp, centred on its foot), so that the camera comes in front of a post between it
    and the player instead of looking through it."""
    level.trigger(name, centre, half, ["checkpoint"], facing=True)
    x, _, z = centre
    for side, end in (("L", -1), ("R", 1)):
        post = level.prop(name + "Post" + side, (x + end * (half[0] - 100), ground, z), (1, 1, 1),
                          model("SM_Checkpoint", ["M_Ship", "M_CheckpointGlow"], 1, "/Game/Meshes/Gameplay/"))
        post["Components"].append(body("Static", (24, 340, 24), post["Transform"]))


def pod(level, name, position, heading, dialogue):
    # The pod model stands on its origin, its window forward; the trigger reaches round it and above it.
    actor = level.prop(name, position, (1, 1, 1), model("SM_Pod", ["M_Pod", "M_PodGlass"], 1, "/Game/Meshes/Gameplay/"),
                       ["crewmatepod", "crewmatePod", dialogue], rotation=facing(heading))
    actor["Components"].append(body("Trigger", (130, 230, 130), actor["Transform"]))


def crewmate(level, name, position, heading):
    level.prop(name, position, (1, 1, 1), model(*CREWMATE), ["crewmate"], rotation=facing(heading))


# An arch: two pillars ARCH_PILLAR either side of its middle, each 2 * ARCH_PILLAR_HALF across both ways and
# ARCH_HEIGHT tall, under a lintel.
ARCH_PILLAR = 350.0
ARCH_PILLAR_HALF = 50.0
ARCH_HEIGHT = 600.0


def arch(level, name, centre, material):
    """Two pillars and a lintel around an exit, facing along z."""
    x, y, z = centre
    half = ARCH_PILLAR_HALF
    level.block(name + "PillarL", (x - ARCH_PILLAR, y + ARCH_HEIGHT / 2, z), (half, ARCH_HEIGHT / 2, half), material)
    level.block(name + "PillarR", (x + ARCH_PILLAR, y + ARCH_HEIGHT / 2, z), (half, ARCH_HEIGHT / 2, half), material)
    level.block(name + "Lintel", (x, y + ARCH_HEIGHT + 40, z), (ARCH_PILLAR + 70, 40, 60), material)


def arch_exit(level, name, centre, target):
    """The level exit through an arch at centre: a trigger filling the opening, between the pillars' inner faces,
    from the ground up to the lintel, and as deep as the pillars, so that a player who walks, jumps or glides
    through the arch leaves the level, and one who passes in front of it or beside a pillar does not. Its depth
    and the player's capsule (40 across) are more than the longest frame's step at the charge's speed (1000 a
    second for a tenth of a second), so that no frame steps over it."""
    x, y, z = centre
    opening = (ARCH_PILLAR - ARCH_PILLAR_HALF, ARCH_HEIGHT / 2, ARCH_PILLAR_HALF)
    level.trigger(name, (x, y + ARCH_HEIGHT / 2, z), opening, ["leveltransition", target])


# Once the crew is home with enough scrap, the game turns every static ship piece about its origin, 210 degrees
# about z, 3 about x and 180 about y (the world's axes, in that order), and lowers it 1450.
SHIP_TURN = multiply(multiply(rotation_z(210.0), rotation_x(-3.0)), rotation_y(180.0))
SHIP_DROP = 1450.0


# How far a box that runs into a wall stands back from the wall's faces that it would otherwise share a plane with.
# Two faces in one plane fight over its pixels; a tenth of a metre apart, the depth buffer (24 bits, near plane at
# 1 cm) tells them apart out to more than 100 m, farther than the hub holds.
WALL_INSET = 10.0


# How far out from the wreck and its pad the ship's touch reaches: a player who walks up to the wreck anywhere,
# or stands on its pad, is inside it; one who passes by 3 m off is not.
SHIP_TOUCH_REACH = 200.0
SHIP_TOUCH_HEIGHT = 500.0


def ship(level, pad, heading, pad_bounds):
    """The ship's three pieces placed so that the game's turn and drop stand them on the pad (the legs on the
    given point, the nose toward the heading). Undone, the turn leaves the ship on its back, nose down, beside
    the pad: the wreck the player finds. Each piece is solid where its model is, in either pose. The touch is
    a trigger round the wreck and its pad (pad_bounds: x range, z range), SHIP_TOUCH_REACH beyond both."""
    ready = rotation_y(heading)
    offset = apply(SHIP_PIVOT_OFFSET, ready)
    pivot = tuple(pad[i] + (SHIP_DROP if i == 1 else 0.0) - offset[i] for i in range(3))
    rows = multiply(ready, transposed(SHIP_TURN))
    wreck = turned(rows)
    points = [apply(p, rows) for figure in (ship_hull(), ship_wings(), ship_engine()) for p in figure.points]
    x0 = min(min(p[0] for p in points) + pivot[0], pad_bounds[0][0]) - SHIP_TOUCH_REACH
    x1 = max(max(p[0] for p in points) + pivot[0], pad_bounds[0][1]) + SHIP_TOUCH_REACH
    z0 = min(min(p[2] for p in points) + pivot[2], pad_bounds[1][0]) - SHIP_TOUCH_REACH
    z1 = max(max(p[2] for p in points) + pivot[2], pad_bounds[1][1]) + SHIP_TOUCH_REACH
    for piece in ("Hull", "Wings", "Engine"):
        path = "/Game/Models/Gameplay/SM_Ship_" + piece + ".fbx"
        materials = ["M_Ship", "M_ShipGlass" if piece == "Hull" else "M_ShipDark"]
        materials += ["M_ShipGlow"] if piece == "Engine" else []
        actor = level.prop("Ship" if piece == "Hull" else "Ship" + piece, pivot, (1, 1, 1),
                           model("SM_Ship_" + piece, materials, 1, "/Game/Meshes/Gameplay/"), ["ship"],
                           rotation=wreck)
        actor["Components"].append(mesh_body("Static", path, actor["Transform"]))
    level.trigger("ShipTouch", ((x0 + x1) / 2.0, SHIP_TOUCH_HEIGHT / 2.0, (z0 + z1) / 2.0),
                  ((x1 - x0) / 2.0, SHIP_TOUCH_HEIGHT / 2.0, (z1 - z0) / 2.0), ["ship"])


def _tuning(name):
    with open(os.path.join(CONFIGURATION, name), encoding="utf-8") as source:
        return json.load(source)


def _surfaces(level):
    """Each solid box of the level as (x0, x1, z0, z1, top): where it reaches along the level's x and z axes, and
    its top."""
    found = []
    for actor in level.actors:
        bounds = solid_bounds(actor)
        if bounds is not None:
            low, high = bounds
            found.append((low[0], high[0], low[2], high[2], high[1]))
    return found


def _landings(level):
    """Where a glide can come down on each solid box, as (x0, x1, z0, z1, top) pieces: a level box's whole reach
    at its top; a sloped box's top face cut across its slope into strips no longer than REACH_CELL, each at its
    lowest point, so that no place counts as landable higher than the slope really is there."""
    found = []
    for actor in level.actors:
        box = solid_box(actor)
        if box is None:
            continue
        face = Surface(box)
        if face.normal[1] > 0.9999:
            low, high = solid_bounds(actor)
            found.append((low[0], high[0], low[2], high[2], high[1]))
            continue
        x0, z0 = face.minimum[0], face.minimum[2]
        x1, z1 = face.maximum[0], face.maximum[2]
        along_x = abs(face.normal[0]) > abs(face.normal[2])
        length = (x1 - x0) if along_x else (z1 - z0)
        count = max(1, int(math.ceil(length / REACH_CELL)))
        n, p = face.normal, face.point

        def height(x, z):
            return p[1] - (n[0] * (x - p[0]) + n[2] * (z - p[2])) / n[1]

        for i in range(count):
            if along_x:
                strip = (x0 + length * i / count, x0 + length * (i + 1) / count, z0, z1)
            else:
                strip = (x0, x1, z0 + length * i / count, z0 + length * (i + 1) / count)
            top = min(height(x, z) for x in strip[:2] for z in strip[2:])
            found.append(strip + (top,))
    return found


def _distance(rect, x, z):
    """How far (x, z) is across from the rectangle (x0, x1, z0, z1, ...)."""
    return math.hypot(max(rect[0] - x, 0.0, x - rect[1]), max(rect[2] - z, 0.0, z - rect[3]))


def glide_slope():
    """How far the glide sinks for every unit it travels."""
    movement = _tuning("P_MovementVariables.json")
    return movement["myGlideVertSpeed"] / (GLIDE_SPEED_FACTOR * movement["myRunSpeed"])


def turn_back_reach(surfaces, landings, highest, around):
    """The centres of the REACH_CELL squares within `around` (x0, x1, z0, z1) from which a glide may still turn
    back and land on ground, with room left for the player's capsule.

    A glide starts from the top of a jump off any ground no higher than `highest` (at the longest frames the
    jump rises up to a fifth higher and a little longer, and a charge carries the player out at its speed through
    the rise) and sinks 1 for every GLIDE_SPEED_FACTOR * run / sink it travels. It turns back fastest with the
    charge, which faces the player where the camera looks at once (a second press of the jump key then glides
    that way): it loses next to no height in the turn and swings out no farther. Turned with the side keys (at
    GLIDE_TURN_RATE) it sinks through half a turn and swings out by the turn's radius on the way. With k the
    sink per unit travelled, from a place p the glide lands on a ground B after leaving a ground A when
        (top_A + rise) / k - max(0, d_A - out_in_rise) - turn_sink / k - d_B >= top_B / k,
    d_A and d_B being p's distances from A and B. Both distances change by at most the distance p moves, so every
    place within `room` of such a p has the left side at most 2 * room lower: the walls keep the turn's swing and
    the margin beyond such places, and half a cell's diagonal for the sampling. A is any of `surfaces` (each
    solid box at its highest), B any of `landings` (sloped tops at their lowest, _landings)."""
    movement, jump = _tuning("P_MovementVariables.json"), _tuning("P_JumpVariables.json")
    run, sink = movement["myRunSpeed"], movement["myGlideVertSpeed"]
    glide = GLIDE_SPEED_FACTOR * run
    k = glide_slope()
    rise = LONG_FRAME_JUMP * jump["myJumpHeight"]
    out_in_rise = max(run, movement["myChargeSpeed"]) * (jump["myJumpTimeToPeak"] + LONG_FRAME_RISE)
    sampling = REACH_CELL / math.sqrt(2.0)
    side_keys = sink * math.pi / GLIDE_TURN_RATE / k + 2.0 * (glide / GLIDE_TURN_RATE + REACH_MARGIN + sampling)
    charge = 2.0 * (REACH_MARGIN + sampling)
    least = -min(side_keys, charge)

    starts = [s for s in surfaces if s[4] <= highest]
    cells = []
    columns = int(math.ceil((around[1] - around[0]) / REACH_CELL))
    rows = int(math.ceil((around[3] - around[2]) / REACH_CELL))
    for i in range(columns):
        x = around[0] + (i + 0.5) * REACH_CELL
        for j in range(rows):
            z = around[2] + (j + 0.5) * REACH_CELL
            left = max((s[4] + rise) / k - max(0.0, _distance(s, x, z) - out_in_rise) for s in starts)
            back = max(-s[4] / k - _distance(s, x, z) for s in landings)
            if left + back >= least:
                cells.append((x, z))
    return cells


def _outside(grown, x, z):
    return not any(x0 <= x <= x1 and z0 <= z <= z1 for x0, x1, z0, z1 in grown)


def _wall_boxes(grown, bounds):
    """The parts of `bounds` (x0, x1, z0, z1) outside every rectangle of `grown`, as few rectangles: the grid of
    all their edges, cells outside joined into runs along x, and runs over the same x range joined along z."""
    xs = sorted({bounds[0], bounds[1]} | {g[i] for g in grown for i in (0, 1)})
    zs = sorted({bounds[2], bounds[3]} | {g[i] for g in grown for i in (2, 3)})
    boxes, open_runs = [], {}
    for j in range(len(zs) - 1):
        cz = (zs[j] + zs[j + 1]) / 2.0
        runs, i = [], 0
        while i < len(xs) - 1:
            if _outside(grown, (xs[i] + xs[i + 1]) / 2.0, cz):
                first = i
                while i < len(xs) - 1 and _outside(grown, (xs[i] + xs[i + 1]) / 2.0, cz):
                    i += 1
                runs.append((xs[first], xs[i]))
            else:
                i += 1
        still_open = {}
        for run in runs:
            still_open[run] = open_runs.pop(run, zs[j])
        boxes += [(run[0], run[1], z0, zs[j]) for run, z0 in open_runs.items()]
        open_runs = still_open
    boxes += [(run[0], run[1], z0, zs[-1]) for run, z0 in open_runs.items()]
    return sorted(boxes, key=lambda b: (b[2], b[0]))


def _grown(pieces, cells):
    """Each piece (x0, x1, z0, z1) grown out to every cell outside the pieces that lies nearest to it (with half a
    cell), and for each of its corners the farthest such cell beyond that corner, across from it."""
    half = REACH_CELL / 2.0
    outs = [[0.0, 0.0, 0.0, 0.0] for _ in pieces]  # toward -x, +x, -z, +z
    corners = [{} for _ in pieces]
    for x, z in cells:
        if not _outside(pieces, x, z):
            continue
        index = min(range(len(pieces)), key=lambda i: _distance(pieces[i], x, z))
        x0, x1, z0, z1 = pieces[index]
        across = [x0 - x, x - x1, z0 - z, z - z1]
        for side in range(4):
            if across[side] > 0.0:
                outs[index][side] = max(outs[index][side], across[side] + half)
        sx = -1 if across[0] > 0.0 else 1 if across[1] > 0.0 else 0
        sz = -1 if across[2] > 0.0 else 1 if across[3] > 0.0 else 0
        if sx != 0 and sz != 0:
            far = math.hypot(max(across[0], across[1]) + half, max(across[2], across[3]) + half)
            corners[index][(sx, sz)] = max(corners[index].get((sx, sz), 0.0), far)
    grown = [(p[0] - o[0], p[1] + o[1], p[2] - o[2], p[3] + o[3]) for p, o in zip(pieces, outs)]
    return grown, outs, corners


def _split(x, z):
    """The rectangle x range by z range cut into pieces no longer than OUTLINE_PIECE along either axis, so that
    each piece of the outline is grown as far as the places near it need."""
    def cuts(low, high):
        count = max(1, int(math.ceil((high - low) / OUTLINE_PIECE)))
        return [(low + (high - low) * i / count, low + (high - low) * (i + 1) / count) for i in range(count)]

    return [(x0, x1, z0, z1) for x0, x1 in cuts(*x) for z0, z1 in cuts(*z)]


def _in_square(square, x, z):
    cx, cz, half = square
    u, v = (x - cx + z - cz) / math.sqrt(2.0), (z - cz - x + cx) / math.sqrt(2.0)
    return abs(u) <= half and abs(v) <= half


def kill_volumes(level, outline, highest, lowest):
    """The level's kill volumes: a floor under the whole level, its top KILL_DEPTH under the lowest ground, and
    round the level, from the floor's underside to well above the top of a jump off the highest ground (at
    `highest`), walls just beyond every place from which a glide may still turn back and land (turn_back_reach).
    `outline` lists rectangles (x range, z range) that together cover the level's grounds; each is cut into
    pieces, each piece grown out to the places nearest to it, and its outer corners are cut across the diagonal
    where that keeps the places clear. Inside the walls, steps of kill volume stand under every place as high as a
    glide there can be and still land (_terraces). A glide or a jump off the level in any direction meets a step,
    a wall or the floor within a few seconds; the volumes overlap, and a fall that meets several of them still
    makes one respawn. The function checks every place it sampled against what it made."""
    top = lowest - KILL_DEPTH
    bottom = top - KILL_THICKNESS
    ceiling = highest + 2.0 * _tuning("P_JumpVariables.json")["myJumpHeight"]
    pieces = [piece for x, z in outline for piece in _split(x, z)]
    # Well beyond the farthest a glide can turn back from: half its travel down from the top of a jump off the
    # highest ground to the lowest, and the rise.
    farthest = (highest + LONG_FRAME_JUMP * _tuning("P_JumpVariables.json")["myJumpHeight"] - lowest) * 3.0 + 1000.0
    around = (min(p[0] for p in pieces) - farthest, max(p[1] for p in pieces) + farthest,
              min(p[2] for p in pieces) - farthest, max(p[3] for p in pieces) + farthest)
    surfaces = _surfaces(level)
    landings = _landings(level)
    cells = turn_back_reach(surfaces, landings, highest, around)
    grown, outs, corners = _grown(pieces, cells)
    bounds = (min(g[0] for g in grown) - KILL_THICKNESS, max(g[1] for g in grown) + KILL_THICKNESS,
              min(g[2] for g in grown) - KILL_THICKNESS, max(g[3] for g in grown) + KILL_THICKNESS)
    assert all(around[0] + REACH_CELL < x < around[1] - REACH_CELL and
               around[2] + REACH_CELL < z < around[3] - REACH_CELL for x, z in cells), \
        "the places a glide may turn back from reach the end of the sampled ground"

    def box(name, x0, x1, z0, z1, y0, y1, rotation=None):
        level.trigger(name, ((x0 + x1) / 2.0, (y0 + y1) / 2.0, (z0 + z1) / 2.0),
                      ((x1 - x0) / 2.0, (y1 - y0) / 2.0, (z1 - z0) / 2.0), ["deathzone"], rotation=rotation)

    box("Deathzone", bounds[0], bounds[1], bounds[2], bounds[3], bottom, top)
    walls = _wall_boxes(grown, bounds)
    for number, (x0, x1, z0, z1) in enumerate(walls, 1):
        box("DeathzoneWall%d" % number, x0, x1, z0, z1, bottom, ceiling)
    # A corner cut: a square turned by 45 degrees, one face on the line across the corner's diagonal as far from
    # the piece's corner as its farthest place, spanning the grown rectangle's corner beyond that line, where
    # that corner is an outer corner of the outline and the square keeps off the other grown rectangles.
    squares = []
    for index, (x0, x1, z0, z1) in enumerate(pieces):
        for sx in (-1, 1):
            for sz in (-1, 1):
                cx, cz = (x0, x1)[sx > 0], (z0, z1)[sz > 0]
                ox, oz = outs[index][0 if sx < 0 else 1], outs[index][2 if sz < 0 else 3]
                gx, gz = cx + sx * ox, cz + sz * oz
                if not all(_outside(grown, gx + a, gz + b) for a, b in ((sx, sz), (sx, -sz), (-sx, sz))):
                    continue
                reach = max(corners[index].get((sx, sz), 0.0), max(ox, oz) / math.sqrt(2.0))
                side = math.sqrt(2.0) * (ox + oz - reach * math.sqrt(2.0))
                if side < REACH_CELL:
                    continue
                # The face's middle, and the square's centre half a side beyond it.
                mx = cx + sx * (ox + reach * math.sqrt(2.0) - oz) / 2.0
                mz = cz + sz * (oz + reach * math.sqrt(2.0) - ox) / 2.0
                centre = (mx + sx * side / (2.0 * math.sqrt(2.0)), mz + sz * side / (2.0 * math.sqrt(2.0)))
                extent = side / math.sqrt(2.0)
                if any(i != index and g[0] < centre[0] + extent and g[1] > centre[0] - extent and
                       g[2] < centre[1] + extent and g[3] > centre[1] - extent for i, g in enumerate(grown)):
                    continue
                squares.append((centre[0], centre[1], side / 2.0))
    for number, (x, z, half) in enumerate(squares, 1):
        box("DeathzoneCorner%d" % number, x - half, x + half, z - half, z + half, bottom, ceiling, rotation_y(45.0))
    for x, z in cells:
        caught = [w for w in walls if w[0] < x < w[1] and w[2] < z < w[3]] + \
            [s for s in squares if _in_square(s, x, z)]
        assert not caught, "a kill wall at %.0f %.0f, where a glide may still turn back" % (x, z)
    _terraces(level, landings, pieces, grown, (bottom, top, ceiling))


def _terraces(level, landings, pieces, grown, heights):
    """Steps of kill volume inside the walls, TERRACE_STEP apart in height from the floor's top up: each reaches
    up to as high as a glide can be where it stands and still land back on the ground (a glide turned back at
    once, as by the charge, lands on a piece of the outline from as low as the piece's lowest top plus the sink
    over the distance back), and no higher. Each step stands beyond every piece of the outline grown as far as
    the sink from the step's top, with TERRACE_ROOM, comes down to that piece's lowest top (and the margin
    across); it ends where the walls stand nearer everywhere. A glide that goes out low or sinks low out there
    meets a step long before the floor."""
    bottom, top, ceiling = heights
    k = glide_slope()
    lows = [min([s[4] for s in landings if s[0] < p[1] and s[1] > p[0] and s[2] < p[3] and s[3] > p[2]] or [top])
            for p in pieces]
    inside = (min(g[0] for g in grown), max(g[1] for g in grown), min(g[2] for g in grown), max(g[3] for g in grown))
    steps = []
    height = top + TERRACE_STEP
    while height < ceiling:
        out = [max(0.0, (height + TERRACE_ROOM - low) / k) + REACH_MARGIN for low in lows]
        ring = [(p[0] - o, p[1] + o, p[2] - o, p[3] + o) for p, o in zip(pieces, out)]
        if all(r[0] <= g[0] and r[1] >= g[1] and r[2] <= g[2] and r[3] >= g[3] for r, g in zip(ring, grown)):
            break
        steps.append((height, ring, _wall_boxes(ring, inside)))
        height += TERRACE_STEP
    number = 0
    for height, _, boxes in steps:
        for x0, x1, z0, z1 in boxes:
            number += 1
            level.trigger("DeathzoneStep%d" % number, ((x0 + x1) / 2.0, (bottom + height) / 2.0, (z0 + z1) / 2.0),
                          ((x1 - x0) / 2.0, (height - bottom) / 2.0, (z1 - z0) / 2.0), ["deathzone"])
    # Every step stays under the height from which a glide at that place lands back on any solid top there is.
    cell = REACH_CELL
    for i in range(int((inside[1] - inside[0]) / cell)):
        x = inside[0] + (i + 0.5) * cell
        for j in range(int((inside[3] - inside[2]) / cell)):
            z = inside[2] + (j + 0.5) * cell
            over = [height for height, ring, _ in steps if _outside(ring, x, z)]
            if not over:
                continue
            lands = min(s[4] + k * max(0.0, _distance(s, x, z) - REACH_MARGIN) for s in landings)
            assert max(over) + TERRACE_ROOM <= lands + 1e-3, \
                "a kill step at %.0f %.0f reaches %.0f, where a glide from %.0f still lands" % (x, z, max(over), lands)

def crossing(level, name, x, gap, high, low, foot, tags=()):
    """A way over a gap and back, 5 m wide at x: a wooden deck level with the high ground across the gap (z
    from gap[0] to gap[1]), a stone landing 2.5 m long beyond it, solid down to the low ground, and a stone
    ramp from there down onto the low ground at z = foot, solid down to it too. A wall of wood along each
    side of the deck and the landing, from the low ground to 90 above the deck, keeps a walker on them
    whichever way they walk in: past the landing's end the drop beside the ramp is onto the low ground. The
    pieces' edges lie on the navigation mesh's 250 grid, so that the mesh joins them to the grounds on both
    sides; the walls stand beside them, not on them."""
    half = 250.0
    landing = gap[1] + 250.0
    level.ground(name, (x - half, x + half), gap, high, "M_Wood", bottom=high - 50.0, tags=tags)
    # Its foot on the low ground's top, not below it: under that top the gap's far wall is the low ground's face
    # alone, with no second face in its plane to fight it for the pixels.
    level.ground(name + "Landing", (x - half, x + half), (gap[1], landing), high, "M_Stone", bottom=low)
    bottom, top = low - 50.0, high + 90.0
    for side, sign in (("L", -1), ("R", 1)):
        level.block(name + "Rail" + side, (x + sign * (half + 20.0), (top + bottom) / 2.0, (gap[0] + landing) / 2.0),
                    (20.0, (top - bottom) / 2.0, (landing - gap[0]) / 2.0), "M_Wood")
    slope = math.atan2(high - low, foot - landing)
    level.ramp(name + "Ramp", (x, high, landing), (x, low, foot), 2.0 * half, "M_Stone",
               thickness=(high - low) * math.cos(slope) + 20.0)


def tree(level, name, base, height=500):
    x, y, z = base
    level.block(name + "Trunk", (x, y + height / 2, z), (40, height / 2, 40), "M_Wood")
    level.block(name + "Crown", (x, y + height + 120, z), (200, 150, 200), "M_Grass")


def hub():
    level = Level()
    # The island: a grass plain with a stone mesa to the east. Sand ramps climb it across its whole west side,
    # from the checkpoint's lamp posts, and on its south side, at the end of a sand path that leaves the main
    # path near the start.
    level.ground("Floor", (-3000, 3000), (-3000, 3000), 0, "M_Grass")
    level.ground("Ledge", (1900, 2900), (-600, 600), 450, "M_Stone", bottom=-100, tags=["ledge"])
    # Solid down to the floor: nobody walks in under them (where the camera would have no room). The west one
    # runs into the ledge's side: it is a little narrower than the ledge, so that its sides, where they reach
    # into the ledge, stand behind the ledge's north and south faces instead of in their planes.
    level.ramp("LedgeRamp", (900, 0, 0), (1900, 450, 0), 1200 - 2 * WALL_INSET, "M_Sand", thickness=420)
    level.ramp("LedgeRampSouth", (2300, 0, -1800), (2300, 450, -600), 600, "M_Sand", thickness=430)
    level.block("Path", (0, -20, -900), (300, 25, 2000), "M_Sand")
    # It ends where the south ramp's foot does, 4 m short of the island's edge.
    level.block("LedgePath", (1450, -20, -1950), (1150, 25, 150), "M_Sand")
    level.camera("HubCamera", (-2600, 2200, -4400), (0, 0, 300), ["hubcamera"])
    player(level, (0, 100, -2300))
    level.marker("HubPortal1", "PlayerStart", (0, 100, -2300), ["hubportal1"], FACING_FORWARD)
    level.light("Sun", "DirectionalLight", (0, 3000, 0), directional_light((1.0, 0.95, 0.85), 3.0),
                rows=SUN_ROWS)
    level.light("CampLamp", "PointLight", (600, 300, -1800), point_light((1.0, 0.8, 0.6), 8.0, 1500.0))
    level.light("ShipSpot", "PointLight", (-1400, 900, 1800), spot_light((1.0, 1.0, 0.9), 16.0, 2000.0, 20.0,
                                                                          35.0), ["spot"], rows=SPOT_DOWN)
    level.light("PortalLamp", "PointLight", (2000, 400, 2300), point_light((0.5, 0.7, 1.0), 10.0, 1500.0))

    collectible(level, "Collectible", (0, 100, -1300))
    chest(level, "Chest", (700, 0, -700))
    level.prop("GlideUnlock", (2500, 550, 0), (0.5, 0.5, 0.5), mesh("Cube", "M_Collectible"), ["glideunlock"])
    # The hub's restart point stands more than 20 m from every part of the ship: the ship answers a touch only
    # once the player has been that far from it, so a player put back here can walk straight up to it.
    checkpoint(level, "Checkpoint", (0, 100, -700), (600, 150, 600), 0)

    # The way on: a glowing arch to the north-east.
    arch(level, "Portal", (2000, 0, 2400), "M_Beacon")
    arch_exit(level, "ExitToLv02", (2000, 0, 2400), "lv02")
    level.add("PortalGlow", "VFXActor", scaled((1, 1, 1)), (2000, 150, 2400), ["portalglow"], [{
        "Name": "Effect", "TypeID": -1, "CustomType": "VFX_C", "Tags": ["VFX"],
        "Properties": [{"Name": "JsonName", "Value": "VFX_PortalGlow"}]}])

    # The wrecked ship to the north-west, on its back across the west end of its pad; once it is mended it
    # stands on the pad, nose east, side on to whoever comes from the island. Walking up to it anywhere, or
    # onto its pad, is the touch.
    pad, pad_half = (-1250, -19, 1800), (480, 31, 420)
    level.block("ShipPad", pad, pad_half, "M_Stone")
    ship(level, (pad[0], pad[1] + pad_half[1], pad[2]), 90,
         ((pad[0] - pad_half[0], pad[0] + pad_half[0]), (pad[2] - pad_half[2], pad[2] + pad_half[2])))
    level.trigger("ShipScreen", (-1000, 150, 700), (250, 150, 250), ["shipuitrigger"])
    level.prop("CrewmateAtShip", (-850, 0, 1250), (1, 1, 1), model(*CREWMATE), ["crewmateship"], rotation=facing(240))
    level.prop("Crater1", (-1000, 2, -1500), (400, 1, 400), mesh("Plane", "M_Crater"), ["crater"])
    level.prop("Crater2", (-2400, 2, -600), (300, 1, 300), mesh("Plane", "M_Crater"), ["crater"])

    # Landmarks and something that moves.
    tree(level, "TreeA", (-1900, 0, -300))
    tree(level, "TreeB", (1300, 0, -2400), 400)
    level.block("RockA", (-2600, 150, -2500), (250, 200, 300), "M_Stone", rotation=rotation_y(20))
    level.block("RotatingPlatform", (-1500, 150, -1500), (150, 15, 150), "M_Default", ["platform"],
                body_type="Kinematic")
    level.actors[-1]["Components"].append({"Name": "Script", "TypeID": -1, "CustomType": "NodeScript_C",
                                           "Properties": [{"Name": "ScriptName", "Value": "RotatingPlatform"}]})
    clouds(level, 6)
    kill_volumes(level, [((-3000, 3000), (-3000, 3000))], 450, 0)
    return level


def lv02():
    level = Level()
    # The landing strip (sand), a solid ramp up to the meadow (grass), a gap of 6 m to the crash site (sand,
    # 3 m lower) that a glide from anywhere along its edge crosses, and two railed bridges over it, each with
    # a ramp down to the sand and back up: one straight ahead of the meadow path, one from the overlook.
    level.ground("Floor", (-1250, 1250), (-750, 3500), 0, "M_Sand")
    level.ramp("RampUp", (0, 0, 2500), (0, 300, 3500), 1000, "M_Stone", thickness=300)
    level.ground("Meadow", (-1500, 1500), (3500, 7000), 300, "M_Grass")
    level.ground("Overlook", (1500, 3000), (6000, 7000), 300, "M_Grass")
    level.ground("CrashSite", (-1500, 3000), (7600, 11600), 0, "M_Sand")
    crossing(level, "Crossing", 0, (7000, 7600), 300, 0, 8850)
    crossing(level, "Bridge", 2250, (7000, 7600), 300, 0, 8850, ["bridge"])
    # Below the crash site's edge, between and beside the bridges, the sand slopes down into the gap: a player who
    # walks off the meadow's edge falls 2 to 3 m in the coyote jump's window, before the glide can start, and the
    # glide started then comes down on this bank, walkable up onto the sand. Its foot stands too far out for a
    # fall without the glide, which drops into the gap first. It keeps more than its depth's worth of glide
    # (the sink from the sand down to its foot) inside the level's sides, so that a glide from beyond them
    # reaches it no lower than it would reach the sand, and the kill volumes round the level stand where they
    # did; along the edge beyond it, walking off is barred by the tower in the west and a fence in the east.
    bank_inset = -GAP_BANK_FOOT[1] / glide_slope()
    for name, west, east in (("BankWest", -1500 + bank_inset, -290), ("BankMiddle", 290, 1960)):
        level.ramp(name, ((west + east) / 2.0, GAP_BANK_FOOT[1], GAP_BANK_FOOT[0]), ((west + east) / 2.0, 0, 7600),
                   east - west, "M_Sand", thickness=200)
    bank_outline = ((-1500 + bank_inset, 1960), (GAP_BANK_FOOT[0], 7600))
    # On the crash site's sand, its foot at the sand's top: below that, the level's west side is the sand's face
    # alone, with no second face in its plane.
    level.ground("Lookout", (-1500, -700), (10600, 11400), 800, "M_Stone", bottom=0)
    level.block("HiddenPlatform", (-450, 375, 10300), (200, 25, 200), "M_Beacon", ["hiddenplatform"])
    # West of the meadow path, south of the first pod: the wall a charge runs into head-on. It stands more than
    # the camera's reach (8 m) from the place in front of the first pod (11.5 m ahead of it) where a rescue puts
    # the player back, so that the camera behind the player there keeps its distance whichever way it looks.
    level.block("ChargeWall", (-1100, 500, 4300), (400, 200, 100), "M_Wall", ["wall"])

    player(level, (0, 100, -400))
    level.marker("LevelStart", "PlayerStart", (0, 100, -400), ["levelstart"], FACING_FORWARD)
    level.light("Sun", "DirectionalLight", (0, 3000, 0), directional_light((1.0, 0.95, 0.85), 3.0),
                rows=SUN_ROWS)
    level.light("StartLamp", "PointLight", (700, 400, 600), point_light((1.0, 0.8, 0.55), 8.0, 1500.0))
    level.light("CaveLamp", "PointLight", (0, 600, 9800), point_light((0.6, 0.8, 1.0), 10.0, 2000.0))
    level.light("PodSpot", "PointLight", (1500, 900, 10500), spot_light((1.0, 0.9, 0.7), 14.0, 1500.0, 10.0,
                                                                        25.0), ["spot"], rows=SPOT_DOWN)
    level.light("ExitLamp", "PointLight", (800, 500, 11100), point_light((1.0, 0.6, 0.2), 10.0, 1500.0))

    collectible(level, "Collectible1", (0, 100, 1200))
    collectible(level, "Collectible2", (0, 330, 3250))
    collectible(level, "Collectible3", (700, 400, 5800))
    collectible(level, "Collectible4", (-300, 100, 9800))
    collectible(level, "Collectible5", (-1100, 900, 11000))
    chest(level, "Chest", (800, 300, 4300))
    level.prop("Spike", (200, 350, 5600), (1, 1, 1), mesh("Cube", "M_Spike"), ["spike"])
    checkpoint(level, "Checkpoint", (0, 450, 3800), (900, 150, 150), 300)
    checkpoint(level, "Checkpoint2", (750, 150, 8600), (2250, 150, 200), 0)
    arch_exit(level, "ExitToHub", (800, 0, 11200), "lvhub")
    arch(level, "Exit", (800, 0, 11200), "M_Beacon")

    # The attackers notice a player within 30 m in sight and, after a second's surprise, come at 5 m a second.
    # Each stays where it is put until it notices someone ("nopatrol"), far enough from every place the game
    # puts the player back at (the start, the checkpoints, in front of each pod) that a player put back there
    # has more than five seconds to find it and to meet it from a distance. This one holds the overlook at the
    # head of the bridge, facing the meadow, more than 30 m from the first checkpoint and the first pod.
    enemy(level, "AttackingEnemy", (2600, 300, 6350), 235, "attacking", ["attackingenemy", "nopatrol"])
    enemy(level, "StaticEnemy", (1000, 300, 6600), 200, "static", ["staticenemy", "doubledetection"])
    enemy(level, "FleeingEnemy", (-600, 0, 9700), 180, "fleeing", ["fleeingenemy", "hidingwithwaypoints"])
    # Guards the second pod and the far arch from the crash site's north-east corner, facing the pod: about 25 m
    # from the place in front of the pod, more than 30 m from the second checkpoint and the bridge's foot.
    enemy(level, "GuardEnemy", (2850, 0, 11350), 238, "attacking", ["attackingenemy", "nopatrol"])
    # Where the fleeing enemy hides: well inside the sand, so that its dodging round a spot never takes it
    # over an edge.
    level.marker("HidingSpotWest", "None", (-700, 0, 9600), ["hidingspot"])
    level.marker("HidingSpotEast", "None", (2100, 0, 10900), ["hidingspot"])

    pod(level, "CrewmatePod", (-1000, 300, 6300), 150, "dg_lv2_first")
    pod(level, "CrewmatePod2", (1500, 0, 10500), 200, "dg_lv2_second")
    crewmate(level, "Crewmate", (-1000, 300, 6300), 150)
    crewmate(level, "Crewmate2", (1500, 0, 10500), 200)
    level.prop("Crater", (1000, 2, 9000), (300, 1, 300), mesh("Plane", "M_Crater"), ["crater"])

    level.block("MovingBlock", (-900, 100, 1600), (100, 50, 100), "M_Default", ["mover"], body_type="Kinematic")
    level.actors[-1]["Components"].append({"Name": "Script", "TypeID": -1, "CustomType": "NodeScript_C",
                                           "Properties": [{"Name": "ScriptName", "Value": "TimelineMover"}]})
    particles = level.add("Sparks", "VFXActor", scaled((1, 1, 1)), (200, 400, 5600), ["sparks"])
    particles["Components"].append({"Name": "Particles", "TypeID": -1, "CustomType": "ParticleSystem_C",
                                    "Tags": ["ParticleSystem"], "Transform": particles["Transform"],
                                    "Properties": [{"Name": "ParticleName", "Value": "Sparks"},
                                                   {"Name": "Json Path", "Value": "PS_Sparks.json"}]})
    level.text("Hint", (0, 300, 300), "Find both pods")

    # Landmarks: a tree by the start, rocks along the meadow, a stone tower on the gap's edge at the meadow's
    # north-west corner, far taller than a jump (no glide starts from its top), as wide as the bank is kept in
    # from the level's side; on the overlook east of the bridge a wooden fence as tall as the bridge's rails
    # runs along the edge.
    tree(level, "Tree", (-800, 0, 700))
    level.block("RockMeadow", (1150, 450, 4800), (200, 150, 250), "M_Stone", rotation=rotation_y(15))
    level.block("Tower", (-1500 + bank_inset / 2.0, 900, 6850), (bank_inset / 2.0, 600, 150), "M_Stone")
    level.block("Fence", (2770, 345, 6980), (230, 45, 20), "M_Wood")
    clouds(level, 3)
    kill_volumes(level, [((-1250, 1250), (-750, 3500)), ((-1500, 1500), (3500, 7000)), ((1500, 3000), (6000, 7000)),
                         bank_outline, ((-1500, 3000), (7600, 11600))], 800, 0)
    return level


def write(level, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(level.document(), out, indent=2)
        out.write("\n")


def main(argv):
    parser = argparse.ArgumentParser(description="Writes the sample hub and action level files.")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--levels", help="the folder that receives the level folders")
    options = parser.parse_args(argv[1:])
    levels = options.levels or os.path.join(options.root, "EngineAssets", "Levels")
    write(hub(), os.path.join(levels, "lvhub", "lvhub_Level.json"))
    write(lv02(), os.path.join(levels, "lv02", "lv02_Level.json"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
