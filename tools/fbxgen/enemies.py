"""The three enemy creatures and their clips: a four-legged beetle that attacks, a rooted snapping plant
that stays where it grows, and a small long-eared hopper that flees."""

import os

from clips import arc, ease, pulse, wave, write_clip
from fbxwriter import Scene
from figure import Figure, joint_positions, skeleton
import shapes


def _writer(folder, mesh_name, make_skeleton):
    def clip(name, frames, curves, events=None):
        write_clip(os.path.join(folder, "{}_{}.fbx".format(mesh_name, name)), make_skeleton, name, frames, curves,
                   events)

    return clip


def _model(path, rows, figure):
    scene = Scene()
    joints = skeleton(scene, rows)
    figure.build(scene, "Body", joints)
    scene.write(path)


# --- The attacking enemy: a beetle with a domed shell, a head with two mandibles and four legs. ---------

BEETLE = "SK_CH_AttackingEnemy"
BEETLE_JOINTS = [
    ("Root", None, (0, 0, 0)),
    ("Body", "Root", (0, 45, 0)),
    ("Head", "Body", (0, 0, 40)),
    ("Jaw_L", "Head", (-10, -6, 16)),
    ("Jaw_R", "Head", (10, -6, 16)),
    ("Leg_FL", "Body", (-28, -5, 20)),
    ("Leg_FR", "Body", (28, -5, 20)),
    ("Leg_BL", "Body", (-28, -5, -20)),
    ("Leg_BR", "Body", (28, -5, -20)),
]
BEETLE_LEGS = ["Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"]


def beetle_skeleton(scene):
    return skeleton(scene, BEETLE_JOINTS)


def beetle_body():
    at = joint_positions(BEETLE_JOINTS)
    figure = Figure(["M_Enemy", "M_EnemyDark", "M_EnemyEye"])
    shell, dark, eye = 0, 1, 2
    figure.add(shapes.place(shapes.ellipsoid((40, 26, 48), 12, 7), (0, 52, -4)), shell, "Body")
    figure.add(shapes.solid_box((-3, 50, -50), (3, 80, 40)), dark, "Body")
    figure.add(shapes.place(shapes.ellipsoid((36, 8, 42), 10, 4), (0, 36, -4)), dark, "Body")
    head = at["Head"]
    figure.add(shapes.place(shapes.ellipsoid((22, 18, 18), 10, 6), (0, head[1] + 2, head[2] + 6)), dark, "Head")
    for side, jaw in ((-1, "Jaw_L"), (1, "Jaw_R")):
        figure.add(shapes.place(shapes.ellipsoid((5, 5, 5), 6, 4), (side * 9, head[1] + 10, head[2] + 20)), eye, "Head")
        base = at[jaw]
        figure.add(shapes.place(shapes.frustum(6, 5, 0, 0, 26), base, (90, side * 25, 0)), shell, jaw)
    for leg in BEETLE_LEGS:
        side = -1 if leg.endswith("L") else 1
        base = at[leg]
        # Down and outward, ending on the ground.
        figure.add(shapes.place(shapes.frustum(6, 3, 5.5, -46, 0), base, (0, 0, side * 30)), dark, leg)
    return figure


