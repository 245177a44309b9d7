"""The player: a suited figure with a helmet and a thruster pack on eight joints, and its clips."""

import os

from clips import arc, ease, pulse, wave, write_clip
from fbxwriter import Scene
from figure import Figure, joint_positions, skeleton
import shapes

# The joint rows and sockets are what the level, the effects and the tests know the player by.
JOINTS = [
    # name, parent, translation
    ("Root", None, (0, 0, 0)),
    ("Hips", "Root", (0, 100, 0)),
    ("Leg_L", "Hips", (-12, 0, 0)),
    ("Leg_R", "Hips", (12, 0, 0)),
    ("Spine", "Hips", (0, 50, 0)),
    ("Head", "Spine", (0, 50, 0)),
    ("Arm_L", "Spine", (-25, 30, 0)),
    ("Arm_R", "Spine", (25, 30, 0)),
]

SOCKETS = {
    # socket name: (joint, translation, rotation)
    "thruster_socket": ("Spine", (0, 10, -25), (0, 0, 0)),
    "speedline_l_socket": ("Arm_L", (-20, 0, 0), (0, 0, 0)),
    "speedline_r_socket": ("Arm_R", (20, 0, 0), (0, 0, 0)),
    # The flame's effect throws its particles along the socket's Y axis and fans them out in its XY plane:
    # turned so that Y points forward, the flame shoots ahead of the player, fanned out sideways.
    "fireStarter_socket": ("Head", (0, 10, 20), (90, 0, 0)),
}

MATERIALS = ["M_Player", "M_PlayerAccent", "M_PlayerVisor"]
SUIT, ACCENT, VISOR = 0, 1, 2


def make_skeleton(scene):
    """Root > Hips > (Leg_L, Leg_R, Spine > (Head, Arm_L, Arm_R)), with the four sockets."""
    joints = skeleton(scene, JOINTS)
    for name, (joint, offset, rotation) in SOCKETS.items():
        scene.model(name, "null", joints[joint], offset, rotation)
    return joints


def body():
    """Legs and boots, belt, torso, pack, neck, helmet with visor and antenna, arms and gloves."""
    at = joint_positions(JOINTS)
    figure = Figure(MATERIALS)
    for side, leg, arm in ((-1, "Leg_L", "Arm_L"), (1, "Leg_R", "Arm_R")):
        x = at[leg][0]
        figure.add(shapes.place(shapes.frustum(8, 7, 9.5, 14, 98), (x, 0, 0)), SUIT, leg)
        figure.add(shapes.solid_box((x - 9, 0, -10), (x + 9, 16, 17)), ACCENT, leg)
        shoulder = at[arm]
        ax = shoulder[0] + side * 8
        figure.add(shapes.place(shapes.frustum(8, 6, 8, -58, 2), (ax, shoulder[1], 0)), SUIT, arm)
        figure.add(shapes.place(shapes.ellipsoid((8, 9, 8), 6, 4), (ax, shoulder[1] - 64, 1)), ACCENT, arm)
        figure.add(shapes.place(shapes.ellipsoid((11, 8, 11), 6, 4), (ax - side * 2, shoulder[1] + 2, 0)), SUIT,
                   arm)
    figure.add(shapes.frustum(8, 20, 20, 92, 110, 1.0, 0.75), ACCENT, "Hips")
    torso = {"Hips": 1.0}
    figure.add(shapes.frustum(8, 19, 25, 106, 184, 1.0, 0.72),
               SUIT, lambda p: torso if p[1] < 130 else {"Spine": 1.0})
    figure.add(shapes.solid_box((-10, 150, 16), (10, 166, 20)), ACCENT, "Spine")
    figure.add(shapes.solid_box((-15, 128, -31), (15, 176, -15)), ACCENT, "Spine")
    for nx in (-8, 8):
        figure.add(shapes.place(shapes.frustum(6, 4, 6, -10, 0), (nx, 128, -24)), VISOR, "Spine")
    figure.add(shapes.frustum(8, 8, 8, 180, 196), SUIT, "Head")
    figure.add(shapes.place(shapes.ellipsoid((21, 20, 20), 10, 7), (0, 214, 0)), SUIT, "Head")
    figure.add(shapes.place(shapes.ellipsoid((16, 9, 6), 8, 4), (0, 216, 16)), VISOR, "Head")
    figure.add(shapes.frustum(6, 1.5, 1.5, 232, 248), ACCENT, "Head")
    figure.add(shapes.place(shapes.ellipsoid((4, 4, 4), 6, 4), (0, 250, 0)), ACCENT, "Head")
    return figure


def model(path):
    scene = Scene()
    joints = make_skeleton(scene)
    body().build(scene, "Body", joints)
    scene.write(path)


