#!/usr/bin/env python3
"""Generates the sample FBX models of the asset root.

Usage: fbxgen.py OUTPUT_ASSET_DIR

Writes Meshes/SM_Crate.fbx, the gameplay models Meshes/Gameplay/SM_Collectable_01.fbx and
Meshes/Gameplay/SM_Pod_Broken.fbx, the skinned player Meshes/SK_Player.fbx with its clips
Animations/SK_Player_{Idle,Run,Jump,Glide,Attack}.fbx, the skinned fleeing enemy
Meshes/SK_CH_FleeingEnemy.fbx with its clips Animations/SK_CH_FleeingEnemy_{Idle,Walk,Surprise,Death}.fbx,
and Levels/lv02/lv02_NavMesh.fbx (from the level file, see navmesh.py) below the output folder.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fbxwriter import Scene  # noqa: E402
import navmesh  # noqa: E402
import shapes  # noqa: E402

SOCKETS = {
    # socket name: (joint, translation)
    "thruster_socket": ("Spine", (0, 10, -25)),
    "speedline_l_socket": ("Arm_L", (-20, 0, 0)),
    "speedline_r_socket": ("Arm_R", (20, 0, 0)),
    "fireStarter_socket": ("Head", (0, 10, 20)),
}

HEIGHTS = [0, 50, 100, 150, 200]


PLAYER_JOINTS = [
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

ENEMY_JOINTS = [
    ("Root", None, (0, 0, 0)),
    ("Hips", "Root", (0, 30, 0)),
    ("Leg_L", "Hips", (-10, 0, 0)),
    ("Leg_R", "Hips", (10, 0, 0)),
    ("Body", "Hips", (0, 30, 0)),
    ("Head", "Body", (0, 30, 0)),
]


def skeleton(scene, rows):
    """The joints of (name, parent name, translation) rows, made in row order."""
    joints = {}
    for name, parent, translation in rows:
        joints[name] = scene.model(name, "skeleton", joints[parent] if parent else None, translation)
    return joints


def player_skeleton(scene):
    """Root > Hips > (Leg_L, Leg_R, Spine > (Head, Arm_L, Arm_R)), with the four sockets."""
    joints = skeleton(scene, PLAYER_JOINTS)
    for name, (joint, offset) in SOCKETS.items():
        scene.model(name, "null", joints[joint], offset)
    return joints


def enemy_skeleton(scene):
    """Root > Hips > (Leg_L, Leg_R, Body > Head)."""
    return skeleton(scene, ENEMY_JOINTS)


def skinned_column(scene, joints, name, material, half_width, heights, ring_weights):
    """A column skinned ring by ring; a ring weighted None follows the leg on its side."""
    body = scene.model(name, "mesh")
    body.mesh = shapes.column(half_width, heights)
    body.materials.append(scene.material(material))
    clusters = {}
    for point, position in enumerate(body.mesh.points):
        weights = ring_weights[point // 4] or {"Leg_L" if position[0] < 0 else "Leg_R": 1.0}
        for joint, weight in weights.items():
            clusters.setdefault(joint, {})[point] = weight
    for joint in joints:
        if joint in clusters:
            body.mesh.clusters.append((joints[joint], clusters[joint]))


def crate(path):
    scene = Scene()
    node = scene.model("SM_Crate", "mesh")
    node.mesh = shapes.box((-50, 0, -50), (50, 100, 50))
    node.materials.append(scene.material("M_Crate", {"DiffuseColor": ("T_Crate_C.dds", "Textures\\T_Crate_C.dds")}))
    scene.write(path)


def box_model(path, name, minimum, maximum, materials):
    scene = Scene()
    node = scene.model(name, "mesh")
    node.mesh = shapes.box(minimum, maximum)
    for material in materials:
        node.materials.append(scene.material(material, {}))
    scene.write(path)


def gameplay_models(root):
    folder = os.path.join(root, "Meshes", "Gameplay")
    # The scrap pickup the collectible manager gives the collectibles that chests and enemies hold.
    box_model(os.path.join(folder, "SM_Collectable_01.fbx"), "CM_Collectable_01", (-15, 0, -15), (15, 30, 15),
              ["MI_Trim_01_Deffered"])
    # An opened crewmate pod: a low base with the shell gone, shown for pods rescued on an earlier visit.
    box_model(os.path.join(folder, "SM_Pod_Broken.fbx"), "CM_Pod_Broken", (-60, 0, -60), (60, 40, 60),
              ["MI_Leaf_Deffered", "MI_PodOuter_Deffered"])


def player(path):
    scene = Scene()
    joints = player_skeleton(scene)
    # Weights by ring: legs (by side) below the hips, the hips, then blends up the spine to the head.
    ring_weights = [None, None, {"Hips": 1.0}, {"Hips": 0.5, "Spine": 0.5}, {"Spine": 0.3, "Head": 0.7}]
    skinned_column(scene, joints, "Body", "M_Player", 20, HEIGHTS, ring_weights)
    scene.write(path)


def player_animation(path, name, frames, stride, footsteps):
    scene = Scene()
    joints = player_skeleton(scene)
    step = scene.model("Footstep_evt", "null", joints["Leg_L"])
    stack = scene.stack(name, 0, frames - 1)
    phase = lambda f: 2.0 * math.pi * f / (frames - 1)  # noqa: E731
    scene.curve(stack, joints["Spine"], "R", {f: (0, 0, 8 * math.sin(phase(f))) for f in range(frames)})
    scene.curve(stack, joints["Hips"], "T", {f: (0, 100 + stride * abs(math.sin(phase(f))), 0) for f in range(frames)})
    scene.curve(stack, joints["Leg_L"], "R", {f: (30 * math.sin(phase(f)) * (stride > 0), 0, 0) for f in range(frames)})
    scene.curve(stack, joints["Leg_R"], "R", {f: (-30 * math.sin(phase(f)) * (stride > 0), 0, 0) for f in range(frames)})
    scene.curve(stack, step, "T", {f: (0, 1 if f in footsteps else 0, 0) for f in range(frames)})
    scene.write(path)


def clip(path, make_skeleton, name, frames, curves):
    """A clip of the skeleton: curves maps (joint, "T"|"R") to a function of the frame's phase in [0, 1]."""
    scene = Scene()
    joints = make_skeleton(scene)
    stack = scene.stack(name, 0, frames - 1)
    for (joint, channel), value in curves.items():
        scene.curve(stack, joints[joint], channel, {f: value(f / (frames - 1)) for f in range(frames)})
    scene.write(path)


