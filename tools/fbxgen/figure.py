"""Builds one mesh node from solids: each part has a material slot and follows one joint, or blends
between joints by a weight function, so a character is a set of rigid pieces riding its skeleton."""

from fbxwriter import Mesh
import shapes


def skeleton(scene, rows):
    """The joints of (name, parent name, translation) rows, made in row order."""
    joints = {}
    for name, parent, translation in rows:
        joints[name] = scene.model(name, "skeleton", joints[parent] if parent else None, translation)
    return joints


def joint_positions(rows):
    """Bind-pose position of every joint of (name, parent, translation) rows (the joints are not turned)."""
    positions = {}
    for name, parent, translation in rows:
        base = positions[parent] if parent else (0, 0, 0)
        positions[name] = tuple(base[k] + translation[k] for k in range(3))
    return positions


class Figure:
    """Parts of one mesh: add(solid, slot, weights), then build(scene, name) makes the node."""

    def __init__(self, materials):
        self.materials = list(materials)
        self.points = []
        self.polygons = []
        self.slots = []
        self.weights = []  # per point: {joint name: weight}, or None for an unskinned prop

    def add(self, solid, slot=0, weights=None):
        """weights: a joint name, a {joint: weight} map, or a function of the point giving such a map."""
        points, polygons = solid
        base = len(self.points)
        for p in points:
            self.points.append(p)
            if weights is None:
                self.weights.append(None)
            elif isinstance(weights, str):
                self.weights.append({weights: 1.0})
            elif callable(weights):
                self.weights.append(weights(p))
            else:
                self.weights.append(dict(weights))
        for poly in polygons:
            self.polygons.append([base + i for i in poly])
            self.slots.append(slot)
        return self

    def triangle_count(self):
        return sum(len(p) - 2 for p in self.polygons)

    def build(self, scene, name, joints=None):
        node = scene.model(name, "mesh")
        mesh = shapes.finish(Mesh(list(self.points), [list(p) for p in self.polygons]))
        if len(self.materials) > 1:
            mesh.polygon_materials = list(self.slots)
        node.mesh = mesh
        for material in self.materials:
            node.materials.append(scene.material(material))
        if joints:
            clusters = {}
            for point, weights in enumerate(self.weights):
                total = sum(weights.values())
                for joint, weight in weights.items():
                    if weight > 0:
                        clusters.setdefault(joint, {})[point] = weight / total
            # Clusters in skeleton order, so the files do not depend on the parts' order.
            for joint_name, joint in joints.items():
                if joint_name in clusters:
                    mesh.clusters.append((joint, clusters[joint_name]))
        return node