def beetle(root):
    _model(os.path.join(root, "Meshes", BEETLE + ".fbx"), BEETLE_JOINTS, beetle_body())
    clip = _writer(os.path.join(root, "Animations"), BEETLE, beetle_skeleton)

    def legs(amount, lift):
        # Diagonal pairs step together.
        curves = {}
        for leg, phase in (("Leg_FL", 0.0), ("Leg_BR", 0.0), ("Leg_FR", 0.5), ("Leg_BL", 0.5)):
            side = -1 if leg.endswith("L") else 1
            curves[(leg, "R")] = (lambda ph, s: lambda p: (amount * wave(p, 1, ph), 0,
                                                           -s * lift * max(0.0, wave(p, 1, ph + 0.25))))(phase, side)
        return curves

    idle = {
        ("Body", "T"): lambda p: (0, 45 + 1.5 * wave(p), 0),
        ("Head", "R"): lambda p: (4 * wave(p, 1, 0.25), 5 * wave(p), 0),
        ("Jaw_L", "R"): lambda p: (0, -8 * max(0.0, wave(p, 2)), 0),
        ("Jaw_R", "R"): lambda p: (0, 8 * max(0.0, wave(p, 2)), 0),
    }
    clip("Idle", 31, idle)
    walk = legs(25, 15)
    walk[("Body", "T")] = lambda p: (0, 45 + 2.5 * abs(wave(p, 2)), 0)
    walk[("Body", "R")] = lambda p: (0, 4 * wave(p), 2 * wave(p))
    walk[("Head", "R")] = lambda p: (0, -4 * wave(p), 0)
    clip("Walk", 21, walk, {"Step_evt": ("Leg_FL", {5, 15})})
    # Surprise: rears up on the back legs with the mandibles spread.
    clip("Surprise", 16, {
        ("Body", "R"): lambda p: (-28 * arc(p), 0, 0),
        ("Body", "T"): lambda p: (0, 45 + 14 * arc(p), 0),
        ("Jaw_L", "R"): lambda p: (0, -35 * arc(p), 0),
        ("Jaw_R", "R"): lambda p: (0, 35 * arc(p), 0),
        ("Leg_FL", "R"): lambda p: (-40 * arc(p), 0, -20 * arc(p)),
        ("Leg_FR", "R"): lambda p: (-40 * arc(p), 0, 20 * arc(p)),
    })
    # Attack: rocks back, lunges with the head and snaps the mandibles shut.
    clip("Attack", 18, {
        ("Body", "R"): lambda p: (-12 * pulse(p, 0, 0.4) + 18 * pulse(p, 0.35, 0.9), 0, 0),
        ("Body", "T"): lambda p: (0, 45, -8 * pulse(p, 0, 0.4) + 14 * pulse(p, 0.35, 0.9)),
        ("Head", "T"): lambda p: (0, 0, 40 + 16 * pulse(p, 0.35, 0.8)),
        ("Jaw_L", "R"): lambda p: (0, -40 * pulse(p, 0, 0.5) + 15 * pulse(p, 0.5, 0.8), 0),
        ("Jaw_R", "R"): lambda p: (0, 40 * pulse(p, 0, 0.5) - 15 * pulse(p, 0.5, 0.8), 0),
    })
    # Death: flips onto its back, legs curling.
    death = {
        ("Body", "R"): lambda p: (0, 0, 175 * ease(p, 0.1, 0.6)),
        ("Body", "T"): lambda p: (0, 45 + 25 * pulse(p, 0.05, 0.6) - 12 * ease(p, 0.5, 0.8), 0),
        ("Head", "R"): lambda p: (30 * ease(p, 0.5, 1), 0, 0),
    }
    for leg in BEETLE_LEGS:
        side = -1 if leg.endswith("L") else 1
        death[(leg, "R")] = (lambda s: lambda p: (0, 0, -s * 70 * ease(p, 0.5, 1)
                                                  + 8 * s * wave(p, 3) * ease(p, 0.6, 0.8)))(side)
    clip("Death", 30, death)


# --- The static enemy: a snapping plant in a pot, a one-eyed bulb on a two-piece stem. ---------------

PLANT = "SK_CH_StaticEnemy"
PLANT_JOINTS = [
    ("Root", None, (0, 0, 0)),
    ("Stem1", "Root", (0, 22, 0)),
    ("Stem2", "Stem1", (0, 45, 0)),
    ("Head", "Stem2", (0, 45, 0)),
    ("Jaw", "Head", (0, -6, 10)),
    ("Leaf_L", "Root", (-18, 22, 0)),
    ("Leaf_R", "Root", (18, 22, 0)),
]


def plant_skeleton(scene):
    return skeleton(scene, PLANT_JOINTS)


def plant_body():
    at = joint_positions(PLANT_JOINTS)
    figure = Figure(["M_EnemyStatic", "M_EnemyDark", "M_EnemyEye"])
    skin, dark, eye = 0, 1, 2
    figure.add(shapes.frustum(10, 26, 34, 0, 24), dark, "Root")
    figure.add(shapes.frustum(10, 7, 9, 22, 68), skin, "Stem1")
    figure.add(shapes.frustum(10, 6, 7, 66, 114), skin, "Stem2")
    for side, leaf in ((-1, "Leaf_L"), (1, "Leaf_R")):
        base = at[leaf]
        figure.add(shapes.place(shapes.ellipsoid((26, 3, 11), 8, 4), (base[0] + side * 22, base[1] + 6, 0),
                                (0, 0, -side * 20)), skin, leaf)
    head = at["Head"]
    figure.add(shapes.place(shapes.ellipsoid((28, 22, 27), 12, 7), (0, head[1] + 12, 0)), skin, "Head")
    figure.add(shapes.place(shapes.ellipsoid((12, 12, 7), 8, 5), (0, head[1] + 18, 24)), eye, "Head")
    for angle in (-60, -20, 20, 60):
        figure.add(shapes.place(shapes.frustum(6, 5, 0, 0, 16), (0, head[1] + 30, -4), (-25, 0, angle)), dark,
                   "Head")
    jaw = at["Jaw"]
    figure.add(shapes.place(shapes.ellipsoid((24, 7, 22), 10, 4), (0, jaw[1] - 2, jaw[2] + 4)), dark, "Jaw")
    for tooth in (-14, -5, 5, 14):
        figure.add(shapes.place(shapes.frustum(4, 2.5, 0, 0, 8), (tooth, jaw[1] + 4, jaw[2] + 18)), eye, "Jaw")
    return figure


