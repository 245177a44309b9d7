#!/usr/bin/env python3
"""Writes the realistic character the import benchmarks read, as binary FBX 7.4.

Usage: fbxbench.py OUTPUT_DIR

SK_Realistic.fbx: a 60-joint skeleton and a skinned body of 101 rings of 100 control points (10,100
points, 10,000 quads, smooth normals, one UV set, two joints per point). SK_Realistic_Clip.fbx: the same
skeleton with a 2-second clip at 30 frames a second (61 frames, rotation curves on every joint and a
translation curve on the hips).
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fbxwriter import Mesh, Scene  # noqa: E402

RINGS = 101
SEGMENTS = 100
HEIGHT = 180.0
RADIUS = 25.0
FRAMES = 61  # 2 seconds at 30 frames a second

# Chains below the hips: name, joint count, direction of each link.
CHAINS = [("Spine", 6, (0, 12, 0)), ("Arm_L", 9, (-8, 0, 0)), ("Arm_R", 9, (8, 0, 0)),
          ("Leg_L", 8, (0, -11, 0)), ("Leg_R", 8, (0, -11, 0)), ("Finger_L", 9, (-2, -1, 0)),
          ("Finger_R", 9, (2, -1, 0))]


def skeleton(scene):
    """Root > Hips > seven chains: 60 joints, listed in creation order."""
    joints = [scene.model("Root", "skeleton")]
    hips = scene.model("Hips", "skeleton", joints[0], (0, 95, 0))
    joints.append(hips)
    for name, count, step in CHAINS:
        parent = hips
        for i in range(count):
            parent = scene.model("%s_%d" % (name, i), "skeleton", parent, step)
            joints.append(parent)
    assert len(joints) == 60
    return joints


def body():
    points, normals_by_point, uvs_by_point = [], [], []
    for ring in range(RINGS):
        y = HEIGHT * ring / (RINGS - 1)
        radius = RADIUS * (0.6 + 0.4 * math.sin(math.pi * ring / (RINGS - 1)))
        for segment in range(SEGMENTS):
            angle = 2.0 * math.pi * segment / SEGMENTS
            points.append((radius * math.cos(angle), y, radius * math.sin(angle)))
            normals_by_point.append((math.cos(angle), 0.0, math.sin(angle)))
            uvs_by_point.append((segment / SEGMENTS, ring / (RINGS - 1)))
    polygons = []
    for ring in range(RINGS - 1):
        for segment in range(SEGMENTS):
            a = ring * SEGMENTS + segment
            b = ring * SEGMENTS + (segment + 1) % SEGMENTS
            polygons.append([a, a + SEGMENTS, b + SEGMENTS, b])
    mesh = Mesh(points, polygons)
    mesh.normals = [normals_by_point[i] for polygon in polygons for i in polygon]
    mesh.uv_sets = [[uvs_by_point[i] for polygon in polygons for i in polygon]]
    return mesh


def character(path):
    scene = Scene()
    joints = skeleton(scene)
    node = scene.model("Body", "mesh")
    node.mesh = body()
    node.materials.append(scene.material("M_Body"))
    # Each ring blends between two neighbouring joints of the 60.
    clusters = {}
    for point in range(len(node.mesh.points)):
        position = (point // SEGMENTS) * (len(joints) - 1) / (RINGS - 1)
        first = int(position)
        blend = position - first
        clusters.setdefault(first, {})[point] = 1.0 - blend
        if blend > 0.0:
            clusters.setdefault(first + 1, {})[point] = blend
    for joint, weights in sorted(clusters.items()):
        node.mesh.clusters.append((joints[joint], weights))
    scene.write(path, binary=True)


def clip(path):
    scene = Scene()
    joints = skeleton(scene)
    stack = scene.stack("Walk", 0, FRAMES - 1)
    phase = lambda f: 2.0 * math.pi * f / (FRAMES - 1)  # noqa: E731
    for index, joint in enumerate(joints):
        swing = 5.0 + index % 7
        scene.curve(stack, joint, "R",
                    {f: (swing * math.sin(phase(f) + index), 0.5 * swing * math.cos(phase(f)), 0) for f in range(FRAMES)})
    scene.curve(stack, joints[1], "T", {f: (0, 95 + 4 * abs(math.sin(phase(f))), 0) for f in range(FRAMES)})
    scene.write(path, binary=True)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    character(os.path.join(argv[1], "SK_Realistic.fbx"))
    clip(os.path.join(argv[1], "SK_Realistic_Clip.fbx"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
