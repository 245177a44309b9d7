"""Writes skeletal clips: per-frame curves on the joints of a skeleton, and frame-event nodes whose
translation is non-zero on the frames where the event is active."""

import math

from fbxwriter import Scene


def write_clip(path, make_skeleton, name, frames, curves, events=None):
    """curves maps (joint, "T"|"R") to a function of the phase p in [0, 1] over the clip; events maps an
    event node name (ending in "_evt") to (joint, frames where it is active)."""
    scene = Scene()
    joints = make_skeleton(scene)
    nodes = {event: scene.model(event, "null", joints[joint]) for event, (joint, _) in (events or {}).items()}
    stack = scene.stack(name, 0, frames - 1)
    for (joint, channel), value in curves.items():
        scene.curve(stack, joints[joint], channel, {f: value(f / (frames - 1)) for f in range(frames)})
    for event, (_, active) in (events or {}).items():
        scene.curve(stack, nodes[event], "T", {f: (0, 1 if f in active else 0, 0) for f in range(frames)})
    scene.write(path)


def wave(phase, cycles=1, shift=0.0):
    """A sine over the clip: whole cycles keep a looping clip seamless."""
    return math.sin(2.0 * math.pi * (cycles * phase + shift))


def arc(phase):
    """0 at both ends, 1 in the middle: a move that returns to where it began."""
    return math.sin(math.pi * phase)


def ease(phase, start=0.0, end=1.0):
    """0 before start, 1 after end, a smooth step between."""
    t = min(1.0, max(0.0, (phase - start) / (end - start)))
    return t * t * (3.0 - 2.0 * t)


def pulse(phase, start, end):
    """0 outside [start, end], rising to 1 and back inside it."""
    if phase <= start or phase >= end:
        return 0.0
    return math.sin(math.pi * (phase - start) / (end - start))

