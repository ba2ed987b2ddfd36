#!/usr/bin/env python3
"""Writes the pooled templates of the six elite creatures, data/templates/Pool/<kind>.json.

Every model is built from primitives under the root's "Body" node, with its clips as procedural poses
on named parts. The weak spots are the glowing amber parts, the same on every elite so that a player
learns to look for them. Run from the repository root: python3 tools/models/elites.py
"""

import json
import math
import os

OUT = os.path.join("data", "templates", "Pool")

WEAK = {"name": "Elite Weak Spot", "shader": "unlit", "color": [1.0, 0.62, 0.08]}


def mat(name, rgb):
    return {"name": name, "shader": "lit", "color": list(rgb)}


def part(name, mesh, pos, scale, material, rot=None, children=None):
    o = {"name": name, "position": list(pos), "scale": list(scale),
         "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    if rot:
        o["rotation"] = list(rot)
    if children:
        o["children"] = children
    return o


def joint(name, pos, children, rot=None):
    o = {"name": name, "position": list(pos), "children": children}
    if rot:
        o["rotation"] = list(rot)
    return o


def weak_spot(name, pos, radius, hp, size):
    """A weak spot: a glowing sphere with its own collider on the creatures' layer."""
    return {"name": name, "layer": "Bug", "position": list(pos), "scale": [radius * 2] * 3,
            "components": [
                {"type": "MeshRenderer", "mesh": "Sphere", "material": WEAK},
                {"type": "SphereCollider", "radius": 0.5},
                {"type": "Weakspot", "hp": hp, "size": size,
                 "clipDead": "Bugs/Weak Spot Burst"},
            ]}


def along(a, b):
    """The midpoint, length and rotation that lay a primitive's up axis from point a to point b."""
    d = [b[i] - a[i] for i in range(3)]
    n = math.sqrt(sum(x * x for x in d)) or 1.0
    u = [x / n for x in d]
    pitch = math.degrees(math.acos(max(-1.0, min(1.0, u[1]))))
    yaw = math.degrees(math.atan2(u[0], u[2])) if abs(u[1]) < 0.9999 else 0.0
    mid = [(a[i] + b[i]) * 0.5 for i in range(3)]
    return mid, n, [round(pitch, 3), round(yaw, 3), 0]


def seg(name, mesh, a, b, thick, material, children=None):
    """A cylinder or capsule from a to b, or a cone with its tip at b."""
    mid, n, rot = along(a, b)
    length = n if mesh == "Cone" else n * 0.5
    return part(name, mesh, [round(x, 3) for x in mid], [thick, round(length, 3), thick], material, rot=rot,
                children=children)


def leg(name, pos, length, thick, rise, material, side, knee=None):
    """A leg from its hip at `pos`: up and out to the knee, then down to a foot on the ground."""
    k = [side * length * 0.5, rise, 0]
    foot = [side * length * 0.95, -pos[1], 0]
    kids = [seg("Upper", "Cylinder", [0, 0, 0], k, thick, material),
            seg("Lower", "Cone", k, foot, thick * 1.3, material)]
    if knee:
        knee["position"] = k
        kids.append(knee)
    return joint(name, pos, kids)


def stride(target, amount, phase, axis=(0, 1, 0), cycles=1):
    return {"target": target, "pose": "stride", "axis": list(axis), "amount": amount, "cycles": cycles,
            "phase": phase}


def bob(target, amount, cycles=2, phase=0.0, axis=(0, 1, 0)):
    return {"target": target, "pose": "bob", "axis": list(axis), "amount": amount, "cycles": cycles,
            "phase": phase}


def lunge(target, amount, axis, peak=0.35, prop=None):
    t = {"target": target, "pose": "lunge", "axis": list(axis), "amount": amount, "peak": peak}
    if prop:
        t["property"] = prop
    return t


def fall(target, amount, axis, prop=None):
    t = {"target": target, "pose": "fall", "axis": list(axis), "amount": amount}
    if prop:
        t["property"] = prop
    return t


def clip(name, length, tracks, loop=False):
    c = {"name": name, "length": length, "tracks": tracks}
    if loop:
        c["loop"] = True
    return c


def walk_clips(names, legs, body, amount, length, body_bob):
    """The same gait for every walk clip; the directions differ only in which way the legs swing."""
    axes = {"Forward": (0, 1, 0), "Backwards": (0, -1, 0), "Left": (1, 0, 0), "Right": (-1, 0, 0)}
    out = []
    for n in names:
        axis = (0, 1, 0)
        for k, v in axes.items():
            if n.endswith(k):
                axis = v
        tracks = [stride(l, amount, (i % 2) * 0.5 + (i // 2) * 0.15, axis) for i, l in enumerate(legs)]
        tracks.append(bob(body, body_bob))
        out.append(clip(n, length, tracks, loop=True))
    return out


def template(name, entity, kind, clips, colliders, body, extra_children, extra_components=()):
    comps = [entity, kind, {"type": "ClipPlayer", "clips": clips},
             {"type": "AudioSource", "volume": 0.9, "spatial": True},
             {"type": "PoolDeactivateIn"}]
    comps += list(extra_components)
    comps += colliders
    return {"name": name, "layer": "Bug", "components": comps,
            "children": [{"name": "Center", "position": entity.pop("_center")}, body] + extra_children}


def entity(cls, hp, damage, rng, speed, size, center):
    return {"type": "Entity", "faction": "Bug", "center": "Center", "entityClass": cls, "maxHp": hp,
            "curHp": hp, "damage": damage, "range": rng, "speed": speed, "size": size, "_center": center}


def sounds(kind_type, rot, reach, murmur=True, **more):
    k = {"type": kind_type, "body": "Body", "rotSpeed": rot, "targetNearKillRange": reach,
         "sfDie": ["Bugs/Elite Death"], "sfAttack": ["Bugs/Elite Strike"], "customSize": 1}
    if murmur:
        k["murmurInterval"] = [6, 12]
        k["sfMurmur"] = ["Bugs/Elite Rumble 1", "Bugs/Elite Rumble 2"]
    k.update(more)
    return k


# ---------------------------------------------------------------------------------------------------
# Karkinus: a broad rust-red crab with two great claws and six legs; its knee joints glow.

def karkinus():
    shell = mat("Karkinus Shell", (0.62, 0.16, 0.07))
    dark = mat("Karkinus Leg", (0.2, 0.07, 0.04))
    pale = mat("Karkinus Claw", (0.9, 0.72, 0.55))
    legs, names = [], []
    for i, z in enumerate([2.6, 0.0, -2.6]):
        for side, tag in ((-1, "L"), (1, "R")):
            n = "Leg %s%d" % (tag, i + 1)
            names.append("Body/" + n)
            knee = weak_spot("Knee", [0, 0, 0], 0.8, 120, 9) if i == 1 else None
            legs.append(leg(n, [side * 5.2, 4.6, z], 7.0, 0.6, 2.0, dark, side, knee))
    claws = []
    for side, tag in ((-1, "L"), (1, "R")):
        claws.append(joint("Claw " + tag, [side * 4.0, 4.0, 5.0], [
            seg("Arm", "Capsule", [0, 0, 0], [side * 0.8, 0, 3.2], 1.3, dark),
            part("Palm", "Sphere", [side * 0.8, 0, 3.8], [2.2, 1.8, 2.2], pale),
            seg("Pincer Top", "Cone", [side * 0.8, 0.5, 4.2], [side * 0.8, 0.9, 7.4], 1.4, pale),
            seg("Pincer Bottom", "Cone", [side * 0.8, -0.4, 4.2], [side * 0.6, -0.8, 6.6], 1.1, pale),
        ]))
    body = {"name": "Body", "position": [0, -0.35, 0], "children": [
        part("Shell", "Sphere", [0, 5.2, 0], [12.5, 3.6, 9.5], shell),
        part("Ridge", "Sphere", [0, 6.4, -0.5], [7.5, 1.6, 6.0], shell),
        part("Eye Stalk L", "Cylinder", [-1.2, 7.0, 4.0], [0.3, 1.0, 0.3], dark),
        part("Eye Stalk R", "Cylinder", [1.2, 7.0, 4.0], [0.3, 1.0, 0.3], dark),
        part("Eye L", "Sphere", [-1.2, 8.0, 4.0], [0.7, 0.7, 0.7], pale),
        part("Eye R", "Sphere", [1.2, 8.0, 4.0], [0.7, 0.7, 0.7], pale),
    ] + legs + claws}
    clips = walk_clips(["crawlForward", "crawlBackwards", "crawlLeft", "crawlRight"], names, "Body/Shell", 22,
                       1.0, 0.25)
    clips += [
        clip("idle", 2.0, [bob("Body/Shell", 0.2, 1), stride("Body/Claw L", 8, 0), stride("Body/Claw R", 8, 0.5)]),
        clip("rightClawAttack", 0.5, [lunge("Body/Claw R", 40, [1, 0, 0], prop="rotation"),
                                      lunge("Body/Claw R", 2.5, [0, 0, 1])]),
        clip("leftClawAttack", 0.5, [lunge("Body/Claw L", 40, [1, 0, 0], prop="rotation"),
                                     lunge("Body/Claw L", 2.5, [0, 0, 1])]),
        clip("death", 0.7, [fall("Body", 3.5, [0, -1, 0]), fall("Body/Shell", 25, [0, 0, 1], prop="rotation")]
             + [fall(n, -30, [0, 0, 1], prop="rotation") for n in names]),
    ]
    return template("Karkinus", entity(31, 4000, 0.2, 80, 14, 9.0, [0, 5, 0]),
                    sounds("Karkinus", 22, 9), clips,
                    [{"type": "BoxCollider", "size": [12, 6, 10], "center": [0, 5, 0]},
                     {"type": "BoxCollider", "size": [10, 3, 5], "center": [0, 4, 6.5]}],
                    body, [])


# ---------------------------------------------------------------------------------------------------
# Kraken: a huge violet head wading sunk in the ground, eight tentacles, two glowing eyes. Its body is
# held at a fixed depth, so the model stands 7 above the body's node.

def kraken():
    skin = mat("Kraken Skin", (0.33, 0.12, 0.42))
    belly = mat("Kraken Belly", (0.75, 0.5, 0.7))
    tentacles, names = [], []
    for i in range(8):
        a = 360.0 / 8 * i + 22.5
        r = math.radians(a)
        n = "Tentacle %d" % (i + 1)
        names.append("Body/" + n)
        a0 = [0, 0, 0]
        a1 = [math.sin(r) * 4.0, -2.5, math.cos(r) * 4.0]
        a2 = [math.sin(r) * 8.5, -7.5, math.cos(r) * 8.5]
        tentacles.append(joint(n, [math.sin(r) * 5.0, 9.5, math.cos(r) * 5.0], [
            seg("Root", "Capsule", a0, a1, 2.0, skin),
            seg("Tip", "Cone", a1, a2, 1.6, belly),
        ]))
    body = {"name": "Body", "children": [
        part("Head", "Sphere", [0, 14.0, -1.0], [12.0, 13.0, 13.0], skin),
        part("Mantle", "Sphere", [0, 20.0, -3.5], [8.0, 8.0, 9.0], skin),
        part("Jaw", "Sphere", [0, 9.5, 3.0], [7.0, 3.5, 6.0], belly),
        weak_spot("Eye L", [-3.0, 15.5, 5.2], 1.3, 200, 8),
        weak_spot("Eye R", [3.0, 15.5, 5.2], 1.3, 200, 8),
    ] + tentacles}
    clips = [clip("walk", 1.6, [stride(n, 18, i / 8.0, (1, 0, 0)) for i, n in enumerate(names)]
                  + [bob("Body/Head", 0.5), bob("Body/Mantle", 0.6, phase=0.2)], loop=True)]
    clips += [
        clip("idle", 2.0, [bob("Body/Mantle", 0.8, 1)] + [stride(n, 10, i / 8.0, (1, 0, 0)) for i, n in enumerate(names)]),
        clip("smashAttack", 0.7, [lunge(names[0], -70, [1, 0, 0], prop="rotation"),
                                  lunge(names[7], -70, [1, 0, 0], prop="rotation"), lunge("Body/Head", 1.5, [0, 0, 1])]),
        clip("sweepAttack", 0.7, [lunge(names[1], -60, [0, 1, 0], prop="rotation"),
                                  lunge(names[6], 60, [0, 1, 0], prop="rotation")]),
        clip("sweepAttack2HitCombo", 0.9, [lunge(names[1], -60, [0, 1, 0], 0.25, prop="rotation"),
                                           lunge(names[6], 60, [0, 1, 0], 0.6, prop="rotation")]),
        clip("sweepSmashAttack3HitCombo", 1.1, [lunge(names[1], -60, [0, 1, 0], 0.2, prop="rotation"),
                                                lunge(names[6], 60, [0, 1, 0], 0.45, prop="rotation"),
                                                lunge(names[0], -70, [1, 0, 0], 0.75, prop="rotation")]),
        clip("death", 0.7, [fall("Body/Head", 6.0, [0, -1, 0]), fall("Body/Mantle", 8.0, [0, -1, 0]),
                            fall("Body/Mantle", 40, [1, 0, 0], prop="rotation")]),
    ]
    return template("Kraken", entity(38, 5000, 0.25, 75, 12, 11.0, [0, 7, 0]),
                    sounds("Kraken", 18, 10), clips,
                    [{"type": "SphereCollider", "radius": 8.5, "center": [0, 7, 0]}], body, [])


# ---------------------------------------------------------------------------------------------------
# Tyranopode: a tall grey-green walker on four long legs, a fringe of tentacles below its head and a row
# of three glowing eyes.

def tyranopode():
    hide = mat("Tyranopode Hide", (0.34, 0.42, 0.3))
    dark = mat("Tyranopode Leg", (0.14, 0.17, 0.12))
    flesh = mat("Tyranopode Tentacle", (0.7, 0.3, 0.3))
    legs, names = [], []
    for side, tag in ((-1, "L"), (1, "R")):
        for z, zt in ((2.5, "1"), (-2.5, "2")):
            n = "Leg %s%s" % (tag, zt)
            names.append("Body/" + n)
            legs.append(leg(n, [side * 2.5, 11.0, z], 9.0, 0.75, 2.5, dark, side))
    tent, tnames = [], []
    for i, x in enumerate([-2.4, -0.8, 0.8, 2.4]):
        n = "Tentacle %d" % (i + 1)
        tnames.append("Body/" + n)
        tent.append(joint(n, [x, 10.5, 4.5], [
            seg("Strand", "Capsule", [0, 0, 0], [0, -6.0, 0.8], 0.8, flesh),
            seg("Hook", "Cone", [0, -6.0, 0.8], [0, -7.4, 1.6], 0.7, dark),
        ]))
    body = {"name": "Body", "children": [
        part("Torso", "Sphere", [0, 12.5, 0], [7.5, 5.5, 10.0], hide),
        part("Head", "Sphere", [0, 13.5, 5.0], [5.0, 4.0, 4.5], hide),
        seg("Crest", "Cone", [0, 14.5, 2.0], [0, 18.5, -2.0], 3.0, dark),
        weak_spot("Eye L", [-1.6, 14.3, 7.0], 0.8, 160, 7),
        weak_spot("Eye C", [0.0, 14.8, 7.2], 0.8, 160, 7),
        weak_spot("Eye R", [1.6, 14.3, 7.0], 0.8, 160, 7),
    ] + legs + tent}
    clips = walk_clips(["crawlForward", "crawlBackwards", "crawlLeft", "crawlRight"], names, "Body/Torso", 18,
                       1.4, 0.4)
    for c in clips:
        c["tracks"] += [stride(n, 10, i / 4.0, (1, 0, 0)) for i, n in enumerate(tnames)]
    lash = lambda ns, peak: [lunge(n, -75, [1, 0, 0], peak, prop="rotation") for n in ns]
    clips += [
        clip("idle", 2.0, [bob("Body/Torso", 0.3, 1)] + [stride(n, 12, i / 4.0, (1, 0, 0)) for i, n in enumerate(tnames)]),
        clip("tentacleAttackLeft", 3.2, lash(tnames[:2], 0.35)),
        clip("tentacleAttackRight", 3.2, lash(tnames[2:], 0.35)),
        clip("tentacles2HitCombo", 3.2, lash(tnames[:2], 0.25) + lash(tnames[2:], 0.6)),
        clip("tentaclesSmashAttack", 3.2, lash(tnames, 0.4) + [lunge("Body/Head", 2.0, [0, -1, 1])]),
        clip("death", 0.7, [fall("Body", 7.0, [0, -1, 0])] + [fall(n, 35, [0, 0, 1], prop="rotation") for n in names]),
    ]
    return template("Tyranopode", entity(32, 4000, 0.25, 30, 20, 7.0, [0, 13, 0]),
                    sounds("Tyranopode", 45, 9), clips,
                    [{"type": "BoxCollider", "size": [8, 7, 12], "center": [0, 13, 1]},
                     {"type": "BoxCollider", "size": [6, 10, 6], "center": [0, 5, 0]}], body, [])


# ---------------------------------------------------------------------------------------------------
# Tuauk: a lean, pale-blue upright hunter with scythe claws and a glowing heart in its chest.

def tuauk():
    skin = mat("Tuauk Skin", (0.55, 0.7, 0.85))
    dark = mat("Tuauk Limb", (0.15, 0.22, 0.35))
    bone = mat("Tuauk Claw", (0.95, 0.95, 0.9))
    legs, names = [], []
    for side, tag in ((-1, "L"), (1, "R")):
        for z, zt in ((1.2, "1"), (-1.4, "2")):
            n = "Leg %s%s" % (tag, zt)
            names.append("Body/" + n)
            legs.append(leg(n, [side * 1.4, 4.2, z], 3.6, 0.45, 1.6, dark, side))
    arms = []
    for side, tag in ((-1, "L"), (1, "R")):
        arms.append(joint("Arm " + tag, [side * 1.6, 7.4, 1.6], [
            seg("Forearm", "Capsule", [0, 0, 0], [side * 0.4, -1.2, 2.6], 0.6, dark),
            seg("Scythe", "Cone", [side * 0.4, -1.2, 2.6], [side * 0.4, -4.2, 3.4], 0.6, bone),
        ]))
    body = {"name": "Body", "children": [
        part("Abdomen", "Sphere", [0, 4.8, -2.2], [3.0, 2.6, 4.6], skin),
        part("Thorax", "Capsule", [0, 6.6, 0.6], [2.6, 2.4, 2.4], skin, rot=[-25, 0, 0]),
        part("Head", "Sphere", [0, 9.2, 1.8], [2.0, 1.8, 2.4], skin),
        seg("Horn L", "Cone", [-0.6, 9.8, 1.6], [-1.4, 11.6, 0.8], 0.4, bone),
        seg("Horn R", "Cone", [0.6, 9.8, 1.6], [1.4, 11.6, 0.8], 0.4, bone),
        weak_spot("Heart", [0, 6.9, 1.9], 0.9, 260, 7),
    ] + legs + arms}
    clips = walk_clips(["crawlForward", "crawlBackwards", "crawlLeft", "crawlRight"], names, "Body/Thorax", 30,
                       0.6, 0.15)
    clips += [
        clip("idle", 2.0, [bob("Body/Thorax", 0.15, 1), stride("Body/Head", 14, 0)]),
        clip("clawAttackLeft", 0.8, [lunge("Body/Arm L", -80, [1, 0, 0], prop="rotation")]),
        clip("clawAttackRight", 0.8, [lunge("Body/Arm R", -80, [1, 0, 0], prop="rotation")]),
        clip("death", 0.7, [fall("Body", 2.5, [0, -1, 0]), fall("Body/Thorax", 60, [1, 0, 0], prop="rotation")]),
    ]
    return template("Tuauk", entity(35, 3000, 12, 9, 14, 3.0, [0, 6, 0]),
                    sounds("Tuauk", 160, 4), clips,
                    [{"type": "CapsuleCollider", "radius": 2.2, "height": 9, "direction": 1, "center": [0, 5, 0]}],
                    body, [], extra_components=[
                        {"type": "HostSpawn", "spawner": ["Waves/Tuauk Brood"], "randomSpawnDelay": [12, 20]}])


# ---------------------------------------------------------------------------------------------------
# Deinolithe: a low, stone-grey shelled charger with a crown of spikes and a horned head; its two eyes
# glow under the brow.

def deinolithe():
    shell = mat("Deinolithe Shell", (0.45, 0.42, 0.38))
    plate = mat("Deinolithe Plate", (0.25, 0.2, 0.17))
    horn = mat("Deinolithe Horn", (0.92, 0.86, 0.7))
    legs, names = [], []
    for side, tag in ((-1, "L"), (1, "R")):
        for z, zt in ((3.0, "1"), (-3.0, "2")):
            n = "Leg %s%s" % (tag, zt)
            names.append("Body/" + n)
            legs.append(leg(n, [side * 3.6, 3.2, z], 3.0, 1.0, 0.6, plate, side))
    spikes = []
    for i, (x, z) in enumerate([(0, 2.5), (0, 0), (0, -2.5), (-2.6, 1), (2.6, 1), (-2.6, -1.6), (2.6, -1.6)]):
        spikes.append(part("Spike %d" % (i + 1), "Cone", [x, 7.2 + (0.5 if x == 0 else -0.6), z], [0.9, 2.2, 0.9],
                           horn, rot=[0, 0, -x * 12]))
    body = {"name": "Body", "position": [0, -0.35, 0], "children": [
        part("Shell", "Sphere", [0, 4.8, 0], [8.5, 5.5, 10.5], shell),
        part("Rim", "Cylinder", [0, 3.3, 0], [9.0, 0.5, 11.0], plate),
        part("Head", "Sphere", [0, 3.6, 5.8], [4.2, 3.2, 3.8], plate),
        seg("Horn", "Cone", [0, 3.8, 7.0], [0, 5.2, 10.2], 1.5, horn),
        weak_spot("Eye L", [-1.5, 4.6, 7.2], 0.75, 180, 7),
        weak_spot("Eye R", [1.5, 4.6, 7.2], 0.75, 180, 7),
    ] + spikes + legs}
    run = [stride(n, 30, (i % 2) * 0.5, (1, 0, 0)) for i, n in enumerate(names)]
    clips = [
        clip("dashing", 1.4, run + [bob("Body/Shell", 0.35), bob("Body/Head", 0.3, phase=0.25)], loop=True),
        clip("walkNormal", 2.5, [stride(n, 18, (i % 2) * 0.5, (1, 0, 0)) for i, n in enumerate(names)]
             + [bob("Body/Shell", 0.2)], loop=True),
        clip("closedIdle", 2.0, [fall("Body/Head", 1.8, [0, -0.4, -1]), bob("Body/Shell", 0.1, 1)]),
        clip("death", 0.7, [fall("Body", 2.5, [0, -1, 0]), fall("Body/Shell", 18, [0, 0, 1], prop="rotation")]),
    ]
    return template("Deinolithe", entity(36, 4000, 1.0, 20, 24, 6.0, [0, 4.5, 0]),
                    sounds("Deinolithe", 50, 8, murmur=False), clips,
                    [{"type": "BoxCollider", "size": [9, 6, 12], "center": [0, 4.5, 1]}], body, [])


# ---------------------------------------------------------------------------------------------------
# Scorpid: a black and gold scorpion, long and low, with two pincers and a tall segmented tail whose
# bulb glows. It sinks into the ground and rises again by its clips alone.

def scorpid():
    shell = mat("Scorpid Shell", (0.08, 0.07, 0.06))
    gold = mat("Scorpid Gold", (0.8, 0.6, 0.15))
    legs, names = [], []
    for i, z in enumerate([2.4, 0.8, -0.8, -2.4]):
        for side, tag in ((-1, "L"), (1, "R")):
            n = "Leg %s%d" % (tag, i + 1)
            names.append("Body/" + n)
            legs.append(leg(n, [side * 2.4, 2.6, z], 4.4, 0.35, 1.8, shell, side))
    pincers = []
    for side, tag in ((-1, "L"), (1, "R")):
        pincers.append(joint("Pincer " + tag, [side * 2.2, 2.4, 4.0], [
            seg("Arm", "Capsule", [0, 0, 0], [side * 1.2, 0, 3.0], 0.9, shell),
            part("Claw", "Sphere", [side * 1.2, 0, 3.8], [1.8, 1.0, 2.4], gold),
        ]))
    segs = []
    for i in range(5):
        a = math.radians(18 + i * 28)
        segs.append(part("Segment %d" % (i + 1), "Sphere",
                         [0, 3.2 + math.sin(a) * 5.5, -4.2 - math.cos(a) * 2.8 + i * 0.2],
                         [2.6 - i * 0.2, 2.4 - i * 0.2, 2.6 - i * 0.2], gold if i % 2 else shell))
    tail = joint("Tail", [0, 0, 0], segs + [
        weak_spot("Bulb", [0, 9.4, -1.6], 1.1, 220, 8),
        seg("Stinger", "Cone", [0, 9.8, -0.9], [0, 9.0, 1.6], 0.6, gold),
    ])
    model = joint("Model", [0, 0, 0], [
        part("Thorax", "Sphere", [0, 2.8, 1.0], [5.0, 2.4, 6.5], shell),
        part("Abdomen", "Sphere", [0, 2.9, -2.6], [4.2, 2.2, 4.2], gold),
        part("Head", "Sphere", [0, 2.9, 4.1], [3.0, 1.7, 2.2], shell),
        tail,
    ] + legs + pincers)
    body = {"name": "Body", "children": [model]}
    clips = walk_clips(["crawlForward", "crawlBackwards", "crawlLeft", "crawlRight"],
                       ["Body/Model/" + n.split("/")[-1] for n in names], "Body/Model/Thorax", 20, 0.7, 0.08)
    clips += [
        clip("idleBreathe", 2.0, [bob("Body/Model/Abdomen", 0.15, 1), stride("Body/Model/Tail", 5, 0, (1, 0, 0))]),
        clip("stingerAttack", 1.2, [lunge("Body/Model/Tail", 35, [1, 0, 0], prop="rotation"),
                                    lunge("Body/Model/Pincer L", -20, [0, 1, 0], prop="rotation"),
                                    lunge("Body/Model/Pincer R", 20, [0, 1, 0], prop="rotation")]),
        # The visible sinking and rising: the unit's own height never changes.
        clip("getUnderground", 1.0, [fall("Body/Model", 14.0, [0, -1, 0])]),
        clip("getOffTheGround", 1.0, [lunge("Body/Model", 14.0, [0, -1, 0], peak=0.02)]),
    ]
    return template("Scorpid", entity(37, 4000, 14, 11, 60, 4.0, [0, 3, 0]),
                    sounds("Scorpid", 70, 6), clips,
                    [{"type": "BoxCollider", "size": [6, 4, 12], "center": [0, 3, 0]}], body, [])


def bind_weak_spots(node, path=None):
    """Each weak spot hides its own sphere when it dies: point it at the renderer by path."""
    for c in node.get("components", []):
        if c["type"] == "Weakspot":
            c["render"] = path
    for child in node.get("children", []):
        bind_weak_spots(child, child["name"] if path is None else path + "/" + child["name"])


def write(t, comment):
    bind_weak_spots(t)
    path = os.path.join(OUT, t["name"] + ".json")
    with open(path, "w") as f:
        f.write("// Made by tools/models/elites.py; edit that and run it again.\n// " + comment + "\n")
        f.write(json.dumps(t, indent=1))
        f.write("\n")


if __name__ == "__main__":
    write(karkinus(), "The crab elite: a rust-red shell, two pale claws, six legs; the middle knees glow.")
    write(kraken(), "The deep elite: a violet head sunk in the ground, eight tentacles, two glowing eyes.")
    write(tyranopode(), "The wanderer: a tall grey-green walker on four legs with a fringe of tentacles.")
    write(tuauk(), "The breeding host: a lean pale-blue hunter with scythe claws and a glowing heart.")
    write(deinolithe(), "The charger: a spiked stone-grey shell on short legs, horned, with two glowing eyes.")
    write(scorpid(), "The ambusher: a black and gold scorpion whose raised tail ends in a glowing bulb.")
