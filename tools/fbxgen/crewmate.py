"""The crewmate: a stocky figure in a round helmet with a big visor and a thruster pack, and the clips of
its rescue (floating asleep in the pod, waking, talking, flying away) and of its wait at the ship."""

import os

from clips import arc, ease, pulse, wave, write_clip
from fbxwriter import Scene
from figure import Figure, joint_positions, skeleton
import shapes

JOINTS = [
    ("Root", None, (0, 0, 0)),
    ("Hips", "Root", (0, 62, 0)),
    ("Leg_L", "Hips", (-14, 0, 0)),
    ("Leg_R", "Hips", (14, 0, 0)),
    ("Spine", "Hips", (0, 38, 0)),
    ("Head", "Spine", (0, 36, 0)),
    ("Arm_L", "Spine", (-27, 24, 0)),
    ("Arm_R", "Spine", (27, 24, 0)),
]

SOCKETS = {"thruster_socket": ("Spine", (0, 0, -30))}

MATERIALS = ["M_Crewmate", "M_CrewmateHelmet", "M_CrewmateVisor"]
SUIT, HELMET, VISOR = 0, 1, 2

# Frame events: the rescue's dialogue starts when the crewmate has stood up, the flight when it has
# crouched and pushed off.
WAKE_UP_FRAMES = 36
DIALOGUE_START_FRAME = 30
FLY_AWAY_FRAMES = 30
FLY_AWAY_START_FRAME = 18


def make_skeleton(scene):
    joints = skeleton(scene, JOINTS)
    for name, (joint, offset) in SOCKETS.items():
        scene.model(name, "null", joints[joint], offset)
    return joints


def body():
    at = joint_positions(JOINTS)
    figure = Figure(MATERIALS)
    for side, leg, arm in ((-1, "Leg_L", "Arm_L"), (1, "Leg_R", "Arm_R")):
        x = at[leg][0]
        figure.add(shapes.place(shapes.frustum(8, 9, 11, 10, 62), (x, 0, 0)), SUIT, leg)
        figure.add(shapes.place(shapes.ellipsoid((11, 7, 15), 8, 4), (x, 7, 4)), HELMET, leg)
        shoulder = at[arm]
        ax = shoulder[0] + side * 9
        figure.add(shapes.place(shapes.frustum(8, 8, 10, -44, 4), (ax, shoulder[1], 0)), SUIT, arm)
        figure.add(shapes.place(shapes.ellipsoid((10, 10, 10), 6, 4), (ax, shoulder[1] - 50, 0)), HELMET, arm)
    # A round body: wider than the player's, with a pale belly plate.
    figure.add(shapes.place(shapes.ellipsoid((32, 38, 26), 10, 6), (0, 96, 0)),
               SUIT, lambda p: {"Hips": 1.0} if p[1] < 84 else {"Spine": 1.0})
    figure.add(shapes.place(shapes.ellipsoid((18, 16, 6), 8, 4), (0, 92, 23)), HELMET, "Spine")
    figure.add(shapes.solid_box((-18, 78, -40), (18, 124, -18)), HELMET, "Spine")
    figure.add(shapes.place(shapes.frustum(8, 5, 8, -12, 0), (0, 78, -29)), VISOR, "Spine")
    # The helmet: a big white ball with a dark visor and a short antenna.
    figure.add(shapes.place(shapes.ellipsoid((30, 28, 29), 12, 8), (0, 158, 0)), HELMET, "Head")
    figure.add(shapes.place(shapes.ellipsoid((22, 15, 10), 10, 5), (0, 160, 21)), VISOR, "Head")
    figure.add(shapes.place(shapes.frustum(6, 2, 2, 180, 196), (12, 0, 0)), HELMET, "Head")
    figure.add(shapes.place(shapes.ellipsoid((5, 5, 5), 6, 4), (12, 198, 0)), VISOR, "Head")
    return figure


def model(path):
    scene = Scene()
    joints = make_skeleton(scene)
    body().build(scene, "Body", joints)
    scene.write(path)


# Curled up asleep: knees drawn in, arms folded, head bowed.
CURLED = {"Spine": (35, 0, 0), "Head": (25, 0, 0), "Leg_L": (-80, 0, 0), "Leg_R": (-80, 0, 0),
          "Arm_L": (-60, 0, 25), "Arm_R": (-60, 0, -25)}


def curled(joint, weight):
    return tuple(v * weight for v in CURLED[joint])