def locomotion(path, name, frames, stride, footsteps):
    """Idle (no stride) and run: legs and arms swing against each other, the hips bob, a footstep
    event on the given frames. The idle starts in the bind pose."""
    swing = 1.0 if stride > 0 else 0.0
    curves = {
        ("Hips", "T"): lambda p: (0, 100 + (stride * abs(wave(p)) if swing else 1.5 * wave(p)), 0),
        ("Spine", "R"): lambda p: (12 * swing + 2 * wave(p), 0, 8 * wave(p) if swing else 1.5 * wave(p)),
        ("Leg_L", "R"): lambda p: (35 * wave(p) * swing, 0, 0),
        ("Leg_R", "R"): lambda p: (-35 * wave(p) * swing, 0, 0),
        ("Arm_L", "R"): lambda p: (-40 * wave(p) * swing, 0, -6 * swing - 3 * wave(p)),
        ("Arm_R", "R"): lambda p: (40 * wave(p) * swing, 0, 6 * swing + 3 * wave(p)),
        ("Head", "R"): lambda p: (-6 * swing + 2 * wave(p), 0, 0),
    }
    write_clip(path, make_skeleton, name, frames, curves, {"Footstep_evt": ("Leg_L", footsteps)})


def clips(folder):
    """Every clip of the player's two layers, one file each."""

    def clip(name, frames, curves):
        write_clip(os.path.join(folder, "SK_Player_{}.fbx".format(name)), make_skeleton, name, frames, curves)

    locomotion(os.path.join(folder, "SK_Player_Idle.fbx"), "Idle", 31, 0, {15})
    locomotion(os.path.join(folder, "SK_Player_Run.fbx"), "Run", 21, 6, {5, 15})
    # Take-off: crouch, push, legs tucked at the top; its last frames are the start of the fall.
    clip("Jump", 15, {
        ("Hips", "T"): lambda p: (0, 100 + 20 * arc(p), 0),
        ("Leg_L", "R"): lambda p: (-50 * arc(p), 0, 0),
        ("Leg_R", "R"): lambda p: (-35 * arc(p), 0, 0),
        ("Spine", "R"): lambda p: (15 * arc(p), 0, 0),
        ("Arm_L", "R"): lambda p: (0, 0, -60 * arc(p)),
        ("Arm_R", "R"): lambda p: (0, 0, 60 * arc(p)),
    })
    # Falling: arms up and out, legs paddling.
    clip("Fall", 21, {
        ("Arm_L", "R"): lambda p: (-20, 0, -110 - 10 * wave(p, 2)),
        ("Arm_R", "R"): lambda p: (-20, 0, 110 + 10 * wave(p, 2)),
        ("Leg_L", "R"): lambda p: (-25 + 15 * wave(p), 0, -5),
        ("Leg_R", "R"): lambda p: (-10 - 15 * wave(p), 0, 5),
        ("Head", "R"): lambda p: (-10, 0, 0),
    })
    # Gliding: leaning into the wind, arms spread like wings.
    clip("Glide", 21, {
        ("Spine", "R"): lambda p: (40 + 4 * wave(p), 0, 3 * wave(p)),
        ("Head", "R"): lambda p: (-35, 0, 0),
        ("Leg_L", "R"): lambda p: (30 + 5 * wave(p), 0, 0),
        ("Leg_R", "R"): lambda p: (30 - 5 * wave(p), 0, 0),
        ("Arm_L", "R"): lambda p: (0, 0, -85 - 6 * wave(p)),
        ("Arm_R", "R"): lambda p: (0, 0, 85 + 6 * wave(p)),
    })
    # The flame attack of the upper body: the right arm thrust forward, the torso twisting behind it.
    clip("Attack", 11, {
        ("Spine", "R"): lambda p: (10, 15 * wave(p), 0),
        ("Head", "R"): lambda p: (-10, 0, 0),
        ("Arm_R", "R"): lambda p: (-85 + 10 * wave(p, 2), 0, 0),
        ("Arm_L", "R"): lambda p: (30, 0, -15),
    })
    # Hit: thrown back and recovering.
    clip("TakeDamage", 16, {
        ("Spine", "R"): lambda p: (-30 * pulse(p, 0, 1), 0, 10 * pulse(p, 0, 0.6)),
        ("Head", "R"): lambda p: (-25 * pulse(p, 0, 0.8), 0, 0),
        ("Arm_L", "R"): lambda p: (-50 * pulse(p, 0, 1), 0, -40 * pulse(p, 0, 1)),
        ("Arm_R", "R"): lambda p: (-50 * pulse(p, 0, 1), 0, 40 * pulse(p, 0, 1)),
        ("Hips", "T"): lambda p: (0, 100 - 12 * pulse(p, 0, 1), -10 * pulse(p, 0, 1)),
    })
    # Bonked by a wall: knocked back, dizzy sway, then upright.
    clip("ChargeWall", 24, {
        ("Spine", "R"): lambda p: (-35 * pulse(p, 0, 0.5) + 8 * wave(p, 2) * (1 - ease(p, 0.6, 1)), 0,
                                   12 * wave(p, 1.5) * (1 - ease(p, 0.7, 1))),
        ("Head", "R"): lambda p: (-20 * pulse(p, 0, 0.5), 0, 20 * wave(p, 2) * (1 - ease(p, 0.7, 1))),
        ("Arm_L", "R"): lambda p: (-70 * pulse(p, 0, 0.7), 0, -30 * pulse(p, 0, 0.9)),
        ("Arm_R", "R"): lambda p: (-70 * pulse(p, 0, 0.7), 0, 30 * pulse(p, 0, 0.9)),
        ("Hips", "T"): lambda p: (0, 100 - 25 * pulse(p, 0, 0.8), -20 * pulse(p, 0, 0.8)),
        ("Leg_L", "R"): lambda p: (-40 * pulse(p, 0, 0.8), 0, 0),
        ("Leg_R", "R"): lambda p: (-20 * pulse(p, 0, 0.8), 0, 0),
    })
    # Wind-up before the dash: a low crouch, arms drawn back.
    clip("ChargeStart", 10, {
        ("Hips", "T"): lambda p: (0, 100 - 20 * ease(p), 0),
        ("Spine", "R"): lambda p: (45 * ease(p), 0, 0),
        ("Head", "R"): lambda p: (-30 * ease(p), 0, 0),
        ("Leg_L", "R"): lambda p: (-45 * ease(p), 0, 0),
        ("Leg_R", "R"): lambda p: (25 * ease(p), 0, 0),
        ("Arm_L", "R"): lambda p: (60 * ease(p), 0, -15 * ease(p)),
        ("Arm_R", "R"): lambda p: (60 * ease(p), 0, 15 * ease(p)),
    })
    # The dash: leaning far forward, arms swept back, legs pumping.
    dash = {
        ("Hips", "T"): lambda p: (0, 95 + 4 * abs(wave(p, 2)), 0),
        ("Spine", "R"): lambda p: (50, 0, 4 * wave(p)),
        ("Head", "R"): lambda p: (-40, 0, 0),
        ("Leg_L", "R"): lambda p: (-10 + 45 * wave(p), 0, 0),
        ("Leg_R", "R"): lambda p: (-10 - 45 * wave(p), 0, 0),
        ("Arm_L", "R"): lambda p: (75, 0, -20),
        ("Arm_R", "R"): lambda p: (75, 0, 20),
    }
    clip("Charge", 11, dash)
    # A long fall while charging: the dash pose with the legs tucked.
    fall_dash = dict(dash)
    fall_dash[("Leg_L", "R")] = lambda p: (-70 + 5 * wave(p), 0, 0)
    fall_dash[("Leg_R", "R")] = lambda p: (-55 - 5 * wave(p), 0, 0)
    clip("ChargeFall", 11, fall_dash)
    # Skidding to a stop from a run.
    clip("RunStop", 12, {
        ("Spine", "R"): lambda p: (-18 * arc(p), 0, 0),
        ("Hips", "T"): lambda p: (0, 100 - 10 * arc(p), 0),
        ("Leg_L", "R"): lambda p: (-35 * arc(p), 0, 0),
        ("Leg_R", "R"): lambda p: (20 * arc(p), 0, 0),
        ("Arm_L", "R"): lambda p: (-45 * arc(p), 0, -20 * arc(p)),
        ("Arm_R", "R"): lambda p: (-45 * arc(p), 0, 20 * arc(p)),
    })
    # Touch-down: knees give, then straighten.
    clip("Landing", 8, {
        ("Hips", "T"): lambda p: (0, 100 - 18 * arc(p), 0),
        ("Spine", "R"): lambda p: (20 * arc(p), 0, 0),
        ("Leg_L", "R"): lambda p: (-30 * arc(p), 0, 0),
        ("Leg_R", "R"): lambda p: (-30 * arc(p), 0, 0),
        ("Arm_L", "R"): lambda p: (0, 0, -35 * arc(p)),
        ("Arm_R", "R"): lambda p: (0, 0, 35 * arc(p)),
    })
    # Death: sinks to the knees and falls on the back.
    clip("Death", 30, {
        ("Hips", "T"): lambda p: (0, 100 - 75 * ease(p, 0, 0.7), -30 * ease(p, 0.3, 0.8)),
        ("Hips", "R"): lambda p: (-80 * ease(p, 0.3, 0.8), 0, 0),
        ("Leg_L", "R"): lambda p: (-80 * ease(p, 0, 0.4) + 70 * ease(p, 0.4, 0.8), 0, -8),
        ("Leg_R", "R"): lambda p: (-70 * ease(p, 0, 0.4) + 60 * ease(p, 0.4, 0.8), 0, 8),
        ("Spine", "R"): lambda p: (25 * pulse(p, 0, 0.6), 0, 0),
        ("Arm_L", "R"): lambda p: (0, 0, -70 * ease(p, 0.4, 0.9)),
        ("Arm_R", "R"): lambda p: (0, 0, 70 * ease(p, 0.4, 0.9)),
        ("Head", "R"): lambda p: (15 * ease(p, 0.5, 1), 20 * ease(p, 0.7, 1), 0),
    })


CLIP_NAMES = ["Idle", "Run", "Jump", "Fall", "Glide", "Attack", "TakeDamage", "ChargeWall", "ChargeStart",
              "Charge", "ChargeFall", "RunStop", "Landing", "Death"]


def generate(root):
    model(os.path.join(root, "Meshes", "SK_Player.fbx"))
    clips(os.path.join(root, "Animations"))