def plant(root):
    _model(os.path.join(root, "Meshes", PLANT + ".fbx"), PLANT_JOINTS, plant_body())
    clip = _writer(os.path.join(root, "Animations"), PLANT, plant_skeleton)
    sway = {
        ("Stem1", "R"): lambda p: (3 * wave(p, 1, 0.25), 0, 5 * wave(p)),
        ("Stem2", "R"): lambda p: (3 * wave(p, 1, 0.5), 0, 7 * wave(p, 1, 0.15)),
        ("Head", "R"): lambda p: (4 * wave(p, 2), 10 * wave(p), 0),
        ("Jaw", "R"): lambda p: (8 * max(0.0, wave(p, 2)), 0, 0),
        ("Leaf_L", "R"): lambda p: (0, 0, 6 * wave(p)),
        ("Leaf_R", "R"): lambda p: (0, 0, -6 * wave(p)),
    }
    clip("Idle", 41, sway)
    # It never walks; the walk is a restless sway.
    clip("Walk", 21, sway)
    # Surprise: stretches up tall, jaw wide, leaves raised.
    clip("Surprise", 16, {
        ("Stem1", "R"): lambda p: (-12 * arc(p), 0, 0),
        ("Stem2", "T"): lambda p: (0, 45 + 12 * arc(p), 0),
        ("Head", "T"): lambda p: (0, 45 + 8 * arc(p), 0),
        ("Jaw", "R"): lambda p: (45 * arc(p), 0, 0),
        ("Leaf_L", "R"): lambda p: (0, 0, -40 * arc(p)),
        ("Leaf_R", "R"): lambda p: (0, 0, 40 * arc(p)),
    })
    # Attack: draws back and snaps forward at the player.
    clip("Attack", 18, {
        ("Stem1", "R"): lambda p: (-15 * pulse(p, 0, 0.4) + 25 * pulse(p, 0.35, 0.9), 0, 0),
        ("Stem2", "R"): lambda p: (-20 * pulse(p, 0, 0.4) + 35 * pulse(p, 0.35, 0.9), 0, 0),
        ("Head", "R"): lambda p: (15 * pulse(p, 0.35, 0.9), 0, 0),
        ("Jaw", "R"): lambda p: (55 * pulse(p, 0, 0.6), 0, 0),
    })
    # Death: wilts, the stem folding over and the head dropping to the ground.
    clip("Death", 30, {
        ("Stem1", "R"): lambda p: (0, 0, 55 * ease(p, 0, 0.7)),
        ("Stem2", "R"): lambda p: (20 * ease(p, 0.2, 0.8), 0, 45 * ease(p, 0.2, 0.9)),
        ("Head", "R"): lambda p: (35 * ease(p, 0.4, 1), 0, 0),
        ("Jaw", "R"): lambda p: (30 * ease(p, 0.5, 1), 0, 0),
        ("Leaf_L", "R"): lambda p: (0, 0, 25 * ease(p)),
        ("Leaf_R", "R"): lambda p: (0, 0, -25 * ease(p)),
    })


# --- The fleeing enemy: a round hopper with long ears, big eyes and a tail. -------------------------

HOPPER = "SK_CH_FleeingEnemy"
HOPPER_JOINTS = [
    ("Root", None, (0, 0, 0)),
    ("Hips", "Root", (0, 30, 0)),
    ("Leg_L", "Hips", (-10, 0, 0)),
    ("Leg_R", "Hips", (10, 0, 0)),
    ("Body", "Hips", (0, 30, 0)),
    ("Head", "Body", (0, 30, 0)),
    ("Ear_L", "Head", (-8, 18, -2)),
    ("Ear_R", "Head", (8, 18, -2)),
]


def hopper_skeleton(scene):
    return skeleton(scene, HOPPER_JOINTS)


