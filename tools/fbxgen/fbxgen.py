#!/usr/bin/env python3
"""Generates the sample FBX models of the asset root.

Usage: fbxgen.py OUTPUT_ASSET_DIR

Writes Meshes/SM_Crate.fbx, Meshes/SK_Player.fbx, Animations/SK_Player_Idle.fbx,
Animations/SK_Player_Run.fbx and Levels/lv02/lv02_NavMesh.fbx below the output folder.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fbxwriter import Scene  # noqa: E402
import shapes  # noqa: E402

SOCKETS = {
    # socket name: (joint, translation)
    "thruster_socket": ("Spine", (0, 10, -25)),
    "speedline_l_socket": ("Arm_L", (-20, 0, 0)),
    "speedline_r_socket": ("Arm_R", (20, 0, 0)),
    "fireStarter_socket": ("Head", (0, 10, 20)),
}

HEIGHTS = [0, 50, 100, 150, 200]


def player_skeleton(scene):
    """Root > Hips > (Leg_L, Leg_R, Spine > (Head, Arm_L, Arm_R)), with the four sockets."""
    joints = {}
    joints["Root"] = scene.model("Root", "skeleton")
    joints["Hips"] = scene.model("Hips", "skeleton", joints["Root"], (0, 100, 0))
    joints["Leg_L"] = scene.model("Leg_L", "skeleton", joints["Hips"], (-12, 0, 0))
    joints["Leg_R"] = scene.model("Leg_R", "skeleton", joints["Hips"], (12, 0, 0))
    joints["Spine"] = scene.model("Spine", "skeleton", joints["Hips"], (0, 50, 0))
    joints["Head"] = scene.model("Head", "skeleton", joints["Spine"], (0, 50, 0))
    joints["Arm_L"] = scene.model("Arm_L", "skeleton", joints["Spine"], (-25, 30, 0))
    joints["Arm_R"] = scene.model("Arm_R", "skeleton", joints["Spine"], (25, 30, 0))
    for name, (joint, offset) in SOCKETS.items():
        scene.model(name, "null", joints[joint], offset)
    return joints


def crate(path):
    scene = Scene()
    node = scene.model("SM_Crate", "mesh")
    node.mesh = shapes.box((-50, 0, -50), (50, 100, 50))
    node.materials.append(scene.material("M_Crate", {"DiffuseColor": ("T_Crate_C.dds", "Textures\\T_Crate_C.dds")}))
    scene.write(path)


def player(path):
    scene = Scene()
    joints = player_skeleton(scene)
    body = scene.model("Body", "mesh")
    body.mesh = shapes.column(20, HEIGHTS)
    body.materials.append(scene.material("M_Player"))
    # Weights by ring: legs (by side) below the hips, the hips, then blends up the spine to the head.
    ring_weights = [None, None, {"Hips": 1.0}, {"Hips": 0.5, "Spine": 0.5}, {"Spine": 0.3, "Head": 0.7}]
    clusters = {}
    for point, position in enumerate(body.mesh.points):
        weights = ring_weights[point // 4] or {"Leg_L" if position[0] < 0 else "Leg_R": 1.0}
        for joint, weight in weights.items():
            clusters.setdefault(joint, {})[point] = weight
    for joint in joints:
        if joint in clusters:
            body.mesh.clusters.append((joints[joint], clusters[joint]))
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


def navmesh(path):
    scene = Scene()
    node = scene.model("lv02_NavMesh", "mesh")
    # A 10 x 10 grid of 2 m cells with a 2 x 2 hole in the middle for an obstacle.
    node.mesh = shapes.grid(10, 10, 200, skip={(4, 4), (4, 5), (5, 4), (5, 5)})
    scene.write(path)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    for folder in ("Meshes", "Animations", "Levels/lv02"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    crate(os.path.join(root, "Meshes", "SM_Crate.fbx"))
    player(os.path.join(root, "Meshes", "SK_Player.fbx"))
    player_animation(os.path.join(root, "Animations", "SK_Player_Idle.fbx"), "Idle", 31, 0, {15})
    player_animation(os.path.join(root, "Animations", "SK_Player_Run.fbx"), "Run", 21, 6, {5, 15})
    navmesh(os.path.join(root, "Levels", "lv02", "lv02_NavMesh.fbx"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
