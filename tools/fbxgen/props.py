"""Static models: the crewmate pod whole and broken open, the crashed ship in three pieces, the checkpoint
post, the cloud card and the flame ability's sweep cone."""

import os

from fbxwriter import Mesh, Scene
from figure import Figure
import shapes

# The flame's sweep shape: a flattened cone cut short, its narrow end at the origin, opening along +Z (the
# player's forward). The flame sweeps it from 50 in front of the player, so it burns what stands up to 2.5 m
# ahead and, up close, what stands well to either side (an enemy halfway to the player's flank within a
# step and a half); a person flames an enemy that has come up close without first turning to face it
# squarely. It is flatter than it is wide, so that placed 100 above the player's feet it stays clear of the
# floor: the flame takes only the nearest thing it touches, and the floor would hide every enemy.
CONE_LENGTH = 200
CONE_NEAR_RADIUS = 70
CONE_FAR_RADIUS = 95
CONE_FLATTENING = 0.7


def _write(path, name, figure):
    scene = Scene()
    figure.build(scene, name)
    scene.write(path)


def pod():
    """A capsule standing on a flared base: a shell with ribs, a dome, a window on its front and a beacon."""
    figure = Figure(["M_Pod", "M_PodGlass"])
    shell, glass = 0, 1
    figure.add(shapes.frustum(12, 62, 52, 0, 24), shell)
    figure.add(shapes.frustum(12, 50, 50, 22, 138), shell)
    figure.add(shapes.place(shapes.ellipsoid((50, 46, 50), 12, 8), (0, 138, 0)), shell)
    figure.add(shapes.place(shapes.ellipsoid((30, 42, 10), 10, 6), (0, 96, 44)), glass)
    for x, z in ((54, 0), (-54, 0), (0, -54)):
        figure.add(shapes.solid_box((x - 4, 10, z - 4), (x + 4, 150, z + 4)), shell)
    for angle in (0, 120, 240):
        figure.add(shapes.place(shapes.solid_box((-4, 0, 48), (4, 40, 78)), rotation=(0, angle + 60, 0)), shell)
    figure.add(shapes.frustum(8, 4, 4, 180, 196), shell)
    figure.add(shapes.place(shapes.ellipsoid((8, 8, 8), 8, 5), (0, 200, 0)), glass)
    return figure


def broken_pod():
    """An opened pod: the base with the shell's lower rim torn into shards, and scattered leaves around it.
    Slot 0 is the leaves, slot 1 the pod's outer shell, as the game gives the two materials."""
    figure = Figure(["MI_Leaf_Deffered", "MI_PodOuter_Deffered"])
    leaf, shell = 0, 1
    figure.add(shapes.frustum(12, 62, 52, 0, 24), shell)
    heights = [52, 30, 68, 40, 24, 58, 36, 74, 28, 46]
    for i, height in enumerate(heights):
        angle = 36 * i
        figure.add(shapes.place(shapes.solid_box((-14, 0, -3), (14, height, 3)), (0, 20, 0),
                                (-12 - (i % 3) * 6, angle, 0)), shell)
    for i, (x, z) in enumerate(((80, 20), (-70, 50), (30, -85), (-60, -60), (95, -40))):
        figure.add(shapes.place(shapes.ellipsoid((16, 2, 8), 6, 3), (x, 2, z), (0, 40 * i, 0)), leaf)
    return figure


# The ship: a hull, two swept wings on three landing legs, and two engines with a tail fin, built standing
# ready on its legs, nose forward (+z). Once the crew is home the game turns every static ship piece about its
# origin (210 degrees about z, then 3 about x, then 180 about y, each about the world's axis) and lowers it
# 1450. Every piece's geometry therefore sits off the origin by one offset: the level places the origin so
# that the turned and lowered pieces stand on the pad, and where the level places them, the same turn undone
# leaves the ship lying on its back, nose in the ground, as it crashed.
SHIP_LEG_HEIGHT = 70
SHIP_PIVOT_OFFSET = (15.0, 580.0, 155.0)


def _ship_part(solid, lift=SHIP_LEG_HEIGHT):
    return shapes.place(shapes.place(solid, (0, lift, 0)), SHIP_PIVOT_OFFSET)


def ship_hull():
    figure = Figure(["M_Ship", "M_ShipGlass"])
    metal, glass = 0, 1
    figure.add(_ship_part(shapes.place(shapes.ellipsoid((130, 110, 430), 14, 9), (0, 130, 0))), metal)
    figure.add(_ship_part(shapes.place(shapes.ellipsoid((72, 52, 130), 12, 6), (0, 212, 170))), glass)
    figure.add(_ship_part(shapes.place(shapes.frustum(10, 40, 0, 0, 90), (0, 125, 420), (90, 0, 0))), metal)
    figure.add(_ship_part(shapes.solid_box((-140, 120, -120), (140, 136, 140))), metal)
    return figure


# Where the landing legs stand (x, z) and the height each reaches into the hull or wing above it.
SHIP_LEGS = ((0, 300, 60), (-270, -120, 120), (270, -120, 120))


