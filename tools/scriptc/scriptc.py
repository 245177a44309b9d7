#!/usr/bin/env python3
"""Compiles a script graph written as JSON into the BSON graph file the engine reads.

The JSON has the graph file's own layout ("variables", "nodes", "pins", "edges", "custom"). Byte arrays
("value" of variables and pins, "custom" of nodes) may be written as lists of byte numbers, or, for
readability, as an object with one key naming the value's type:
  {"Float": 2.5}  {"Integer": 2}  {"Boolean": true}  {"String": "Hi"}
  {"Vector2": [x, y]}  {"Vector3": [x, y, z]}  {"Vector4": [x, y, z, w]}
  {"Timeline": {"keys": [[time, value], ...], "length": 1.0, "time": 0.0, "playing": false, "direction": 1}}
Usage: scriptc.py input.json output.data
"""
import json
import struct
import sys

CURVE_SCALE = 100000.0


class ScriptError(Exception):
    pass


def typed_bytes(value):
    if not isinstance(value, dict) or len(value) != 1:
        raise ScriptError(f"a typed value is an object with one key: {value!r}")
    (kind, data), = value.items()
    if kind == "Float":
        return struct.pack("<f", float(data))
    if kind == "Integer":
        return struct.pack("<i", int(data))
    if kind == "Boolean":
        return struct.pack("<?", bool(data))
    if kind == "String":
        return str(data).encode("utf-8")
    if kind in ("Vector2", "Vector3", "Vector4"):
        width = int(kind[-1])
        if not isinstance(data, list) or len(data) != width:
            raise ScriptError(f"{kind} needs {width} numbers")
        return struct.pack(f"<{width}f", *[float(x) for x in data])
    if kind == "Timeline":
        keys = data.get("keys", [[0.0, 0.0], [1.0, 1.0]])
        out = struct.pack("<IfI", 1, CURVE_SCALE, len(keys))
        for time, val in keys:
            if not 0.0 <= float(time) <= 1.0:
                raise ScriptError("timeline key times lie in [0, 1]")
            out += struct.pack("<If", int(float(time) * CURVE_SCALE), float(val))
        out += struct.pack("<ff?i", float(data.get("length", 1.0)), float(data.get("time", 0.0)),
                           bool(data.get("playing", False)), int(data.get("direction", 1)))
        return out
    raise ScriptError(f"unknown value type {kind!r}")


def byte_array(value):
    if isinstance(value, list):
        for b in value:
            if not isinstance(b, int) or isinstance(b, bool) or not 0 <= b <= 255:
                raise ScriptError(f"a byte array holds numbers 0 to 255: {value!r}")
        return list(value)
    return list(typed_bytes(value))


def normalise(graph):
    """Turns the typed shorthands into byte arrays, in place."""
    for variable in graph.get("variables", []):
        variable["value"] = byte_array(variable["value"])
    for node in graph.get("nodes", []):
        for pin in node.get("pins", []):
            if "value" in pin:
                pin["value"] = byte_array(pin["value"])
        if "custom" in node:
            node["custom"] = byte_array(node["custom"])
    return graph


def bson_element(key, value):
    name = key.encode("utf-8") + b"\x00"
    if isinstance(value, bool):
        return b"\x08" + name + (b"\x01" if value else b"\x00")
    if isinstance(value, int):
        if -2**31 <= value < 2**31:
            return b"\x10" + name + struct.pack("<i", value)
        return b"\x12" + name + struct.pack("<q", value)
    if isinstance(value, float):
        return b"\x01" + name + struct.pack("<d", value)
    if isinstance(value, str):
        data = value.encode("utf-8") + b"\x00"
        return b"\x02" + name + struct.pack("<i", len(data)) + data
    if isinstance(value, dict):
        return b"\x03" + name + bson_document(value)
    if isinstance(value, list):
        return b"\x04" + name + bson_document({str(i): v for i, v in enumerate(value)})
    raise ScriptError(f"cannot store {value!r} in a graph file")


def bson_document(mapping):
    body = b"".join(bson_element(k, v) for k, v in mapping.items()) + b"\x00"
    return struct.pack("<i", len(body) + 4) + body


def compile_file(source, target):
    with open(source, encoding="utf-8") as f:
        graph = json.load(f)
    if not isinstance(graph, dict):
        raise ScriptError("a script is one JSON object")
    data = bson_document(normalise(graph))
    with open(target, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        compile_file(argv[1], argv[2])
    except (OSError, ValueError, KeyError, TypeError, ScriptError) as error:
        print(f"scriptc: {argv[1]}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
