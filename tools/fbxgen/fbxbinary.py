"""Re-encodes the ASCII FBX 7.4 text this generator writes as binary FBX 7.4.

The ASCII records are parsed back into a tree; each value then takes the binary type the format gives
that record (ids as 64-bit integers, property values by their declared type, arrays by record name).
"""

import re
import struct
import zlib

MAGIC = b"Kaydara FBX Binary  \x00\x1a\x00"
VERSION = 7400

DOUBLE_ARRAYS = {"Vertices", "Normals", "Tangents", "Binormals", "UV", "Colors", "Weights", "Transform",
                 "TransformLink"}
INT_ARRAYS = {"PolygonVertexIndex", "UVIndex", "Materials", "Indexes", "KeyAttrFlags", "KeyAttrRefCount"}
LONG_ARRAYS = {"KeyTime"}
FLOAT_ARRAYS = {"KeyValueFloat", "KeyAttrDataFloat"}
BYTE_ARRAYS = {"Image"}  # array type 'c', one byte per element
DOUBLE_RECORDS = {"Default", "Link_DeformAcuracy"}
INTEGER_PROPERTY_TYPES = {"int", "enum", "Integer", "bool", "Bool"}
OBJECT_RECORDS = {"NodeAttribute", "Model", "Geometry", "Material", "Texture", "LayeredTexture", "Deformer",
                  "AnimationStack", "AnimationLayer", "AnimationCurveNode", "AnimationCurve"}

TOKEN = re.compile(r'\s*(?:;[^\n]*\n|"([^"]*)"|([^\s,{}:"]+):|([^\s,{}:"]+)|(\{)|(\})|(,))')


class Record:
    def __init__(self, name):
        self.name = name
        self.values = []  # ("s", text) or ("n", text) or ("array", [texts])
        self.children = []
        self.scoped = False  # written with braces, even if empty


def parse(text):
    root = Record("")
    stack = [root]
    current = None
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            if text[pos:].strip() == "":
                break
            raise ValueError("cannot parse at %d" % pos)
        pos = m.end()
        string, key, word, opening, closing, _ = m.groups()
        if key is not None:
            current = Record(key)
            stack[-1].children.append(current)
        elif string is not None:
            current.values.append(("s", string))
        elif word is not None:
            current.values.append(("n", word))
        elif opening:
            if current.values and current.values[-1][0] == "n" and current.values[-1][1].startswith("*"):
                end = text.index("}", pos)
                body = text[pos:end].split(":", 1)[1]
                current.values[-1] = ("array", [v for v in body.replace("\n", "").split(",") if v.strip()])
                pos = end + 1
                continue
            current.scoped = True
            stack.append(current)
        elif closing:
            stack.pop()
            current = None
    return root


def _binary_name(text):
    if "::" in text:
        cls, name = text.split("::", 1)
        return name.encode("utf-8") + b"\x00\x01" + cls.encode("utf-8")
    return text.encode("utf-8")


def _number(text, kind):
    if kind == "L":
        return b"L" + struct.pack("<q", int(text))
    if kind == "I":
        return b"I" + struct.pack("<i", int(text))
    return b"D" + struct.pack("<d", float(text))


def _properties(record, parent_name, compress):
    out = []
    values = record.values
    declared = values[1][1] if record.name == "P" and len(values) > 1 else None
    for index, (kind, value) in enumerate(values):
        if kind == "s":
            data = _binary_name(value) if index == 1 and parent_name == "Objects" else value.encode("utf-8")
            out.append(b"S" + struct.pack("<I", len(data)) + data)
        elif kind == "array":
            if record.name in DOUBLE_ARRAYS:
                code, fmt = b"d", "<d"
            elif record.name in LONG_ARRAYS:
                code, fmt = b"l", "<q"
            elif record.name in FLOAT_ARRAYS:
                code, fmt = b"f", "<f"
            elif record.name in BYTE_ARRAYS:
                code, fmt = b"c", "<B"
            else:
                code, fmt = b"i", "<i"
            conv = float if fmt in ("<d", "<f") else int
            payload = b"".join(struct.pack(fmt, conv(v)) for v in value)
            # Other tools deflate their arrays (encoding 1), as compress asks.
            encoding = 1 if compress else 0
            if compress:
                payload = zlib.compress(payload)
            out.append(code + struct.pack("<III", len(value), encoding, len(payload)) + payload)
        elif record.name == "Shading" and value in ("T", "Y"):
            out.append(b"C" + b"\x01")
        elif record.name == "P":
            kind_code = "L" if declared == "KTime" else "I" if declared in INTEGER_PROPERTY_TYPES else "D"
            out.append(_number(value, kind_code))
        elif (parent_name == "Objects" and index == 0) or record.name == "C":
            out.append(_number(value, "L"))
        elif record.name in DOUBLE_RECORDS:
            out.append(_number(value, "D"))
        elif re.fullmatch(r"-?\d+", value):
            out.append(_number(value, "I"))
        else:
            out.append(_number(value, "D"))
    return out


def _encode(record, parent_name, offset, compress):
    props = _properties(record, parent_name, compress)
    prop_bytes = b"".join(props)
    name = record.name.encode("utf-8")
    header_size = 13 + len(name)
    body_start = offset + header_size + len(prop_bytes)
    children = b""
    if record.children or record.scoped:
        position = body_start
        for child in record.children:
            encoded = _encode(child, record.name, position, compress)
            children += encoded
            position += len(encoded)
        children += b"\x00" * 13
    end = body_start + len(children)
    return struct.pack("<IIIB", end, len(props), len(prop_bytes), len(name)) + name + prop_bytes + children


def ascii_to_binary(text, compress=False):
    """The binary file; with compress, every array is deflated."""
    root = parse(text)
    out = bytearray(MAGIC + struct.pack("<I", VERSION))
    for record in root.children:
        out += _encode(record, "", len(out), compress)
    out += b"\x00" * 13
    # Footer: an id block, padding to 16 bytes, the version and the closing magic.
    out += bytes([0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66, 0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E])
    out += b"\x00" * 4
    out += b"\x00" * ((16 - len(out) % 16) % 16)
    out += struct.pack("<I", VERSION) + b"\x00" * 120
    out += bytes([0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E, 0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B])
    return bytes(out)
