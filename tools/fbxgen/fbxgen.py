#!/usr/bin/env python3
"""Generates the sample FBX models of the asset root.

Usage: fbxgen.py OUTPUT_ASSET_DIR

Writes below the output folder: Meshes/SM_Crate.fbx; the gameplay props in Meshes/Gameplay (the
collectible, the crewmate pod whole and broken, the three ship pieces, the checkpoint post, the cloud
card) and the flame's sweep cone Meshes/TestMeshes/VFX_Test_Cone2.fbx (props.py); the skinned player
(player.py), the three enemies (enemies.py) and the crewmate (crewmate.py) in Meshes with their clips in
Animations, one file per clip named <mesh>_<clip>.fbx; and Levels/lv02/lv02_NavMesh.fbx from the level
file (navmesh.py).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fbxwriter import Scene  # noqa: E402
import crewmate  # noqa: E402
import enemies  # noqa: E402
import navmesh  # noqa: E402
import player  # noqa: E402
import props  # noqa: E402
import shapes  # noqa: E402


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


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    for folder in ("Meshes", "Meshes/Gameplay", "Meshes/TestMeshes", "Animations", "Levels/lv02"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    crate(os.path.join(root, "Meshes", "SM_Crate.fbx"))
    gameplay_models(root)
    props.generate(root)
    player.generate(root)
    enemies.generate(root)
    crewmate.generate(root)
    level = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "EngineAssets", "Levels", "lv02",
                         "lv02_Level.json")
    navmesh.write(level, "lv02", os.path.join(root, "Levels", "lv02", "lv02_NavMesh.fbx"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
