#!/usr/bin/env python3
"""Writes the game's sounds as 16-bit mono WAV files: tones, noise bursts, loops and six music tracks.

Usage: audiogen.py <output folder>. Every sound is made from a fixed seed, so two runs write the same
bytes. The bank files in EngineAssets/Audio/Desktop name these files as ../Sounds/<name>.wav.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def envelope(samples, attack=0.005, release=0.05):
    n = len(samples)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = list(samples)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def decay(samples, rate):
    return [s * math.exp(-rate * i / RATE) for i, s in enumerate(samples)]


def sweep(seconds, f0, f1, shape="sine", level=0.5):
    """A tone gliding from f0 to f1 (Hz), exponentially."""
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        f = f0 * (f1 / f0) ** t
        phase += 2.0 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 0.6 if math.sin(phase) >= 0.0 else -0.6
        else:  # saw
            v = 0.7 * (((phase / (2.0 * math.pi)) % 1.0) * 2.0 - 1.0)
        out.append(level * v)
    return out


def tone(seconds, f, shape="sine", level=0.5):
    return sweep(seconds, f, f, shape, level)


def noise(seconds, seed, level=0.5, smooth=0.0):
    """White noise through a one-pole low-pass (smooth 0 = white, near 1 = dull)."""
    rng = random.Random(seed)
    out = []
    y = 0.0
    for _ in range(int(seconds * RATE)):
        y = smooth * y + (1.0 - smooth) * rng.uniform(-1.0, 1.0)
        out.append(level * y)
    return out


def noise_sweep(seconds, seed, smooth0, smooth1, level=0.5):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out = []
    y = 0.0
    for i in range(n):
        s = smooth0 + (smooth1 - smooth0) * i / max(1, n - 1)
        y = s * y + (1.0 - s) * rng.uniform(-1.0, 1.0)
        out.append(level * y)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def concat(*parts):
    out = []
    for p in parts:
        out.extend(p)
    return out


def notes(frequencies, each, shape="sine", level=0.4, gap=0.0):
    out = []
    for f in frequencies:
        out.extend(envelope(tone(each, f, shape, level), 0.003, each * 0.5))
        out.extend(silence(gap))
    return out


def loop_noise(seconds, seed, smooth, level):
    """Noise whose ends are cross-faded, so it loops without a click."""
    body = noise(seconds + 0.1, seed, level, smooth)
    n = int(seconds * RATE)
    fade = len(body) - n
    out = body[:n]
    for i in range(fade):
        w = i / fade
        out[i] = out[i] * w + body[n + i] * (1.0 - w)
    return out


def hum(seconds, partials, wobble_hz, level):
    """Sum of partials (Hz) with a slow swell; frequencies are whole cycles over the loop."""
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        swell = 0.75 + 0.25 * math.sin(2.0 * math.pi * wobble_hz * t)
        v = sum(a * math.sin(2.0 * math.pi * f * t) for f, a in partials)
        out.append(level * swell * v)
    return out


def music(track):
    """A four-bar loop: bass on each beat, a chord pad and an arpeggio, one key and tempo per track."""
    roots = [110.0, 130.81, 146.83, 98.0, 123.47, 164.81]
    tempos = [84, 96, 104, 112, 120, 132]
    minor = track in (2, 4, 5)
    third = 6.0 / 5.0 if minor else 5.0 / 4.0
    beat = 60.0 / tempos[track]
    bars = 4
    n = int(bars * 4 * beat * RATE)
    out = [0.0] * n
    progression = [1.0, 4.0 / 3.0, 3.0 / 2.0, 1.0] if track % 2 == 0 else [1.0, 3.0 / 2.0, 4.0 / 3.0, 9.0 / 8.0]
    rng = random.Random(100 + track)
    for bar in range(bars):
        root = roots[track] * progression[bar]
        chord = [root * 2.0, root * 2.0 * third, root * 3.0]
        for b in range(4):
            start = int((bar * 4 + b) * beat * RATE)
            length = int(beat * RATE)
            for i in range(length):
                if start + i >= n:
                    break
                t = i / RATE
                k = math.exp(-6.0 * t / beat)
                out[start + i] += 0.30 * k * math.sin(2.0 * math.pi * root * 0.5 * t)
                for f in chord:
                    out[start + i] += 0.06 * math.sin(2.0 * math.pi * f * t)
            for step in range(2):
                f = chord[rng.randrange(3)] * 2.0
                s = start + int(step * length / 2)
                for i in range(int(length / 2)):
                    if s + i >= n:
                        break
                    t = i / RATE
                    out[s + i] += 0.12 * math.exp(-10.0 * t / beat) * math.sin(2.0 * math.pi * f * t)
    return out


def sounds():
    return {
        "Player_Footstep": decay(noise(0.08, 1, 0.6, 0.85), 40.0),
        "Player_Sprint": envelope(noise_sweep(0.35, 2, 0.95, 0.6, 0.5), 0.05, 0.15),
        "Player_Attack": envelope(mix(noise_sweep(0.45, 3, 0.5, 0.9, 0.45), sweep(0.45, 200, 90, "saw", 0.2))),
        "Player_TakeDamage": envelope(sweep(0.25, 600, 180, "square", 0.35)),
        "Player_Defeat": notes([440, 370, 311, 220], 0.18, "square", 0.3),
        "Player_Bonk": decay(sweep(0.2, 220, 60, "sine", 0.8), 15.0),
        "Player_Fall": envelope(sweep(0.7, 1400, 200, "sine", 0.4), 0.01, 0.2),
        "Player_Stun": envelope([s * (0.6 + 0.4 * math.sin(i / RATE * 2 * math.pi * 12))
                                 for i, s in enumerate(tone(0.5, 520, "square", 0.3))]),
        "Player_GlideActivate": envelope(sweep(0.3, 300, 1200, "sine", 0.4)),
        "Player_GlideLoop": loop_noise(1.0, 4, 0.93, 0.6),
        "Player_Jump": envelope(sweep(0.15, 350, 800, "square", 0.3)),
        "Player_Land": decay(mix(noise(0.12, 5, 0.5, 0.9), tone(0.12, 80, "sine", 0.5)), 30.0),
        "Enemy_Coward_Detect": notes([880, 1175], 0.12, "square", 0.3),
        "Enemy_Coward_Footstep": decay(noise(0.05, 6, 0.4, 0.3), 80.0),
        "Enemy_Coward_Hide": envelope(sweep(0.25, 900, 300, "sine", 0.4)),
        "Enemy_Attack": envelope(mix(tone(0.3, 95, "saw", 0.35), noise(0.3, 7, 0.2, 0.7))),
        "Enemy_Defeat": envelope(mix(decay(noise(0.5, 8, 0.5, 0.6), 8.0), sweep(0.5, 400, 80, "saw", 0.25))),
        "Enemy_Footstep": decay(mix(noise(0.09, 9, 0.4, 0.92), tone(0.09, 60, "sine", 0.5)), 35.0),
        "World_SmashCrate": decay(mix(noise(0.35, 10, 0.7, 0.5), noise(0.35, 11, 0.4, 0.95)), 10.0),
        "World_ScrapCollect": notes([1320, 1760], 0.1, "sine", 0.4),
        "World_JetpackUnlock": notes([523, 659, 784, 1047], 0.15, "square", 0.3),
        "World_PodAmbience": hum(2.0, [(110.0, 0.5), (165.0, 0.3), (220.5, 0.15)], 0.5, 0.5),
        "World_PodBreak": envelope(mix(decay(noise(0.5, 12, 0.5, 0.2), 9.0),
                                       decay(tone(0.5, 2093, "sine", 0.25), 6.0))),
        "Crewmate_Detect": envelope(sweep(0.2, 700, 1400, "sine", 0.4)),
        "Crewmate_DialogueVoice": concat(*[envelope(tone(0.06, f, "square", 0.25), 0.005, 0.02)
                                           for f in (330, 392, 349, 440, 370, 415)]),
        "Crewmate_Slide": envelope(noise_sweep(0.4, 13, 0.7, 0.95, 0.4), 0.02, 0.15),
        "Crewmate_Takeoff": envelope(mix(noise_sweep(1.2, 14, 0.97, 0.7, 0.5), sweep(1.2, 80, 240, "saw", 0.2)),
                                     0.1, 0.4),
        "Ship_AmbienceBroken": mix(hum(2.0, [(55.0, 0.6), (82.5, 0.25)], 1.5, 0.4), loop_noise(2.0, 15, 0.3, 0.08)),
        "Ship_AmbienceRepair": hum(2.0, [(55.0, 0.6), (110.0, 0.3), (165.0, 0.1)], 0.5, 0.4),
        "Ship_Crash": envelope(decay(mix(noise(1.2, 16, 0.8, 0.8), tone(1.2, 45, "sine", 0.6)), 3.0), 0.002, 0.2),
        "Ship_Takeoff": envelope(mix(noise_sweep(1.5, 17, 0.98, 0.75, 0.5), sweep(1.5, 60, 200, "saw", 0.25)),
                                 0.2, 0.5),
        "Interface_DialogueEnter": notes([660, 990], 0.07, "sine", 0.35),
        "Interface_Blip": envelope(tone(0.06, 880, "sine", 0.35), 0.002, 0.03),
        "Interface_Hover": envelope(tone(0.03, 1320, "sine", 0.2), 0.002, 0.015),
        "Interface_Start": notes([523, 659, 784, 1047], 0.09, "sine", 0.35),
        "Interface_Enter": notes([784, 1047], 0.07, "sine", 0.35),
        "Interface_Back": notes([1047, 784], 0.07, "sine", 0.35),
        "Interface_Dismiss": envelope(sweep(0.12, 900, 500, "sine", 0.3)),
        "Interface_Toggle": decay(tone(0.04, 1500, "square", 0.3), 60.0),
        **{"Music_Track%d" % t: music(t) for t in range(6)},
    }


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, samples in sorted(sounds().items()):
        write_wav(os.path.join(folder, name + ".wav"), samples)
    return 0


if __name__ == "__main__":
    sys.exit(main())