def wave(phase, cycles=1):
    return math.sin(2.0 * math.pi * cycles * phase)


def player_clips(root):
    """Jump (once), glide (looping) and the flame attack of the upper body (looping)."""
    folder = os.path.join(root, "Animations")
    clip(os.path.join(folder, "SK_Player_Jump.fbx"), player_skeleton, "Jump", 15, {
        ("Hips", "T"): lambda p: (0, 100 + 20 * math.sin(math.pi * p), 0),
        ("Leg_L", "R"): lambda p: (-50 * math.sin(math.pi * p), 0, 0),
        ("Leg_R", "R"): lambda p: (-35 * math.sin(math.pi * p), 0, 0),
        ("Spine", "R"): lambda p: (15 * math.sin(math.pi * p), 0, 0),
    })
    clip(os.path.join(folder, "SK_Player_Glide.fbx"), player_skeleton, "Glide", 21, {
        ("Spine", "R"): lambda p: (55 + 5 * wave(p), 0, 0),
        ("Leg_L", "R"): lambda p: (-30 + 5 * wave(p), 0, 0),
        ("Leg_R", "R"): lambda p: (-30 - 5 * wave(p), 0, 0),
        ("Arm_L", "R"): lambda p: (0, 0, 80 + 6 * wave(p)),
        ("Arm_R", "R"): lambda p: (0, 0, -80 - 6 * wave(p)),
    })
    clip(os.path.join(folder, "SK_Player_Attack.fbx"), player_skeleton, "Attack", 11, {
        ("Spine", "R"): lambda p: (20, 15 * wave(p), 0),
        ("Head", "R"): lambda p: (-15, 0, 0),
        ("Arm_R", "R"): lambda p: (-80 + 10 * wave(p, 2), 0, 0),
    })


def enemy(root):
    """The fleeing enemy: a short skinned column and its idle, walk, surprise and death clips."""
    scene = Scene()
    joints = enemy_skeleton(scene)
    ring_weights = [None, {"Hips": 1.0}, {"Hips": 0.4, "Body": 0.6}, {"Body": 0.2, "Head": 0.8}]
    skinned_column(scene, joints, "EnemyBody", "M_Enemy", 15, [0, 30, 60, 90], ring_weights)
    scene.write(os.path.join(root, "Meshes", "SK_CH_FleeingEnemy.fbx"))

    folder = os.path.join(root, "Animations")
    name = "SK_CH_FleeingEnemy_{}.fbx"
    clip(os.path.join(folder, name.format("Idle")), enemy_skeleton, "Idle", 31, {
        ("Body", "R"): lambda p: (0, 0, 6 * wave(p)),
    })
    clip(os.path.join(folder, name.format("Walk")), enemy_skeleton, "Walk", 21, {
        ("Hips", "T"): lambda p: (0, 30 + 3 * abs(wave(p)), 0),
        ("Leg_L", "R"): lambda p: (25 * wave(p), 0, 0),
        ("Leg_R", "R"): lambda p: (-25 * wave(p), 0, 0),
    })
    clip(os.path.join(folder, name.format("Surprise")), enemy_skeleton, "Surprise", 13, {
        ("Body", "R"): lambda p: (-25 * math.sin(math.pi * p), 0, 0),
        ("Head", "T"): lambda p: (0, 30 + 10 * math.sin(math.pi * p), 0),
    })
    clip(os.path.join(folder, name.format("Death")), enemy_skeleton, "Death", 21, {
        ("Hips", "R"): lambda p: (85 * p, 0, 0),
        ("Hips", "T"): lambda p: (0, 30 - 20 * p, 0),
    })


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    for folder in ("Meshes", "Meshes/Gameplay", "Animations", "Levels/lv02"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    crate(os.path.join(root, "Meshes", "SM_Crate.fbx"))
    gameplay_models(root)
    player(os.path.join(root, "Meshes", "SK_Player.fbx"))
    player_animation(os.path.join(root, "Animations", "SK_Player_Idle.fbx"), "Idle", 31, 0, {15})
    player_animation(os.path.join(root, "Animations", "SK_Player_Run.fbx"), "Run", 21, 6, {5, 15})
    player_clips(root)
    enemy(root)
    level = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "EngineAssets", "Levels", "lv02",
                         "lv02_Level.json")
    navmesh.write(level, "lv02", os.path.join(root, "Levels", "lv02", "lv02_NavMesh.fbx"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
