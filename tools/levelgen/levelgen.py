#!/usr/bin/env python3
"""Writes the sample hub and action level: EngineAssets/Levels/lvhub/lvhub_Level.json and
EngineAssets/Levels/lv02/lv02_Level.json. The files are committed; run this after changing a layout and
rebuild (the navigation mesh of lv02 is generated from the level file at build time).

Usage: levelgen.py [REPOSITORY_ROOT]

Positions are engine axes in centimetres: x right, y up, z forward; a player starts looking along +z.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fbxgen"))

from layout import (FACING_FORWARD, SPOT_DOWN, SUN_ROWS, Level, apply, body, directional_light,  # noqa: E402
                    facing, mesh, mesh_body, multiply, point_light, rotation_x, rotation_y, rotation_z, scaled,
                    spot_light, transposed, turned)
from props import SHIP_PIVOT_OFFSET  # noqa: E402

CRATE = ("SM_Crate", "/Game/Meshes/SM_Crate.fbx")
CONFIGURATION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "EngineAssets", "Configuration")

# How far under a level's lowest ground its kill volume begins: the whole player (1.8 tall) is below the
# ground by then, and nothing a fall can reach lies lower.
KILL_DEPTH = 200.0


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


def arch(level, name, centre, material):
    """Two pillars and a lintel around an exit, facing along z."""
    x, y, z = centre
    level.block(name + "PillarL", (x - 350, y + 300, z), (50, 300, 50), material)
    level.block(name + "PillarR", (x + 350, y + 300, z), (50, 300, 50), material)
    level.block(name + "Lintel", (x, y + 640, z), (420, 40, 60), material)


def arch_exit(level, name, centre, target):
    """The level exit through an arch at centre: a trigger filling the opening between the pillars from the
    ground up to the lintel, and reaching 200 before and beyond them, so that a player who walks, jumps or
    glides through the arch leaves the level."""
    x, y, z = centre
    level.trigger(name, (x, y + 300, z), (300, 300, 200), ["leveltransition", target])


# Once the crew is home with enough scrap, the game turns every static ship piece about its origin, 210 degrees
# about z, 3 about x and 180 about y (the world's axes, in that order), and lowers it 1450.
SHIP_TURN = multiply(multiply(rotation_z(210.0), rotation_x(-3.0)), rotation_y(180.0))
SHIP_DROP = 1450.0


def ship(level, pad, heading):
    """The ship's three pieces placed so that the game's turn and drop stand them on the pad (the legs on the
    given point, the nose toward the heading). Undone, the turn leaves the ship on its back, nose down, beside
    the pad: the wreck the player finds. Each piece is solid where its model is, in either pose."""
    ready = rotation_y(heading)
    offset = apply(SHIP_PIVOT_OFFSET, ready)
    pivot = tuple(pad[i] + (SHIP_DROP if i == 1 else 0.0) - offset[i] for i in range(3))
    wreck = turned(multiply(ready, transposed(SHIP_TURN)))
    for piece in ("Hull", "Wings", "Engine"):
        path = "/Game/Models/Gameplay/SM_Ship_" + piece + ".fbx"
        materials = ["M_Ship", "M_ShipGlass" if piece == "Hull" else "M_ShipDark"]
        materials += ["M_ShipGlow"] if piece == "Engine" else []
        actor = level.prop("Ship" if piece == "Hull" else "Ship" + piece, pivot, (1, 1, 1),
                           model("SM_Ship_" + piece, materials, 1, "/Game/Meshes/Gameplay/"), ["ship"],
                           rotation=wreck)
        actor["Components"].append(mesh_body("Static", path, actor["Transform"]))


def _tuning(name):
    with open(os.path.join(CONFIGURATION, name), encoding="utf-8") as source:
        return json.load(source)


def fall_reach(top, kill_top):
    """How far across a fall can carry the player, at most, from the edge of ground whose top is at `top`
    until it is down at `kill_top`: a jump from the edge (the run keeps its speed through the rise, and at the
    longest frames the game updates by, a tenth of a second, the jump rises up to a fifth higher and a little
    longer) and then, from the top of the jump, the glide (1.5 times the run speed, sinking at its file's
    speed, with no end until something stops it), or a charge through the fall after it; and a few frames
    of either. The glide goes farthest."""
    movement, jump = _tuning("P_MovementVariables.json"), _tuning("P_JumpVariables.json")
    run, sink = movement["myRunSpeed"], movement["myGlideVertSpeed"]
    rise = jump["myJumpTimeToPeak"] + 0.2
    drop = top + 1.2 * jump["myJumpHeight"] - kill_top
    glide = 1.5 * run * drop / sink
    fall_gravity = 2.0 * jump["myJumpHeight"] / jump["myJumpTimeToDescent"] ** 2
    charge = movement["myChargeSpeed"] * (rise + (2.0 * drop / fall_gravity) ** 0.5)
    frames = 3 * 0.1 * movement["myChargeSpeed"]
    return max(run * rise + glide, charge) + frames


def kill_volume(level, grounds, highest, lowest):
    """The level's kill volume: one trigger under the whole level, its top KILL_DEPTH under the lowest
    ground, reaching beyond the grounds' outline (x, z ranges) as far as a fall from the top of the highest
    ground can carry the player before it is down there. Every fall off the level ends in it within the
    glide's sink from that jump down to there, and one fall never meets a second volume (each would run a
    respawn of its own)."""
    top = lowest - KILL_DEPTH
    reach = fall_reach(highest, top)
    x = (grounds[0][0] - reach, grounds[0][1] + reach)
    z = (grounds[1][0] - reach, grounds[1][1] + reach)
    half = ((x[1] - x[0]) / 2.0, 100.0, (z[1] - z[0]) / 2.0)
    level.trigger("Deathzone", ((x[0] + x[1]) / 2.0, top - 100.0, (z[0] + z[1]) / 2.0), half, ["deathzone"])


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
    level.ground(name + "Landing", (x - half, x + half), (gap[1], landing), high, "M_Stone", bottom=low - 50.0)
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
    # Solid down to the floor: nobody walks in under them (where the camera would have no room).
    level.ramp("LedgeRamp", (900, 0, 0), (1900, 450, 0), 1200, "M_Sand", thickness=420)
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
    checkpoint(level, "Checkpoint", (0, 100, 0), (600, 150, 600), 0)
    kill_volume(level, ((-3000, 3000), (-3000, 3000)), 450, 0)

    # The way on: a glowing arch to the north-east.
    arch(level, "Portal", (2000, 0, 2400), "M_Beacon")
    arch_exit(level, "ExitToLv02", (2000, 0, 2400), "lv02")
    level.add("PortalGlow", "VFXActor", scaled((1, 1, 1)), (2000, 150, 2400), ["portalglow"], [{
        "Name": "Effect", "TypeID": -1, "CustomType": "VFX_C", "Tags": ["VFX"],
        "Properties": [{"Name": "JsonName", "Value": "VFX_PortalGlow"}]}])

    # The wrecked ship to the north-west, on its back beside its pad; once it is mended it stands on the pad,
    # nose east, side on to whoever comes to the hatch from the island. The hatch is the touch.
    level.block("ShipPad", (-1250, -19, 1800), (480, 31, 420), "M_Stone")
    ship(level, (-1250, 12, 1800), 90)
    level.trigger("ShipHatch", (-1500, 150, 1050), (250, 150, 200), ["ship"])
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
    level.ground("Lookout", (-1500, -700), (10600, 11400), 800, "M_Stone", bottom=-100)
    level.block("HiddenPlatform", (-450, 375, 10300), (200, 25, 200), "M_Beacon", ["hiddenplatform"])
    # Across the meadow path: the wall a charge runs into head-on. It ends 700 west of the path's middle: a
    # player restarted in front of the first pod (1150 ahead of it) stands east of it, with room behind for the
    # camera.
    level.block("ChargeWall", (-1100, 500, 5000), (400, 200, 100), "M_Wall", ["wall"])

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

    # Landmarks: a tree by the start, rocks along the meadow, a stone tower beside the gap.
    tree(level, "Tree", (-800, 0, 700))
    level.block("RockMeadow", (1150, 450, 4800), (200, 150, 250), "M_Stone", rotation=rotation_y(15))
    level.block("Tower", (-1300, 900, 6800), (150, 600, 150), "M_Stone")
    clouds(level, 3)
    kill_volume(level, ((-1500, 3000), (-750, 11600)), 800, 0)
    return level


def write(level, path):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(level.document(), out, indent=2)
        out.write("\n")


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    levels = os.path.join(root, "EngineAssets", "Levels")
    write(hub(), os.path.join(levels, "lvhub", "lvhub_Level.json"))
    write(lv02(), os.path.join(levels, "lv02", "lv02_Level.json"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