def clips(folder):
    def clip(name, frames, curves, events=None):
        write_clip(os.path.join(folder, "SK_CH_Crewmate_{}.fbx".format(name)), make_skeleton, name, frames, curves,
                   events)

    # Asleep in the pod, bobbing slowly.
    floating = {(joint, "R"): (lambda j: lambda p: curled(j, 1.0))(joint) for joint in CURLED}
    floating[("Hips", "T")] = lambda p: (0, 62 + 6 * wave(p), 0)
    floating[("Spine", "R")] = lambda p: (35 + 4 * wave(p), 0, 0)
    clip("Floating", 41, floating)

    # Uncurls, stretches, and stands ready to talk; the dialogue starts near the end.
    def unfold(joint):
        return lambda p: curled(joint, 1.0 - ease(p, 0.1, 0.7))

    waking = {(joint, "R"): unfold(joint) for joint in CURLED}
    waking[("Arm_L", "R")] = lambda p: tuple(a + b for a, b in zip(curled("Arm_L", 1 - ease(p, 0.1, 0.5)),
                                                                        (0, 0, -110 * pulse(p, 0.4, 0.85))))
    waking[("Arm_R", "R")] = lambda p: tuple(a + b for a, b in zip(curled("Arm_R", 1 - ease(p, 0.1, 0.5)),
                                                                        (0, 0, 110 * pulse(p, 0.4, 0.85))))
    waking[("Hips", "T")] = lambda p: (0, 62 + 8 * pulse(p, 0.3, 0.9), 0)
    clip("WakeUp", WAKE_UP_FRAMES, waking, {"DialogueStart_evt": ("Head", {DIALOGUE_START_FRAME})})

    # Talking: nods and gestures with one hand.
    clip("DialogueIdle", 31, {
        ("Head", "R"): lambda p: (6 * wave(p, 2), 8 * wave(p), 0),
        ("Arm_R", "R"): lambda p: (-50 - 15 * wave(p, 2), 0, 15),
        ("Arm_L", "R"): lambda p: (0, 0, -8 - 3 * wave(p)),
        ("Spine", "R"): lambda p: (0, 6 * wave(p), 0),
        ("Hips", "T"): lambda p: (0, 62 + 1.5 * wave(p, 2), 0),
    })

    # Crouch, push off with the arms thrown up; the flight begins as it leaves the ground.
    clip("FlyAway", FLY_AWAY_FRAMES, {
        ("Hips", "T"): lambda p: (0, 62 - 16 * pulse(p, 0, 0.6) + 20 * ease(p, 0.55, 1), 0),
        ("Spine", "R"): lambda p: (30 * pulse(p, 0, 0.6), 0, 0),
        ("Leg_L", "R"): lambda p: (-40 * pulse(p, 0, 0.6) + 15 * ease(p, 0.6, 1), 0, 0),
        ("Leg_R", "R"): lambda p: (-40 * pulse(p, 0, 0.6) + 15 * ease(p, 0.6, 1), 0, 0),
        ("Arm_L", "R"): lambda p: (40 * pulse(p, 0, 0.6), 0, -160 * ease(p, 0.5, 0.8)),
        ("Arm_R", "R"): lambda p: (40 * pulse(p, 0, 0.6), 0, 160 * ease(p, 0.5, 0.8)),
    }, {"FlyAwayStart_evt": ("Spine", {FLY_AWAY_START_FRAME})})

    # In flight: arms up, legs trailing.
    clip("Flying", 21, {
        ("Arm_L", "R"): lambda p: (0, 0, -160 - 5 * wave(p)),
        ("Arm_R", "R"): lambda p: (0, 0, 160 + 5 * wave(p)),
        ("Leg_L", "R"): lambda p: (15 + 5 * wave(p), 0, 0),
        ("Leg_R", "R"): lambda p: (15 - 5 * wave(p), 0, 0),
    })

    # Waiting at the ship: waving to the player.
    clip("Wave", 31, {
        ("Arm_R", "R"): lambda p: (0, 0, 150 + 20 * wave(p, 2)),
        ("Arm_L", "R"): lambda p: (0, 0, -8),
        ("Spine", "R"): lambda p: (0, 0, -5 * arc(p)),
        ("Head", "R"): lambda p: (-5, 0, 5 * wave(p)),
    })


def generate(root):
    model(os.path.join(root, "Meshes", "SK_CH_Crewmate.fbx"))
    clips(os.path.join(root, "Animations"))
