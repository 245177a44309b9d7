"""Writes small scenes as ASCII FBX 7.4 files.

A scene is a tree of models (null, skeleton, mesh, LOD group), optional meshes with normals, UVs,
colours, tangents, per-polygon materials and skins, materials with file textures, and animation stacks
whose curves are keyed per frame. Only the records our importer reads are written.
"""

import math

KTIME_PER_SECOND = 46186158000

# Time modes by frame rate (the FBX time-mode enumeration).
TIME_MODES = {120: 1, 100: 2, 60: 3, 50: 4, 48: 5, 30: 6, 25: 10, 24: 11, 1000: 12, 96: 15, 72: 16}

MODEL_CLASSES = {"null": "Null", "skeleton": "LimbNode", "mesh": "Mesh", "lodgroup": "LodGroup"}


def euler_xyz_matrix(rotation_degrees):
    """Row-vector rotation matrix of FBX Euler XYZ angles (X applied first, then Y, then Z)."""
    rx, ry, rz = (math.radians(a) for a in rotation_degrees)
    cx, sx, cy, sy, cz, sz = math.cos(rx), math.sin(rx), math.cos(ry), math.sin(ry), math.cos(rz), math.sin(rz)
    mx = [[1, 0, 0], [0, cx, sx], [0, -sx, cx]]
    my = [[cy, 0, -sy], [0, 1, 0], [sy, 0, cy]]
    mz = [[cz, sz, 0], [-sz, cz, 0], [0, 0, 1]]
    return mat3_mul(mat3_mul(mx, my), mz)


def mat3_mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]


def trs_matrix(translation, rotation, scaling):
    """Row-vector 4x4 (translation in row 3) of scale, then rotation, then translation."""
    rot = euler_xyz_matrix(rotation)
    rows = [[rot[r][c] * scaling[r] for c in range(3)] + [0.0] for r in range(3)]
    rows.append([float(translation[0]), float(translation[1]), float(translation[2]), 1.0])
    return rows


def mat4_mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def mat4_inverse(m):
    """Inverse of a 4x4 matrix by Gauss-Jordan elimination with partial pivoting."""
    a = [list(map(float, row)) + [1.0 if r == c else 0.0 for c in range(4)] for r, row in enumerate(m)]
    for col in range(4):
        pivot = max(range(col, 4), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(4):
            if r != col and a[r][col] != 0.0:
                f = a[r][col]
                a[r] = [v - f * pv for v, pv in zip(a[r], a[col])]
    return [row[4:] for row in a]


def fmt(value):
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, int):
        return str(value)
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


class Model:
    def __init__(self, scene, uid, name, kind, parent, translation, rotation, scaling):
        self.scene = scene
        self.uid = uid
        self.name = name
        self.kind = kind
        self.parent = parent
        self.translation = list(translation)
        self.rotation = list(rotation)
        self.scaling = list(scaling)
        self.mesh = None
        self.materials = []
        self.lod_thresholds = []

    def local_matrix(self):
        return trs_matrix(self.translation, self.rotation, self.scaling)

    def global_matrix(self):
        local = self.local_matrix()
        return mat4_mul(local, self.parent.global_matrix()) if self.parent else local


class Mesh:
    """Control points, polygons (lists of control-point indices) and per-polygon-vertex attributes."""

    def __init__(self, points, polygons):
        self.points = points
        self.polygons = polygons
        self.normals = None  # one per polygon vertex
        self.tangents = None
        self.binormals = None
        self.uv_sets = []  # each: list of (u, v), one per polygon vertex
        self.colours = None  # one (r, g, b, a) per polygon vertex
        self.polygon_materials = None  # one slot per polygon
        self.clusters = []  # (bone model, {control point: weight})