def ship_wings():
    figure = Figure(["M_Ship", "M_ShipDark"])
    metal, dark = 0, 1
    for side in (-1, 1):
        wing = [(side * x, z) for x, z in ((110, -200), (110, 90), (540, -110), (540, -190))]
        tip = [(side * x, z) for x, z in ((500, -125), (540, -112), (540, -190), (500, -190))]
        figure.add(_ship_part(shapes.prism(wing, 116, 136)), metal)
        figure.add(_ship_part(shapes.prism(tip, 112, 140)), dark)
    for x, z, top in SHIP_LEGS:
        figure.add(_ship_part(shapes.place(shapes.frustum(8, 8, 8, 6, top + 10), (x, 0, z)), 0), dark)
        figure.add(_ship_part(shapes.place(shapes.frustum(8, 30, 24, 0, 8), (x, 0, z)), 0), dark)
    return figure


def ship_engine():
    figure = Figure(["M_Ship", "M_ShipDark", "M_ShipGlow"])
    metal, dark, glow = 0, 1, 2
    for x in (-95, 95):
        figure.add(_ship_part(shapes.place(shapes.frustum(12, 52, 58, 0, 170), (x, 150, -440), (90, 0, 0))), metal)
        figure.add(_ship_part(shapes.place(shapes.frustum(12, 40, 50, -40, 0), (x, 150, -440), (90, 0, 0))), dark)
        figure.add(_ship_part(shapes.place(shapes.ellipsoid((36, 36, 6), 12, 4), (x, 150, -478))), glow)
        figure.add(_ship_part(shapes.solid_box((x - 10 if x > 0 else 0, 140, -380),
                                               (0 if x > 0 else x + 10, 160, -300))), dark)
    # A tail fin standing on the back of the hull: its outline is (height, z), turned upright.
    fin = [(150, -460), (150, -300), (300, -420), (300, -470)]
    figure.add(_ship_part(shapes.place(shapes.prism(fin, -8, 8), rotation=(0, 0, 90))), dark)
    return figure


def checkpoint_post():
    """A lamp post that marks a checkpoint: a plinth, a slim pole with a pennant toward +x and a glowing
    lamp on top. The checkpoint's own trigger stays invisible; a pair of posts stands at its ends."""
    figure = Figure(["M_Ship", "M_CheckpointGlow"])
    metal, glow = 0, 1
    figure.add(shapes.frustum(8, 42, 30, 0, 30), metal)
    figure.add(shapes.frustum(8, 9, 7, 30, 300), metal)
    figure.add(shapes.prism([(8, -4), (8, 4), (90, 2), (90, -2)], 230, 290), glow)
    figure.add(shapes.frustum(8, 16, 22, 296, 306), metal)
    figure.add(shapes.place(shapes.ellipsoid((24, 30, 24), 10, 6), (0, 334, 0)), glow)
    return figure


# A cloud card's size: four times as wide as high, as its texture, and large enough to read as a bank of
# clouds from the thousands of units its layer keeps it away from the player.
CLOUD_WIDTH = 6000
CLOUD_HEIGHT = 1500


def cloud_card(path):
    """One upright quad centred on its origin, facing +z: the cloud component turns that axis toward the
    player. The texture's top row lies at the top edge (the importer flips v)."""
    w, h = CLOUD_WIDTH / 2, CLOUD_HEIGHT / 2
    mesh = Mesh([(w, -h, 0), (w, h, 0), (-w, h, 0), (-w, -h, 0)], [[0, 1, 2, 3]])
    mesh.normals = [(0, 0, 1)] * 4
    mesh.uv_sets = [[(x / CLOUD_WIDTH + 0.5, y / CLOUD_HEIGHT + 0.5) for x, y, _ in mesh.points]]
    scene = Scene()
    node = scene.model("SM_CloudCard", "mesh")
    node.mesh = mesh
    node.materials.append(scene.material("M_Cloud"))
    scene.write(path)


def cone():
    figure = Figure(["M_Default"])
    frustum = shapes.frustum(12, CONE_NEAR_RADIUS, CONE_FAR_RADIUS, 0, CONE_LENGTH, scale_z=CONE_FLATTENING)
    figure.add(shapes.place(frustum, rotation=(90, 0, 0)))
    return figure


def generate(root):
    gameplay = os.path.join(root, "Meshes", "Gameplay")
    _write(os.path.join(gameplay, "SM_Pod.fbx"), "SM_Pod", pod())
    _write(os.path.join(gameplay, "SM_Pod_Broken.fbx"), "CM_Pod_Broken", broken_pod())
    _write(os.path.join(gameplay, "SM_Ship_Hull.fbx"), "SM_Ship_Hull", ship_hull())
    _write(os.path.join(gameplay, "SM_Ship_Wings.fbx"), "SM_Ship_Wings", ship_wings())
    _write(os.path.join(gameplay, "SM_Ship_Engine.fbx"), "SM_Ship_Engine", ship_engine())
    _write(os.path.join(gameplay, "SM_Checkpoint.fbx"), "SM_Checkpoint", checkpoint_post())
    cloud_card(os.path.join(gameplay, "SM_CloudCard.fbx"))
    _write(os.path.join(root, "Meshes", "TestMeshes", "VFX_Test_Cone2.fbx"), "VFX_Test_Cone2", cone())
