#!/usr/bin/env python3
"""Builds the pirate machines' pooled templates and the rock models from primitives.

Writes data/templates/Pool/<kind>.json for every pirate kind and the asteroid, and the rock models
under data/templates/Pirates/. Each family has one builder; the kinds of a family differ only in the
numbers and colours of the table below. Run it again after changing a row; do not edit its output.
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "data", "templates")

# The pirates' colours: soot-black hulls with a crimson or amber livery and hot orange lights.
SOOT = [0.12, 0.12, 0.13]
STEEL = [0.32, 0.33, 0.36]
GLOW = [1.0, 0.45, 0.08]


def mat(name, color, shader="lit"):
    return {"name": name, "shader": shader, "color": color}


def part(name, mesh, pos, scale, material, rot=None, children=None, extra=None):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    if rot:
        o["rotation"] = rot
    if extra:
        o["components"] += extra
    if children:
        o["children"] = children
    return o


def node(name, pos, children=None, rot=None):
    o = {"name": name, "position": pos}
    if rot:
        o["rotation"] = rot
    if children:
        o["children"] = children
    return o


def weakspot(name, pos, radius, hp, material, reach=None):
    """A glowing pod that can be shot off; the machine dies with its last one. `reach` widens the
    splash that finds it: a shell bursting anywhere on a big hull should still reach its pods."""
    return {"name": name, "layer": "Pirate", "position": pos, "scale": [radius * 2] * 3,
            "components": [
                {"type": "MeshRenderer", "mesh": "Sphere", "material": material},
                {"type": "SphereCollider", "radius": 0.5},
                {"type": "Weakspot", "hp": hp, "size": int(reach if reach else radius * 2)},
            ]}


def entity(kind, klass, hp, speed, rng, size, damage, extra=None):
    e = {"type": "Entity", "faction": "Pirate", "center": "Center", "entityClass": klass,
         "maxHp": hp, "curHp": hp, "damage": damage, "range": rng, "speed": speed, "size": size}
    if extra:
        e.update(extra)
    return e


def spawn_sound():
    return [{"type": "AudioSource", "clip": "Pirates/Warp In", "volume": 0.35, "spatial": True},
            {"type": "PoolDeactivateIn", "aud": "#AudioSource"}]


def write(path, comment, obj):
    full = os.path.join(OUT, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write("// Made by tools/pirates/make_templates.py; do not edit by hand.\n")
        f.write("// " + comment + "\n")
        json.dump(obj, f, indent=1)
        f.write("\n")


# ---- Gunships and bombers ----

GUNSHIPS = [
    # kind, class, hull scale, livery, pods, pod hp, speed, rotSpeed, mass
    ("UF_Battleship16", 19, 1.0, [0.65, 0.08, 0.08], 2, 40, 16, 2, 2),
    ("UF_Battleship4", 20, 1.2, [0.75, 0.5, 0.05], 2, 60, 14, 2, 3),
    ("UF_Battleship8", 21, 1.4, [0.55, 0.1, 0.35], 3, 60, 13, 1, 3),
    ("UF_Battleship11", 22, 1.7, [0.2, 0.45, 0.15], 4, 70, 12, 1, 4),
]

BOMBERS = [
    # kind, class, span, livery, pods, pod hp, speed, missiles, delay
    ("UF_Bomber21", 28, 1.0, [0.7, 0.12, 0.05], 2, 60, 22, 2, [8, 14]),
    ("UF_Bomber8", 29, 1.3, [0.8, 0.6, 0.1], 3, 70, 20, 3, [9, 15]),
    ("UF_Bomber17", 30, 1.6, [0.35, 0.1, 0.45], 4, 80, 18, 4, [10, 16]),
]


def gunship(kind, klass, s, livery, pods, podHp, speed, rot, mass):
    hull = mat(kind + " Hull", SOOT)
    liv = mat(kind + " Livery", livery)
    glow = mat("Pirate Glow", GLOW, "unlit")
    spots = []
    for i in range(pods):
        side = -1 if i % 2 == 0 else 1
        row = i // 2
        spots.append(weakspot("Pod %d" % (i + 1), [side * 2.6 * s, -0.2 * s, (-1.2 - 1.6 * row) * s],
                              0.9 * s, podHp, glow, reach=round(6 * s)))
    model = [
        part("Hull", "Box", [0, 0, 0], [2.6 * s, 1.1 * s, 7 * s], hull),
        part("Nose", "Cone", [0, 0, 4.3 * s], [2.2 * s, 1.8 * s, 2.2 * s], liv, rot=[90, 0, 0]),
        part("Cockpit", "Sphere", [0, 0.7 * s, 1.8 * s], [1.3 * s, 0.8 * s, 1.8 * s], mat("Pirate Canopy", [0.9, 0.3, 0.1])),
        part("Wing L", "Box", [-2.6 * s, 0, -1.2 * s], [3.2 * s, 0.25 * s, 3.2 * s], liv, rot=[0, -20, 0]),
        part("Wing R", "Box", [2.6 * s, 0, -1.2 * s], [3.2 * s, 0.25 * s, 3.2 * s], liv, rot=[0, 20, 0]),
        part("Fin", "Box", [0, 1.2 * s, -3 * s], [0.25 * s, 1.8 * s, 1.8 * s], liv),
        part("Exhaust", "Cylinder", [0, 0, -3.7 * s], [1.0 * s, 0.5 * s, 1.0 * s], glow, rot=[90, 0, 0]),
    ]
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, klass, 200, speed, 250, 5 * s, 8),
                       {"type": "UF_Battleship", "missilePoint": ["Launch L", "Launch R"], "rotSpeed": rot,
                        "mass": mass}]
        + spawn_sound()
        + [{"type": "BoxCollider", "size": [3 * s, 1.4 * s, 8 * s]}],
        "children": [node("Center", [0, 0, 0]), node("Model", [0, 0, 0], model),
                     node("Launch L", [-4.2 * s, -0.4 * s, 0]), node("Launch R", [4.2 * s, -0.4 * s, 0])] + spots,
    }


def bomber(kind, klass, s, livery, pods, podHp, speed, count, delay):
    hull = mat(kind + " Hull", SOOT)
    liv = mat(kind + " Livery", livery)
    glow = mat("Pirate Glow", GLOW, "unlit")
    spots = []
    for i in range(pods):
        x = (-1 + 2 * i / max(pods - 1, 1)) * 4.5 * s
        spots.append(weakspot("Pod %d" % (i + 1), [x, -0.6 * s, -1.2 * s], 1.0 * s, podHp, glow, reach=round(9 * s)))
    model = [
        part("Wing", "Box", [0, 0, 0], [16 * s, 0.6 * s, 4 * s], hull),
        part("Centre", "Box", [0, 0.3 * s, 0.5 * s], [3.6 * s, 1.3 * s, 7 * s], liv),
        part("Wing Tip L", "Box", [-8.4 * s, 0.9 * s, -0.6 * s], [0.4 * s, 2.2 * s, 3 * s], liv),
        part("Wing Tip R", "Box", [8.4 * s, 0.9 * s, -0.6 * s], [0.4 * s, 2.2 * s, 3 * s], liv),
        part("Canopy", "Sphere", [0, 1.0 * s, 2.6 * s], [1.6 * s, 0.8 * s, 2.2 * s], mat("Pirate Canopy", [0.9, 0.3, 0.1])),
        part("Bomb Bay", "Box", [0, -0.6 * s, 0.5 * s], [2.6 * s, 0.3 * s, 4 * s], mat("Pirate Steel", STEEL)),
    ]
    points = ["Launch %d" % (i + 1) for i in range(4)]
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, klass, 300, speed, 250, 8 * s, 10),
                       {"type": "UF_Bomber", "audDestroy": "Crash Sound#AudioSource", "missilePoint": points,
                        "missileRandDelay": delay, "missileCount": count, "rotSpeed": 1, "mass": 3}]
        + spawn_sound()
        + [{"type": "BoxCollider", "size": [16 * s, 1.6 * s, 6 * s]}],
        "children": [node("Center", [0, 0, 0]), node("Model", [0, 0, 0], model),
                     {"name": "Crash Sound", "components": [
                         {"type": "AudioSource", "clip": "Pirates/Machine Crash", "volume": 0.9, "spatial": True}]}]
        + [node(points[i], [(-4.5 + 3 * i) * s, -1.0 * s, 1 * s]) for i in range(4)] + spots,
    }


# ---- Hover drone ----

def hover_drone():
    kind = "UF_HoverDrone13"
    hull = mat(kind + " Hull", SOOT)
    liv = mat(kind + " Livery", [0.85, 0.55, 0.05])
    glow = mat("Pirate Glow", GLOW, "unlit")
    rotors = []
    for i, (x, z) in enumerate([(-1.3, 1.3), (1.3, 1.3), (-1.3, -1.3), (1.3, -1.3)]):
        rotors.append(part("Rotor %d" % (i + 1), "Cylinder", [x, 0.35, z], [1.3, 0.08, 1.3], liv))
        rotors.append(part("Arm %d" % (i + 1), "Box", [x / 2, 0.2, z / 2], [0.25, 0.2, 1.9], hull,
                           rot=[0, 45 if x * z > 0 else -45, 0]))
    body = node("Body", [0, 0, 0], [
        part("Shell", "Sphere", [0, 0, 0], [1.6, 1.2, 1.6], hull),
        part("Eye", "Sphere", [0, 0, 0.75], [0.6, 0.6, 0.3], glow),
        part("Gun", "Cylinder", [0, -0.45, 1.0], [0.25, 0.7, 0.25], mat("Pirate Steel", STEEL), rot=[90, 0, 0]),
        node("Launch", [0, -0.45, 1.8]),
    ])
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, 14, 60, 16, 80, 1.6, 6),
                       {"type": "UF_HoverDrone", "missilePoint": ["Body/Launch"], "rotSpeed": 2, "body": "Body",
                        "yOffset": 4}]
        + spawn_sound()
        + [{"type": "SphereCollider", "radius": 1.4}],
        "children": [node("Center", [0, 0, 0]), body, node("Frame", [0, 0, 0], rotors + [
            part("Skirt", "Cylinder", [0, -0.3, 0], [2.2, 0.12, 2.2], liv)])],
    }


# ---- Mothership ----

MOTHERSHIPS = [("UF_Mothership7", 23, 1.0, [0.6, 0.08, 0.05], 3000), ("UF_Mothership21", 24, 1.3, [0.75, 0.55, 0.05], 4500)]


def mothership(kind, klass, s, livery, hp):
    hull = mat(kind + " Hull", SOOT, "dissolve")
    liv = mat(kind + " Livery", livery, "dissolve")
    glow = mat(kind + " Glow", GLOW, "dissolve")
    lights = []
    for i in range(8):
        import math
        a = i * math.pi / 4
        lights.append(part("Light %d" % (i + 1), "Sphere", [math.sin(a) * 34 * s, -1.5 * s, math.cos(a) * 34 * s],
                           [3 * s, 2 * s, 3 * s], glow))
    model = [
        part("Disc", "Cylinder", [0, 0, 0], [80 * s, 3 * s, 80 * s], hull),
        part("Rim", "Cylinder", [0, -0.5 * s, 0], [72 * s, 3.5 * s, 72 * s], liv),
        part("Dome", "Sphere", [0, 3 * s, 0], [34 * s, 14 * s, 34 * s], hull),
        part("Bridge", "Box", [0, 9 * s, 8 * s], [10 * s, 4 * s, 12 * s], liv),
        part("Hangar", "Cylinder", [0, -3 * s, 0], [20 * s, 2 * s, 20 * s], glow),
    ] + lights
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, klass, hp, 4, 400, 40 * s, 0),
                       {"type": "UF_Mothership", "spawn": "Spawn", "rotSpeed": 1}]
        + spawn_sound()
        + [{"type": "CapsuleCollider", "radius": 40 * s, "height": 80 * s, "direction": 0,
            "center": [0, 0, 0]}],
        "children": [node("Model", [0, 0, 0], model), node("Center", [0, 0, 0]), node("Spawn", [0, -8 * s, 0])],
    }


# ---- Ground vehicles ----

VEHICLES = [
    # kind, class, scale, livery, wheel pairs, hp, speed, range, missiles
    ("UF_Vehicle4", 16, 1.0, [0.7, 0.1, 0.05], 2, 120, 14, 80, 1),
    ("UF_Vehicle12", 17, 1.25, [0.8, 0.55, 0.05], 3, 180, 12, 100, 2),
    ("UF_Vehicle17", 18, 1.5, [0.45, 0.1, 0.4], 3, 260, 10, 120, 2),
]


def vehicle(kind, klass, s, livery, pairs, hp, speed, rng, count):
    hull = mat(kind + " Hull", SOOT)
    liv = mat(kind + " Livery", livery)
    tyre = mat("Pirate Tyre", [0.05, 0.05, 0.05])
    glow = mat("Pirate Glow", GLOW, "unlit")
    wheels, names = [], []
    for i in range(pairs):
        z = (-1 + 2 * i / (pairs - 1)) * 1.6 * s
        for side, x in (("L", -1.45 * s), ("R", 1.45 * s)):
            n = "Wheel %s%d" % (side, i + 1)
            names.append("Wheels/" + n)
            wheels.append(node(n, [x, 0.6 * s, z], [
                part("Tyre", "Cylinder", [0, 0, 0], [1.2 * s, 0.5 * s, 1.2 * s], tyre, rot=[0, 0, 90])]))
    turret = node("Turret", [0, 1.6 * s, -0.2 * s], [
        part("Dome", "Box", [0, 0.3 * s, 0], [1.8 * s, 0.7 * s, 2 * s], liv),
        part("Pod L", "Box", [-1.1 * s, 0.45 * s, 0.3 * s], [0.5 * s, 0.6 * s, 1.8 * s], hull),
        part("Pod R", "Box", [1.1 * s, 0.45 * s, 0.3 * s], [0.5 * s, 0.6 * s, 1.8 * s], hull),
        part("Sight", "Sphere", [0, 0.55 * s, 1.0 * s], [0.4 * s, 0.3 * s, 0.3 * s], glow),
        node("Launch L", [-1.1 * s, 0.45 * s, 1.3 * s]), node("Launch R", [1.1 * s, 0.45 * s, 1.3 * s]),
    ])
    model = [
        part("Chassis", "Box", [0, 1.0 * s, 0], [2.4 * s, 0.8 * s, 4.4 * s], hull),
        part("Nose", "Box", [0, 1.05 * s, 2.3 * s], [2.0 * s, 0.5 * s, 0.6 * s], liv, rot=[20, 0, 0]),
        part("Stripe", "Box", [0, 1.42 * s, 0], [2.45 * s, 0.05 * s, 4.0 * s], liv),
    ]
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, klass, hp, speed, rng, 2.5 * s, 8, {"alignSpeed": 4}),
                       {"type": "UF_Vehicle", "missilePoint": ["Turret/Launch L", "Turret/Launch R"],
                        "missileCount": count, "missleRandomDelay": [8, 16], "head": "Turret", "rotSpeed": 70,
                        "turretSpd": 3, "wheel": names, "wheelSpeed": 540}]
        + spawn_sound()
        + [{"type": "BoxCollider", "size": [3.2 * s, 2 * s, 4.6 * s], "center": [0, 1.1 * s, 0]}],
        "children": [node("Center", [0, 1.2 * s, 0]), node("Model", [0, 0, 0], model), turret,
                     node("Wheels", [0, 0, 0], wheels)],
    }


def monowheel():
    kind = "UF_MonoWheel4"
    hull = mat(kind + " Hull", SOOT)
    liv = mat(kind + " Livery", [0.75, 0.12, 0.05])
    glow = mat("Pirate Glow", GLOW, "unlit")
    # The model is built facing +x; the companion turns it a quarter to the left every frame.
    rig = node("Rig", [0, 0, 0], [
        part("Wheel", "Cylinder", [0, 1.6, 0], [3.2, 0.7, 3.2], mat("Pirate Tyre", [0.05, 0.05, 0.05]), rot=[90, 0, 0]),
        part("Hub", "Cylinder", [0, 1.6, 0], [1.4, 0.8, 1.4], liv, rot=[90, 0, 0]),
        node("Torso", [0, 3.4, 0], [
            part("Chest", "Box", [0, 0, 0], [1.4, 1.2, 1.6], hull),
            part("Eye", "Sphere", [0.7, 0.3, 0], [0.3, 0.35, 0.6], glow),
            part("Arm L", "Box", [0.3, -0.2, 1.1], [1.6, 0.35, 0.35], liv),
            part("Arm R", "Box", [0.3, -0.2, -1.1], [1.6, 0.35, 0.35], liv),
        ]),
    ])
    clips = [
        {"name": "MonoWheelIdle", "length": 1.5, "loop": True, "tracks": [
            {"target": "Model/Rig/Torso", "pose": "bob", "axis": [0, 1, 0], "amount": 0.12, "cycles": 1}]},
        {"name": "MonoWheelMove", "length": 0.5, "loop": True, "tracks": [
            {"target": "Model/Rig/Torso", "pose": "stride", "axis": [0, 0, 1], "amount": 8, "cycles": 1},
            {"target": "Model/Rig/Hub", "pose": "stride", "axis": [0, 1, 0], "amount": 60, "cycles": 1}]},
    ]
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, 25, 90, 15, 120, 2, 7),
                       {"type": "UF_MonoWheel", "action": "Model#MonoWheel_Actions",
                        "missilePoint": ["Launch L", "Launch R"], "missileCount": 1,
                        "missleRandomDelay": [7, 14], "rotSpeed": 90}]
        + spawn_sound()
        + [{"type": "CapsuleCollider", "radius": 1.6, "height": 4.4, "direction": 1, "center": [0, 2.2, 0]}],
        "children": [node("Center", [0, 2.2, 0]), node("Launch L", [-1.2, 3.2, 1.6]), node("Launch R", [1.2, 3.2, 1.6]),
                     {"name": "Model", "components": [
                         {"type": "ClipPlayer", "clips": clips},
                         {"type": "MonoWheel_Actions", "root": "Model"}], "children": [rig]}],
    }


# ---- Walkers ----

WALKERS = [
    # kind, class, scale, livery, legs, hp, speed, range, turret speed, missiles, can jump
    ("UF_Walker21", 15, 1.0, [0.75, 0.1, 0.05], 2, 150, 7, 90, 60, 1, False),
    ("UF_Walker16", 33, 1.2, [0.8, 0.55, 0.05], 4, 220, 6, 110, 45, 2, False),
    ("UF_Walker28", 34, 1.6, [0.45, 0.1, 0.45], 2, 400, 5, 130, 40, 2, True),
]


def walker(kind, klass, s, livery, legs, hp, speed, rng, turret, count, jump):
    hull = mat(kind + " Hull", SOOT)
    liv = mat(kind + " Livery", livery)
    glow = mat("Pirate Glow", GLOW, "unlit")
    steel = mat("Pirate Steel", STEEL)
    leg_nodes, walk, idle = [], [], []
    spots = [(-0.9, 0.0), (0.9, 0.0)] if legs == 2 else [(-1.0, 1.0), (1.0, 1.0), (-1.0, -1.0), (1.0, -1.0)]
    for i, (x, z) in enumerate(spots):
        n = "Leg %d" % (i + 1)
        leg_nodes.append(node(n, [x * s, 3.2 * s, z * s], [
            part("Thigh", "Box", [0, -0.8 * s, 0.3 * s], [0.45 * s, 1.8 * s, 0.5 * s], liv, rot=[-20, 0, 0]),
            part("Shin", "Cylinder", [0, -2.3 * s, 0.1 * s], [0.35 * s, 1.0 * s, 0.35 * s], steel, rot=[15, 0, 0]),
            part("Foot", "Box", [0, -3.1 * s, 0.3 * s], [0.8 * s, 0.25 * s, 1.3 * s], hull),
        ]))
        phase = 0.5 * ((i + (i // 2 if legs == 4 else 0)) % 2)
        walk.append({"target": "Legs/" + n, "pose": "stride", "axis": [1, 0, 0], "amount": 28, "cycles": 1,
                     "phase": phase})
    walk.append({"target": "Legs/Hip", "pose": "bob", "axis": [0, 1, 0], "amount": 0.12 * s, "cycles": 2})
    idle.append({"target": "Legs/Hip", "pose": "bob", "axis": [0, 1, 0], "amount": 0.05 * s, "cycles": 1})
    torso = node("Torso", [0, 3.6 * s, 0], [
        part("Cabin", "Box", [0, 0.4 * s, 0], [2.4 * s, 1.4 * s, 2.6 * s], hull),
        part("Visor", "Box", [0, 0.6 * s, 1.32 * s], [1.6 * s, 0.35 * s, 0.1 * s], glow),
        part("Pod L", "Box", [-1.6 * s, 0.5 * s, 0.2 * s], [0.8 * s, 0.9 * s, 2.0 * s], liv),
        part("Pod R", "Box", [1.6 * s, 0.5 * s, 0.2 * s], [0.8 * s, 0.9 * s, 2.0 * s], liv),
        part("Antenna", "Cylinder", [0.8 * s, 1.5 * s, -0.8 * s], [0.06 * s, 0.7 * s, 0.06 * s], steel),
        node("Launch L", [-1.6 * s, 0.5 * s, 1.3 * s]), node("Launch R", [1.6 * s, 0.5 * s, 1.3 * s]),
    ])
    clips = [{"name": "Walk", "length": 1.0, "loop": True, "tracks": walk},
             {"name": "Idle", "length": 2.0, "loop": True, "tracks": idle}]
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, klass, hp, speed, rng, 2.2 * s, 8),
                       {"type": "UF_Walker", "ani": "#ClipPlayer", "aniIdleName": "Idle", "aniWalkName": "Walk",
                        "missilePoint": ["Torso/Launch L", "Torso/Launch R"], "missileCount": count,
                        "torso": "Torso", "turretSpd": turret, "torsoRev": [0, 0, 0], "canJump": jump},
                       {"type": "ClipPlayer", "clips": clips}]
        + spawn_sound()
        + [{"type": "CapsuleCollider", "radius": 1.6 * s, "height": 5 * s, "direction": 1, "center": [0, 2.5 * s, 0]}],
        "children": [node("Center", [0, 2.6 * s, 0]),
                     node("Legs", [0, 0, 0], [part("Hip", "Box", [0, 3.2 * s, 0], [1.8 * s, 0.6 * s, 1.4 * s], steel)]
                          + leg_nodes),
                     torso],
    }


# ---- Bio-mechanic ----

def biomechanic():
    kind = "UF_BioMechanic5"
    flesh = mat(kind + " Flesh", [0.7, 0.3, 0.34], "dissolve")
    plate = mat(kind + " Plate", STEEL, "dissolve")
    sac = mat(kind + " Sac", [0.6, 1.0, 0.2], "unlit")
    model = [
        node("Body", [0, 6, 0], [
            part("Belly", "Sphere", [0, 0.6, -3.0], [6, 4.6, 7.5], flesh),
            part("Chest", "Box", [0, 1.2, 1.4], [3.6, 2.6, 2.6], plate, rot=[-15, 0, 0]),
            part("Head", "Sphere", [0, 2.4, 3.2], [1.8, 1.5, 2.2], plate),
            part("Jaw", "Cone", [0, 1.8, 4.4], [1.2, 1.4, 1.2], flesh, rot=[100, 0, 0]),
        ]),
        node("Arm L", [-2.4, 7.4, 1.6], [part("Claw", "Capsule", [-0.4, -1.8, 0.8], [0.7, 2.2, 0.7], plate, rot=[-30, 0, 10])]),
        node("Arm R", [2.4, 7.4, 1.6], [part("Claw", "Capsule", [0.4, -1.8, 0.8], [0.7, 2.2, 0.7], plate, rot=[-30, 0, -10])]),
    ]
    legs, walk, idle = [], [], []
    for i, (x, z) in enumerate([(-2.2, 1.2), (2.2, 1.2), (-2.6, -4.0), (2.6, -4.0)]):
        n = "Leg %d" % (i + 1)
        legs.append(node(n, [x, 5.5, z], [
            part("Upper", "Capsule", [x * 0.5, -1.5, 0], [0.8, 2.4, 0.8], flesh, rot=[0, 0, -25 if x < 0 else 25]),
            part("Lower", "Capsule", [x * 0.9, -4, 0], [0.6, 2.2, 0.6], plate),
        ]))
        walk.append({"target": "Model/" + n, "pose": "stride", "axis": [1, 0, 0], "amount": 22, "cycles": 1,
                     "phase": 0.5 * ((i + i // 2) % 2)})
    walk.append({"target": "Model/Body", "pose": "bob", "axis": [0, 1, 0], "amount": 0.3, "cycles": 2})
    idle += [{"target": "Model/Arm L", "pose": "stride", "axis": [1, 0, 0], "amount": 10, "cycles": 1},
             {"target": "Model/Arm R", "pose": "stride", "axis": [1, 0, 0], "amount": 10, "cycles": 1, "phase": 0.5},
             {"target": "Model/Body", "pose": "bob", "axis": [0, 1, 0], "amount": 0.15, "cycles": 1}]
    attack = [{"target": "Model/Arm L", "pose": "lunge", "axis": [1, 0, 0], "amount": -60, "peak": 0.3},
              {"target": "Model/Arm R", "pose": "lunge", "axis": [1, 0, 0], "amount": -60, "peak": 0.3}]
    clips = [{"name": "Walk", "length": 1.4, "loop": True, "tracks": walk},
             {"name": "hands_idle", "length": 2.0, "tracks": idle},
             {"name": "Attack", "length": 1.5, "tracks": attack}]
    spots = [weakspot("Sac 1", [-2.0, 8.6, -2.4], 1.1, 120, sac, reach=6),
             weakspot("Sac 2", [2.0, 8.6, -2.4], 1.1, 120, sac, reach=6),
             weakspot("Sac 3", [0, 9.0, -4.4], 1.3, 150, sac, reach=6)]
    return {
        "name": kind, "layer": "Pirate",
        "components": [entity(kind, 27, 2000, 6, 60, 5, 10),
                       {"type": "UF_BioMechanic5", "ani": "#ClipPlayer", "murmurInterval": [4, 9],
                        "sfMurmur": ["Pirates/Bio Murmur 1", "Pirates/Bio Murmur 2"], "sfDie": ["Pirates/Bio Die"],
                        "customSize": 1, "missleRandomDelay": [8, 14], "missileCount": 2,
                        "missilePoint": ["Launch L", "Launch R"]},
                       {"type": "ClipPlayer", "clips": clips},
                       {"type": "AudioSource", "volume": 0.8, "spatial": True},
                       {"type": "PoolDeactivateIn"},
                       {"type": "CapsuleCollider", "radius": 3.4, "height": 11, "direction": 1, "center": [0, 5.5, 0]}],
        "children": [node("Center", [0, 6, 0]), node("Model", [0, 0, 0], model + legs),
                     node("Launch L", [-2.6, 8.6, 1.6]), node("Launch R", [2.6, 8.6, 1.6])] + spots,
    }


# ---- Asteroid ----

ROCKS = [
    # blobs of one rock: (position, scale)
    [([0, 0, 0], [2.0, 1.7, 1.9]), ([0.7, 0.4, 0.2], [1.2, 1.1, 1.3]), ([-0.6, -0.3, 0.5], [1.1, 1.0, 0.9])],
    [([0, 0, 0], [2.2, 1.5, 1.6]), ([-0.8, 0.2, -0.4], [1.3, 1.2, 1.0]), ([0.5, -0.5, 0.6], [0.9, 0.9, 1.1])],
    [([0, 0, 0], [1.8, 1.9, 1.8]), ([0.3, 0.8, -0.5], [1.0, 1.0, 1.0]), ([0.6, -0.2, 0.7], [1.0, 1.2, 0.8])],
]


def rocks():
    stone = mat("Asteroid Stone", [0.36, 0.3, 0.26])
    ember = mat("Asteroid Ember", [1.0, 0.4, 0.1], "unlit")
    names = []
    for i, blobs in enumerate(ROCKS):
        whole = "Pirates/Rock %d" % (i + 1)
        parts = "Pirates/Rock %d Parts" % (i + 1)
        names.append((whole, parts))
        children = [part("Blob %d" % (j + 1), "Sphere", p, sc, stone) for j, (p, sc) in enumerate(blobs)]
        children.append(part("Glow", "Sphere", [0, 0, -0.6], [1.2, 1.2, 1.4], ember))
        write(whole, "An intact falling rock.", {"name": "Rock %d" % (i + 1), "children": children})
        pieces = []
        for j in range(6):
            dx, dy, dz = [(-0.6, 0.3, 0.2), (0.6, 0.2, -0.3), (0.1, 0.7, 0.4), (-0.2, -0.5, -0.5), (0.4, -0.4, 0.6),
                          (-0.5, 0.1, -0.7)][j]
            pieces.append(part("Piece %d" % (j + 1), "Box" if j % 2 else "Sphere", [dx, dy, dz],
                               [0.7 + 0.1 * (j % 3)] * 3, stone if j != 2 else ember, rot=[j * 30, j * 45, 0]))
        write(parts, "The pieces a rock bursts into.", {"name": "Rock %d Parts" % (i + 1), "children": pieces})
    return {
        "name": "Asteroid", "layer": "Pirate",
        "components": [entity("Asteroid", 26, 40, 45, 25, 2, 30),
                       {"type": "Asteroid", "aud": "#AudioSource", "wholeRand": [w for w, _ in names],
                        "partRand": [p for _, p in names], "sizeRand": [1, 3], "customSize": 1.5,
                        "checkRayIn": 0, "checkRayTime": 0},
                       {"type": "AudioSource", "clip": "Pirates/Rock Burst", "volume": 0.9, "spatial": True},
                       {"type": "PoolDeactivateIn"},
                       {"type": "SphereCollider", "radius": 1.2}],
        "children": [node("Center", [0, 0, 0])],
    }


def main():
    for row in GUNSHIPS:
        write("Pool/" + row[0], "A pirate gunship: a wedge with swept wings and glowing engine pods (its weak spots).",
              gunship(*row))
    for row in BOMBERS:
        write("Pool/" + row[0], "A pirate bomber: a wide flying wing with glowing pods (its weak spots) under it.",
              bomber(*row))
    write("Pool/UF_HoverDrone13", "The hover drone: a ball with a single eye and gun under four rotor discs.",
          hover_drone())
    for row in MOTHERSHIPS:
        write("Pool/" + row[0], "A pirate mothership: a huge saucer with a dome and a ring of lights.", mothership(*row))
    for row in VEHICLES:
        write("Pool/" + row[0], "A pirate wheeled tank: a low hull on big wheels under a twin-pod missile turret.",
              vehicle(*row))
    write("Pool/UF_MonoWheel4", "The monowheel: a robot torso with two arms riding one big wheel.", monowheel())
    for row in WALKERS:
        write("Pool/" + row[0], "A pirate walker: a missile cabin on %d legs." % row[4], walker(*row))
    write("Pool/UF_BioMechanic5", "The bio-mechanic: a four-legged hulk of flesh and plates with glowing sacs "
          "(its weak spots) on its back.", biomechanic())
    write("Pool/Asteroid", "A falling rock; its model is drawn from the rocks when it is made.", rocks())


if __name__ == "__main__":
    main()