def hopper_body():
    at = joint_positions(HOPPER_JOINTS)
    figure = Figure(["M_EnemyFleeing", "M_EnemyDark", "M_EnemyEye"])
    fur, dark, eye = 0, 1, 2
    for side, leg in ((-1, "Leg_L"), (1, "Leg_R")):
        x = at[leg][0]
        figure.add(shapes.place(shapes.frustum(6, 5, 6.5, 6, 32), (x, 0, 0)), fur, leg)
        figure.add(shapes.place(shapes.ellipsoid((7, 4, 11), 6, 4), (x, 4, 5)), dark, leg)
    figure.add(shapes.place(shapes.ellipsoid((21, 25, 19), 10, 6), (0, 56, 0)),
               fur, lambda p: {"Hips": 1.0} if p[1] < 50 else {"Body": 1.0})
    figure.add(shapes.place(shapes.ellipsoid((13, 15, 5), 8, 4), (0, 54, 16)), dark, "Body")
    figure.add(shapes.place(shapes.ellipsoid((8, 8, 8), 6, 4), (0, 42, -20)), dark, "Hips")
    head = at["Head"]
    figure.add(shapes.place(shapes.ellipsoid((17, 15, 16), 10, 6), (0, head[1] + 4, 3)), fur, "Head")
    for side, ear in ((-1, "Ear_L"), (1, "Ear_R")):
        figure.add(shapes.place(shapes.ellipsoid((7, 6, 6), 6, 4), (side * 7, head[1] + 8, 15)), eye, "Head")
        base = at[ear]
        figure.add(shapes.place(shapes.ellipsoid((4, 17, 7), 6, 5), (base[0] + side * 2, base[1] + 15, base[2]),
                                (0, 0, -side * 12)), fur, ear)
    return figure


def hopper(root):
    _model(os.path.join(root, "Meshes", HOPPER + ".fbx"), HOPPER_JOINTS, hopper_body())
    clip = _writer(os.path.join(root, "Animations"), HOPPER, hopper_skeleton)
    clip("Idle", 31, {
        ("Body", "R"): lambda p: (0, 0, 6 * wave(p)),
        ("Head", "R"): lambda p: (3 * wave(p, 2), 8 * wave(p), 0),
        ("Ear_L", "R"): lambda p: (8 * max(0.0, wave(p, 2)), 0, -5),
        ("Ear_R", "R"): lambda p: (8 * max(0.0, wave(p, 2, 0.3)), 0, 5),
        ("Hips", "T"): lambda p: (0, 30 + 1.0 * wave(p, 2), 0),
    })
    # Hopping run: both legs kick back together, the ears stream behind.
    clip("Walk", 21, {
        ("Hips", "T"): lambda p: (0, 30 + 12 * abs(wave(p)), 0),
        ("Leg_L", "R"): lambda p: (30 * wave(p), 0, 0),
        ("Leg_R", "R"): lambda p: (-30 * wave(p), 0, 0),
        ("Body", "R"): lambda p: (15 + 5 * wave(p, 2), 0, 0),
        ("Ear_L", "R"): lambda p: (55 + 10 * wave(p, 2), 0, -10),
        ("Ear_R", "R"): lambda p: (55 + 10 * wave(p, 2, 0.2), 0, 10),
    }, {"Step_evt": ("Leg_L", {5, 15})})
    # Surprise: a jump on the spot, ears bolt upright and spread.
    clip("Surprise", 13, {
        ("Hips", "T"): lambda p: (0, 30 + 22 * arc(p), 0),
        ("Body", "R"): lambda p: (-25 * arc(p), 0, 0),
        ("Head", "T"): lambda p: (0, 30 + 6 * arc(p), 0),
        ("Ear_L", "R"): lambda p: (-15 * arc(p), 0, 25 * arc(p)),
        ("Ear_R", "R"): lambda p: (-15 * arc(p), 0, -25 * arc(p)),
        ("Leg_L", "R"): lambda p: (25 * arc(p), 0, 0),
        ("Leg_R", "R"): lambda p: (25 * arc(p), 0, 0),
    })
    # Cornered: a headbutt.
    clip("Attack", 15, {
        ("Body", "R"): lambda p: (-15 * pulse(p, 0, 0.4) + 35 * pulse(p, 0.35, 0.9), 0, 0),
        ("Head", "R"): lambda p: (20 * pulse(p, 0.35, 0.9), 0, 0),
        ("Ear_L", "R"): lambda p: (60 * pulse(p, 0.3, 1), 0, 0),
        ("Ear_R", "R"): lambda p: (60 * pulse(p, 0.3, 1), 0, 0),
    })
    # Death: topples onto its side, ears flopping.
    clip("Death", 21, {
        ("Hips", "R"): lambda p: (0, 0, 85 * ease(p, 0, 0.7)),
        ("Hips", "T"): lambda p: (0, 30 - 14 * ease(p, 0, 0.7), 0),
        ("Ear_L", "R"): lambda p: (40 * ease(p, 0.5, 1), 0, -30 * ease(p, 0.5, 1)),
        ("Ear_R", "R"): lambda p: (40 * ease(p, 0.5, 1), 0, 30 * ease(p, 0.5, 1)),
        ("Leg_L", "R"): lambda p: (-30 * ease(p, 0.3, 0.8), 0, 0),
    })


def generate(root):
    beetle(root)
    plant(root)
    hopper(root)