class Scene:
    def __init__(self, frame_rate=30, up="y", unit_scale=1.0):
        self.frame_rate = frame_rate
        self.up = up
        self.unit_scale = unit_scale
        self.models = []
        self.materials = []
        self.stacks = []
        self._next_uid = 1000
        self.thumbnail = None  # bytes of an embedded thumbnail image, written in the header extension
        self.extra_connections = []  # (child, parent) model pairs beyond each model's own parent

    def uid(self):
        self._next_uid += 1
        return self._next_uid

    def model(self, name, kind, parent=None, translation=(0, 0, 0), rotation=(0, 0, 0), scaling=(1, 1, 1)):
        m = Model(self, self.uid(), name, kind, parent, translation, rotation, scaling)
        self.models.append(m)
        return m

    def material(self, name, textures=None, layered=None):
        """textures: property name -> (file name, relative file name); layered: property names whose
        texture goes through a layered texture."""
        entry = {"uid": self.uid(), "name": name, "textures": dict(textures or {}), "layered": set(layered or [])}
        self.materials.append(entry)
        return entry

    def stack(self, name, first_frame, last_frame):
        """An animation stack; add curves with curve(stack, model, "T"|"R"|"S", frame -> (x, y, z))."""
        entry = {"uid": self.uid(), "layer": self.uid(), "name": name, "first": first_frame,
                 "last": last_frame, "curves": []}
        self.stacks.append(entry)
        return entry

    def curve(self, stack, model, channel, values):
        stack["curves"].append((model, channel, values))

    def connect(self, child, parent):
        """A further parent connection of a model (files from other tools; a model has one parent)."""
        self.extra_connections.append((child, parent))

    # ---------------------------------------------------------------------------------------------
    def axis_settings(self):
        if self.up == "z":
            # Z up, -Y towards the viewer, X right.
            return dict(UpAxis=2, UpAxisSign=1, FrontAxis=1, FrontAxisSign=-1, CoordAxis=0, CoordAxisSign=1)
        # Y up, X right, -Z towards the viewer: the engine's own left-handed axes.
        return dict(UpAxis=1, UpAxisSign=1, FrontAxis=2, FrontAxisSign=-1, CoordAxis=0, CoordAxisSign=1)

    def write(self, path, binary=False, compress=False):
        out = []
        w = out.append
        w("; FBX 7.4.0 project file")
        w("; written by fbxgen")
        w("FBXHeaderExtension:  {")
        w("\tFBXHeaderVersion: 1003")
        w("\tFBXVersion: 7400")
        w('\tCreator: "fbxgen"')
        if self.thumbnail is not None:
            w("\tThumbnail:  {")
            self._array(w, "\t\t", "Image", list(self.thumbnail))
            w("\t}")
        w("}")
        self._write_global_settings(w)
        w("Objects:  {")
        connections = []
        for m in self.models:
            self._write_model(w, m, connections)
        for mat in self.materials:
            self._write_material(w, mat, connections)
        for st in self.stacks:
            self._write_stack(w, st, connections)
        w("}")
        for child, parent in self.extra_connections:
            connections.append('C: "OO",%d,%d' % (child.uid, parent.uid if parent else 0))
        w("Connections:  {")
        for c in connections:
            w("\t" + c)
        w("}")
        w("Takes:  {")
        w('\tCurrent: ""')
        w("}")
        text = "\n".join(out) + "\n"
        if binary:
            from fbxbinary import ascii_to_binary

            with open(path, "wb") as f:
                f.write(ascii_to_binary(text, compress))
        else:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)

    def _write_global_settings(self, w):
        axes = self.axis_settings()
        w("GlobalSettings:  {")
        w("\tVersion: 1000")
        w("\tProperties70:  {")
        for key, value in axes.items():
            w('\t\tP: "%s", "int", "Integer", "",%d' % (key, value))
        w('\t\tP: "OriginalUpAxis", "int", "Integer", "",%d' % axes["UpAxis"])
        w('\t\tP: "OriginalUpAxisSign", "int", "Integer", "",1')
        w('\t\tP: "UnitScaleFactor", "double", "Number", "",%s' % fmt(self.unit_scale))
        w('\t\tP: "OriginalUnitScaleFactor", "double", "Number", "",%s' % fmt(self.unit_scale))
        w('\t\tP: "TimeMode", "enum", "", "",%d' % TIME_MODES.get(self.frame_rate, 14))
        w('\t\tP: "CustomFrameRate", "double", "Number", "",%s' % fmt(float(self.frame_rate)))
        first = min((s["first"] for s in self.stacks), default=0)
        last = max((s["last"] for s in self.stacks), default=0)
        w('\t\tP: "TimeSpanStart", "KTime", "Time", "",%d' % self.ktime(first))
        w('\t\tP: "TimeSpanStop", "KTime", "Time", "",%d' % self.ktime(last))
        w("\t}")
        w("}")

    def ktime(self, frame):
        return frame * KTIME_PER_SECOND // self.frame_rate

    @staticmethod
    def _array(w, indent, name, values):
        w("%s%s: *%d {" % (indent, name, len(values)))
        w("%s\ta: %s" % (indent, ",".join(fmt(v) for v in values)))
        w("%s}" % indent)

    def _write_model(self, w, m, connections):
        cls = MODEL_CLASSES[m.kind]
        if m.kind == "skeleton":
            attr = self.uid()
            w('\tNodeAttribute: %d, "NodeAttribute::%s", "LimbNode" {' % (attr, m.name))
            w('\t\tTypeFlags: "Skeleton"')
            w("\t}")
            connections.append('C: "OO",%d,%d' % (attr, m.uid))
        elif m.kind == "null":
            attr = self.uid()
            w('\tNodeAttribute: %d, "NodeAttribute::%s", "Null" {' % (attr, m.name))
            w('\t\tTypeFlags: "Null"')
            w("\t}")
            connections.append('C: "OO",%d,%d' % (attr, m.uid))
        elif m.kind == "lodgroup":
            attr = self.uid()
            w('\tNodeAttribute: %d, "NodeAttribute::%s", "LodGroup" {' % (attr, m.name))
            w("\t\tProperties70:  {")
            for i, t in enumerate(m.lod_thresholds):
                w('\t\t\tP: "Thresholds|Level%d", "Distance", "", "",%s,"cm"' % (i, fmt(t)))
            w("\t\t}")
            w('\t\tTypeFlags: "LodGroup"')
            w("\t}")
            connections.append('C: "OO",%d,%d' % (attr, m.uid))
        w('\tModel: %d, "Model::%s", "%s" {' % (m.uid, m.name, cls))
        w("\t\tVersion: 232")
        w("\t\tProperties70:  {")
        w('\t\t\tP: "Lcl Translation", "Lcl Translation", "", "A",%s' % ",".join(fmt(v) for v in m.translation))
        w('\t\t\tP: "Lcl Rotation", "Lcl Rotation", "", "A",%s' % ",".join(fmt(v) for v in m.rotation))
        w('\t\t\tP: "Lcl Scaling", "Lcl Scaling", "", "A",%s' % ",".join(fmt(v) for v in m.scaling))
        w("\t\t}")
        w("\t\tShading: T")
        w('\t\tCulling: "CullingOff"')
        w("\t}")
        connections.append('C: "OO",%d,%d' % (m.uid, m.parent.uid if m.parent else 0))
        if m.mesh is not None:
            self._write_geometry(w, m, connections)
        for mat in m.materials:
            connections.append('C: "OO",%d,%d' % (mat["uid"], m.uid))

    def _write_geometry(self, w, m, connections):
        mesh = m.mesh
        geo = self.uid()
        w('\tGeometry: %d, "Geometry::%s", "Mesh" {' % (geo, m.name))
        self._array(w, "\t\t", "Vertices", [c for p in mesh.points for c in p])
        indices = []
        for poly in mesh.polygons:
            indices.extend(poly[:-1])
            indices.append(-poly[-1] - 1)
        self._array(w, "\t\t", "PolygonVertexIndex", indices)
        w("\t\tGeometryVersion: 124")
        layer = []
        for name, values, key in (("Normal", mesh.normals, "Normals"), ("Tangent", mesh.tangents, "Tangents"),
                                  ("Binormal", mesh.binormals, "Binormals")):
            if values is None:
                continue
            w("\t\tLayerElement%s: 0 {" % name)
            w("\t\t\tVersion: 101")
            w('\t\t\tName: ""')
            w('\t\t\tMappingInformationType: "ByPolygonVertex"')
            w('\t\t\tReferenceInformationType: "Direct"')
            self._array(w, "\t\t\t", key, [c for v in values for c in v])
            w("\t\t}")
            layer.append(("LayerElement" + name, 0))
        for s, uvs in enumerate(mesh.uv_sets):
            w("\t\tLayerElementUV: %d {" % s)
            w("\t\t\tVersion: 101")
            w('\t\t\tName: "UVSet%d"' % s)
            w('\t\t\tMappingInformationType: "ByPolygonVertex"')
            w('\t\t\tReferenceInformationType: "IndexToDirect"')
            self._array(w, "\t\t\t", "UV", [c for uv in uvs for c in uv])
            self._array(w, "\t\t\t", "UVIndex", list(range(len(uvs))))
            w("\t\t}")
            layer.append(("LayerElementUV", s))
        if mesh.colours is not None:
            w("\t\tLayerElementColor: 0 {")
            w("\t\t\tVersion: 101")
            w('\t\t\tName: "Colours"')
            w('\t\t\tMappingInformationType: "ByPolygonVertex"')
            w('\t\t\tReferenceInformationType: "Direct"')
            self._array(w, "\t\t\t", "Colors", [c for col in mesh.colours for c in col])
            w("\t\t}")
            layer.append(("LayerElementColor", 0))
        if m.materials:
            slots = mesh.polygon_materials
            w("\t\tLayerElementMaterial: 0 {")
            w("\t\t\tVersion: 101")
            w('\t\t\tName: ""')
            if slots is None:
                w('\t\t\tMappingInformationType: "AllSame"')
                slots = [0]
            else:
                w('\t\t\tMappingInformationType: "ByPolygon"')
            w('\t\t\tReferenceInformationType: "IndexToDirect"')
            self._array(w, "\t\t\t", "Materials", slots)
            w("\t\t}")
            layer.append(("LayerElementMaterial", 0))
        # Extra UV sets live in their own layers; everything else in layer 0.
        layers = {}
        for kind, index in layer:
            layers.setdefault(index if kind == "LayerElementUV" else 0, []).append((kind, index))
        for number in sorted(layers):
            w("\t\tLayer: %d {" % number)
            w("\t\t\tVersion: 100")
            for kind, index in layers[number]:
                w("\t\t\tLayerElement:  {")
                w('\t\t\t\tType: "%s"' % kind)
                w("\t\t\t\tTypedIndex: %d" % index)
                w("\t\t\t}")
            w("\t\t}")
        w("\t}")
        connections.append('C: "OO",%d,%d' % (geo, m.uid))
        if mesh.clusters:
            skin = self.uid()
            w('\tDeformer: %d, "Deformer::%s_Skin", "Skin" {' % (skin, m.name))
            w("\t\tVersion: 101")
            w("\t\tLink_DeformAcuracy: 50")
            w("\t}")
            connections.append('C: "OO",%d,%d' % (skin, geo))
            mesh_global = m.global_matrix()
            for bone, weights in mesh.clusters:
                cluster = self.uid()
                w('\tDeformer: %d, "SubDeformer::%s", "Cluster" {' % (cluster, bone.name))
                w("\t\tVersion: 100")
                w('\t\tUserData: "", ""')
                points = sorted(weights)
                self._array(w, "\t\t", "Indexes", points)
                self._array(w, "\t\t", "Weights", [weights[p] for p in points])
                # The file keeps the mesh's bind transform relative to the bone (the inverse bind
                # matrix), and the bone's own bind transform.
                link = bone.global_matrix()
                relative = mat4_mul(mesh_global, mat4_inverse(link))
                self._array(w, "\t\t", "Transform", [v for row in relative for v in row])
                self._array(w, "\t\t", "TransformLink", [v for row in link for v in row])
                w("\t}")
                connections.append('C: "OO",%d,%d' % (cluster, skin))
                connections.append('C: "OO",%d,%d' % (bone.uid, cluster))

    def _write_material(self, w, mat, connections):
        w('\tMaterial: %d, "Material::%s", "" {' % (mat["uid"], mat["name"]))
        w("\t\tVersion: 102")
        w('\t\tShadingModel: "phong"')
        w("\t\tMultiLayer: 0")
        w("\t\tProperties70:  {")
        w('\t\t\tP: "DiffuseColor", "Color", "", "A",0.8,0.8,0.8')
        w("\t\t}")
        w("\t}")
        for prop, (file_name, relative) in mat["textures"].items():
            tex = self.uid()
            w('\tTexture: %d, "Texture::%s_%s", "" {' % (tex, mat["name"], prop))
            w('\t\tType: "TextureVideoClip"')
            w("\t\tVersion: 202")
            w('\t\tTextureName: "Texture::%s_%s"' % (mat["name"], prop))
            w('\t\tFileName: "%s"' % file_name)
            w('\t\tRelativeFilename: "%s"' % relative)
            w("\t}")
            if prop in mat["layered"]:
                layered = self.uid()
                w('\tLayeredTexture: %d, "LayeredTexture::%s_%s", "" {' % (layered, mat["name"], prop))
                w("\t\tLayeredTexture: 101")
                w("\t}")
                connections.append('C: "OO",%d,%d' % (tex, layered))
                connections.append('C: "OP",%d,%d, "%s"' % (layered, mat["uid"], prop))
            else:
                connections.append('C: "OP",%d,%d, "%s"' % (tex, mat["uid"], prop))

    def _write_stack(self, w, st, connections):
        w('\tAnimationStack: %d, "AnimStack::%s", "" {' % (st["uid"], st["name"]))
        w("\t\tProperties70:  {")
        w('\t\t\tP: "LocalStart", "KTime", "Time", "",%d' % self.ktime(st["first"]))
        w('\t\t\tP: "LocalStop", "KTime", "Time", "",%d' % self.ktime(st["last"]))
        w('\t\t\tP: "ReferenceStart", "KTime", "Time", "",%d' % self.ktime(st["first"]))
        w('\t\t\tP: "ReferenceStop", "KTime", "Time", "",%d' % self.ktime(st["last"]))
        w("\t\t}")
        w("\t}")
        w('\tAnimationLayer: %d, "AnimLayer::BaseLayer", "" {' % st["layer"])
        w("\t}")
        connections.append('C: "OO",%d,%d' % (st["layer"], st["uid"]))
        properties = {"T": "Lcl Translation", "R": "Lcl Rotation", "S": "Lcl Scaling"}
        for model, channel, values in st["curves"]:
            node = self.uid()
            frames = sorted(values)
            first_value = values[frames[0]]
            w('\tAnimationCurveNode: %d, "AnimCurveNode::%s", "" {' % (node, channel))
            w("\t\tProperties70:  {")
            for axis, v in zip("XYZ", first_value):
                w('\t\t\tP: "d|%s", "Number", "", "A",%s' % (axis, fmt(v)))
            w("\t\t}")
            w("\t}")
            connections.append('C: "OO",%d,%d' % (node, st["layer"]))
            connections.append('C: "OP",%d,%d, "%s"' % (node, model.uid, properties[channel]))
            for a, axis in enumerate("XYZ"):
                curve = self.uid()
                w('\tAnimationCurve: %d, "AnimCurve::", "" {' % curve)
                w("\t\tDefault: %s" % fmt(first_value[a]))
                w("\t\tKeyVer: 4009")
                self._array(w, "\t\t", "KeyTime", [self.ktime(f) for f in frames])
                self._array(w, "\t\t", "KeyValueFloat", [values[f][a] for f in frames])
                self._array(w, "\t\t", "KeyAttrFlags", [24836])
                self._array(w, "\t\t", "KeyAttrDataFloat", [0, 0, 255790911, 0])
                self._array(w, "\t\t", "KeyAttrRefCount", [len(frames)])
                w("\t}")
                connections.append('C: "OP",%d,%d, "d|%s"' % (curve, node, axis))
