#!/usr/bin/env python3
"""Renders the game's music from scores.json into data/audio/Music/<file>.ogg.

A small additive synthesiser: a soft pad on the chords, a triangle lead with vibrato, a square bass
and noise drums. Each track is rendered into a buffer of exactly its loop length, and what rings on
past the end is folded back onto the start, so a looped track has no seam.

Usage: tools/music/make_music.py [track file name ...]   (needs oggenc)
"""
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "data", "audio", "Music")
NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def freq(name):
    semis = NOTE[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        semis += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


def lcm(a, b):
    return a * b // math.gcd(a, b)


def notes_of(bars, step):
    """(start step, length in steps, frequency) for every note of the bar strings, in order."""
    out = []
    tokens = [t for bar in bars for t in bar.split()]
    for i, t in enumerate(tokens):
        if t in ("-", "."):
            continue
        n = 1
        while i + n < len(tokens) and tokens[i + n] == "-":
            n += 1
        out.append((i, n, freq(t)))
    return out, len(tokens)


class Buffer:
    def __init__(self, length):
        self.data = [0.0] * length

    def add(self, start, samples):
        n = len(self.data)
        d = self.data
        for i, v in enumerate(samples):
            d[(start + i) % n] += v


def envelope(i, attack, length, release):
    if i < attack:
        return i / attack
    if i < length:
        return 1.0
    return max(0.0, 1.0 - (i - length) / release)


def lead(f, length):
    attack, release = int(0.02 * RATE), int(0.25 * RATE)
    out = []
    phase = 0.0
    for i in range(length + release):
        vib = 1.0 + 0.004 * math.sin(2 * math.pi * 5.0 * i / RATE)
        phase += f * vib / RATE
        p = phase % 1.0
        tri = 4 * abs(p - 0.5) - 1
        out.append(0.3 * tri * envelope(i, attack, length, release) * (0.8 + 0.2 * math.exp(-i / (0.3 * RATE))))
    return out


def pad(freqs, length):
    attack, release = int(0.4 * RATE), int(0.6 * RATE)
    out = []
    for i in range(length + release):
        e = envelope(i, attack, length, release)
        t = i / RATE
        v = 0.0
        for f in freqs:
            for detune in (0.997, 1.003):
                v += math.sin(2 * math.pi * f * 2 * detune * t) + 0.3 * math.sin(2 * math.pi * f * 4 * detune * t)
        out.append(0.06 * v * e)
    return out


def bass(f, length):
    attack, release = int(0.005 * RATE), int(0.05 * RATE)
    out = []
    for i in range(length + release):
        p = (f * i / RATE) % 1.0
        sq = 1.0 if p < 0.5 else -1.0
        sine = math.sin(2 * math.pi * f * i / RATE)
        out.append(0.25 * (0.4 * sq + 0.6 * sine) * envelope(i, attack, length, release) * math.exp(-i / (0.5 * RATE)))
    return out


def kick():
    out, phase = [], 0.0
    for i in range(int(0.3 * RATE)):
        f = 40 + 90 * math.exp(-i / (0.03 * RATE))
        phase += f / RATE
        out.append(0.8 * math.sin(2 * math.pi * phase) * math.exp(-i / (0.08 * RATE)))
    return out


def snare(rng):
    return [0.35 * (rng.uniform(-1, 1) + 0.5 * math.sin(2 * math.pi * 190 * i / RATE)) * math.exp(-i / (0.06 * RATE))
            for i in range(int(0.2 * RATE))]


def hat(rng):
    out, prev = [], 0.0
    for i in range(int(0.05 * RATE)):
        n = rng.uniform(-1, 1)
        out.append(0.15 * (n - prev) * math.exp(-i / (0.012 * RATE)))
        prev = n
    return out


def render(track):
    step = 60.0 / track["bpm"] / 2  # eighth notes
    step_len = int(round(step * RATE))
    bars = 1
    for key in ("chords", "melody", "bass", "drums"):
        bars = lcm(bars, len(track[key]))
    cycle = bars * 8 * step_len
    repeats = max(1, math.ceil(track["minSeconds"] * RATE / cycle))
    total = cycle * repeats
    buf = Buffer(total)
    rng = random.Random(track["file"])

    chords = track["chords"]
    for b in range(bars * repeats):
        freqs = [freq(n) for n in chords[b % len(chords)]]
        buf.add(b * 8 * step_len, [v * track["mix"]["pad"] for v in pad(freqs, 8 * step_len)])

    for key, voice in (("melody", lead), ("bass", bass)):
        notes, steps = notes_of(track[key], step)
        level = track["mix"]["lead" if key == "melody" else key]
        for r in range(total // (steps * step_len)):
            for start, n, f in notes:
                buf.add((r * steps + start) * step_len, [v * level for v in voice(f, n * step_len)])

    if track["mix"]["drums"] > 0:
        hits = {"k": [kick()], "s": [snare(rng)], "h": [hat(rng)], "x": [kick(), hat(rng)]}
        pattern = [t for bar in track["drums"] for t in bar.split()]
        for s in range(total // step_len):
            for sound in hits.get(pattern[s % len(pattern)], []):
                buf.add(s * step_len, [v * track["mix"]["drums"] for v in sound])

    peak = max(abs(v) for v in buf.data) or 1.0
    gain = 0.8 / peak
    return [v * gain for v in buf.data]


def write(track, samples):
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "track.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in samples))
        target = os.path.join(OUT, track["file"] + ".ogg")
        subprocess.run(["oggenc", "-Q", "-q", "3", "-t", track["title"], "-o", target, wav], check=True)
    print(f"{track['file']}.ogg: {len(samples) / RATE:.1f} s")


def main():
    with open(os.path.join(HERE, "scores.json")) as f:
        tracks = json.load(f)["tracks"]
    wanted = set(sys.argv[1:])
    for track in tracks:
        if not wanted or track["file"] in wanted:
            write(track, render(track))


if __name__ == "__main__":
    main()
