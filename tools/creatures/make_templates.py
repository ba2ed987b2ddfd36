#!/usr/bin/env python3
"""Writes the pooled templates of the bombers, flies, tankers, queens, scarabs (with their shell and
its trail), titans and ungoliants, and the bomber's explosion, into data/templates/Pool/.

Every model is built from primitives by the rules below (legs in rows, wings in pairs, plates in
rings), so a change of shape is a change here, not in the JSON. Run from anywhere:
    python3 tools/creatures/make_templates.py
"""

import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
POOL = os.path.join(ROOT, "data", "templates", "Pool")


# ---------------------------------------------------------------- building blocks

def mat(name, color, shader="lit"):
    return {"name": name, "shader": shader, "color": color}


def mesh(name, shape, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=None, children=None,
         components=None):
    node = {
        "name": name,
        "position": [round(v, 4) for v in position],
        "scale": [round(v, 4) for v in scale],
        "components": [{"type": "MeshRenderer", "mesh": shape, "material": material}] + (components or []),
    }
    if rotation:
        node["rotation"] = rotation
    if children:
        node["children"] = children
    return node


def pivot(name, position=(0, 0, 0), children=None, rotation=None, components=None):
    node = {"name": name, "position": [round(v, 4) for v in position]}
    if rotation:
        node["rotation"] = rotation
    if components:
        node["components"] = components
    node["children"] = children or []
    return node


def leg(name, hip, side, length, thickness, material, spread=50, knee=None):
    """A leg hinged at the hip: a limb leaning out and down by `spread` degrees from the vertical,
    optionally with a lower limb going straight down from the knee."""
    a = math.radians(spread)
    half = length / 2
    upper = mesh("Limb", "Cylinder", material,
                 position=(side * half * math.sin(a), -half * math.cos(a), 0),
                 scale=(thickness, half, thickness), rotation=[0, 0, side * spread])
    children = [upper]
    if knee:
        kx, ky = side * length * math.sin(a), -length * math.cos(a)
        children.append(mesh("Shin", "Cylinder", material, position=(kx, ky - knee / 2, 0),
                             scale=(thickness * 0.8, knee / 2, thickness * 0.8)))
    return pivot(name, hip, children)


def leg_rows(prefix, xs, ys, zs, length, thickness, material, spread=50, knee=None):
    """Pairs of legs, one pair per z, left (L) and right (R)."""
    legs = []
    for i, z in enumerate(zs, start=1):
        legs.append(leg(f"{prefix} L{i}", (-xs, ys, z), -1, length, thickness, material, spread, knee))
        legs.append(leg(f"{prefix} R{i}", (xs, ys, z), 1, length, thickness, material, spread, knee))
    return legs


def gait(prefix, count, amount, axis=(0, 1, 0)):
    """Alternating strides: left and right of a pair, and neighbouring pairs, swing against each other."""
    tracks = []
    for i in range(1, count + 1):
        for side, phase in (("L", 0.0), ("R", 0.5)):
            p = (phase + 0.5 * (i - 1)) % 1.0
            tracks.append({"target": f"Model/{prefix} {side}{i}", "pose": "stride", "axis": list(axis),
                           "amount": amount, "cycles": 1, "phase": p})
    return tracks


def track(target, pose, axis, amount, **extra):
    t = {"target": target, "pose": pose, "axis": list(axis), "amount": amount}
    t.update(extra)
    return t


def hold(target, axis, amount, prop=None):
    """A constant offset for the clip's whole length (a bob a quarter wave in that never moves)."""
    t = {"target": target, "pose": "bob", "axis": list(axis), "amount": amount, "cycles": 0, "phase": 0.25}
    if prop:
        t["property"] = prop
    return t


def clip(name, length, tracks, loop=False, events=None):
    c = {"name": name, "length": length, "tracks": tracks}
    if loop:
        c["loop"] = True
    if events:
        c["events"] = events
    return c


def parts(materials, spread, height, scale):
    """Burst parts: chunks around the body that fly when it bursts."""
    chunks = []
    shapes = ["Box", "Sphere"]
    spots = [(-1, 0.8, 1), (1, 0.8, 1), (-1, 0.5, -1), (1, 0.5, -1), (0, 1.2, 0), (0, 0.7, 1.4)]
    for i, (x, y, z) in enumerate(spots):
        s = scale * (0.7 + 0.3 * (i % 3))
        chunks.append(mesh(f"Chunk {i + 1}", shapes[i % 2], materials[i % len(materials)],
                           position=(x * spread, y * height, z * spread), scale=(s, s, s)))
    return pivot("Parts", children=chunks)


def entity(entity_class, hp, damage, reach, speed, size, with_parts=True, **extra):
    e = {"type": "Entity", "faction": "Bug", "center": "Center", "entityClass": entity_class,
         "maxHp": hp, "curHp": hp, "damage": damage, "range": reach, "speed": speed, "size": size}
    if with_parts:
        e["partParent"] = "Parts"
    e.update(extra)
    return e


def sound(volume=0.7):
    return {"type": "AudioSource", "volume": volume, "spatial": True}


def template(name, comment, components, children, layer="Bug"):
    return comment, {"name": name, "layer": layer, "components": components, "children": children}


def write(name, comment, body):
    path = os.path.join(POOL, name + ".json")
    lines = "".join(f"// {line}\n" if line else "//\n" for line in comment.split("\n"))
    lines += "// Made by tools/creatures/make_templates.py: change the generator, not this file.\n"
    with open(path, "w") as f:
        f.write(lines + json.dumps(body, indent=1) + "\n")


# ---------------------------------------------------------------- Bomber

def bomber():
    shell = mat("Bomber Shell", [0.2, 0.22, 0.08])
    sac = mat("Bomber Sac", [1.0, 0.55, 0.05], "unlit")
    vein = mat("Bomber Vein", [0.9, 0.9, 0.2])
    legs = leg_rows("Leg", 0.35, 0.55, [0.45, 0.0, -0.45], 0.9, 0.07, shell)
    model = pivot("Model", children=[
        mesh("Body", "Sphere", shell, position=(0, 0.7, 0.2), scale=(0.8, 0.55, 1.0)),
        mesh("Head", "Sphere", shell, position=(0, 0.75, 0.85), scale=(0.45, 0.4, 0.45)),
        # The swollen charge on its back: glowing, veined, bigger than the rest of it.
        mesh("Sac", "Sphere", sac, position=(0, 1.45, -0.35), scale=(1.5, 1.3, 1.6), children=[
            mesh("Vein 1", "Box", vein, position=(0, 0.5, 0), scale=(0.06, 0.05, 1.02)),
            mesh("Vein 2", "Box", vein, position=(0, 0.3, 0), scale=(1.02, 0.05, 0.06), rotation=[0, 0, 0]),
        ]),
    ] + legs)
    clips = [
        clip("Walk", 0.55, gait("Leg", 3, 26) + [track("Model/Sac", "bob", (0, 1, 0), 0.08, cycles=2)], loop=True),
        clip("Attack", 1.0, [track("Model/Sac", "lunge", (0, 1, 0), 0.5, property="position", peak=0.5)]),
        clip("Idle", 2.0, [track("Model/Sac", "bob", (0, 1, 0), 0.06, cycles=2),
                           track("Model/Head", "stride", (0, 1, 0), 12, cycles=1)]),
        clip("HitFront", 1.2, [track("Model/Body", "lunge", (1, 0, 0), -18, property="rotation", peak=0.25),
                               track("Model/Sac", "lunge", (0, 0, -1), 0.3, peak=0.25)]),
    ]
    return template("Bomber", "The walking charge: a dark little beetle carrying a glowing orange sac bigger than\n"
                    "itself. It runs at the tank, blows itself up there, and goes up whenever it dies.", [
        entity("Bomber", 40, 22, 4.0, 6.5, 1.6),
        {"type": "Bomber", "murmurInterval": [3, 8], "sfMurmur": ["Bugs/Bomber Gurgle", "Bugs/Chitter 1"],
         "sfAttack": ["Bugs/Bomber Fuse"], "sfDie": ["Bugs/Bomber Blast"], "customSize": 1},
        {"type": "ClipPlayer", "clips": clips},
        sound(0.8),
        {"type": "PoolDeactivateIn"},
        {"type": "CapsuleCollider", "radius": 0.8, "height": 2.4, "direction": 2, "center": [0, 1.0, 0]},
    ], [pivot("Center", (0, 1.0, 0)), model, parts([sac, shell], 0.7, 1.0, 0.45)])


def bomber_explosion():
    fire = {"shader": "additive"}
    return template("BomberExplosion", "The bomber's blast: a flash of fire and smoke that goes back to its pool by itself.", [
        {"type": "PoolDeactivateIn", "second": 3.0, "aud": "#AudioSource"},
        {"type": "AudioSource", "volume": 0.9, "spatial": True, "clip": "Bugs/Bomber Blast"},
    ], [
        {"name": "Fire", "components": [{
            "type": "ParticleSystem", "isLooping": False, "isPlayOnActivation": True, "duration": 0.3,
            "burstCount": 60, "emissionRate": 0, "lifetime": 0.9, "startSize": 2.2, "endSizeScale": 2.5,
            "startSpeed": 9, "spreadAngle": 180, "shapeRadius": 0.8, "gravity": -2,
            "startColor": [1, 0.7, 0.2, 1], "endColor": [0.6, 0.1, 0, 0], "material": fire}]},
        {"name": "Smoke", "components": [{
            "type": "ParticleSystem", "isLooping": False, "isPlayOnActivation": True, "duration": 0.5,
            "burstCount": 30, "emissionRate": 0, "lifetime": 2.2, "startSize": 2.5, "endSizeScale": 3,
            "startSpeed": 3, "spreadAngle": 180, "shapeRadius": 1.0, "gravity": -0.5,
            "startColor": [0.25, 0.22, 0.2, 0.8], "endColor": [0.2, 0.2, 0.2, 0],
            "material": {"shader": "unlit"}}]},
    ], layer="Default")


# ---------------------------------------------------------------- Fly

def fly():
    body = mat("Fly Body", [0.05, 0.25, 0.3])
    eye = mat("Fly Eye", [0.9, 0.1, 0.05], "unlit")
    wing = mat("Fly Wing", [0.75, 0.9, 1.0, 0.55], "unlit")
    legs = leg_rows("Leg", 0.2, 0.0, [0.3, 0.0, -0.3], 0.8, 0.04, body, spread=25)

    def wing_pair(z, length, name):
        out = []
        for side, tag in ((-1, "L"), (1, "R")):
            out.append(pivot(f"Wing {tag}{name}", (side * 0.25, 0.35, z), [
                mesh("Blade", "Sphere", wing, position=(side * length / 2, 0, -0.2),
                     scale=(length, 0.04, 0.55), rotation=[0, side * -15, 0])]))
        return out

    model = pivot("Model", children=[
        mesh("Thorax", "Capsule", body, position=(0, 0.1, 0.1), scale=(0.55, 0.5, 0.55), rotation=[90, 0, 0]),
        mesh("Tail", "Cone", body, position=(0, 0.05, -0.95), scale=(0.4, 0.9, 0.4), rotation=[-95, 0, 0]),
        pivot("Head", (0, 0.15, 0.7), [
            mesh("Skull", "Sphere", body, scale=(0.45, 0.42, 0.4)),
            mesh("Eye L", "Sphere", eye, position=(-0.2, 0.07, 0.12), scale=(0.28, 0.3, 0.28)),
            mesh("Eye R", "Sphere", eye, position=(0.2, 0.07, 0.12), scale=(0.28, 0.3, 0.28)),
            mesh("Sting", "Cone", eye, position=(0, -0.15, 0.32), scale=(0.08, 0.35, 0.08), rotation=[110, 0, 0]),
        ]),
    ] + wing_pair(0.25, 1.9, "1") + wing_pair(-0.15, 1.5, "2") + legs)
    flap = []
    for tag, phase in (("1", 0.0), ("2", 0.15)):
        flap.append(track(f"Model/Wing L{tag}", "stride", (0, 0, 1), 38, cycles=6, phase=phase))
        flap.append(track(f"Model/Wing R{tag}", "stride", (0, 0, 1), -38, cycles=6, phase=phase))
    clips = [
        clip("flying", 0.6, flap + [track("Model", "bob", (0, 1, 0), 0.12, cycles=1)]
             + gait("Leg", 3, 10, axis=(1, 0, 0)), loop=True),
        clip("attack1", 2.5, flap + [track("Model/Head", "lunge", (0, -0.3, 1), 0.5, peak=0.3),
                                     track("Model/Tail", "lunge", (1, 0, 0), 40, property="rotation", peak=0.3)]),
        clip("idle1", 2.0, flap + [track("Model", "bob", (0, 1, 0), 0.2, cycles=2),
                                   track("Model/Head", "stride", (0, 1, 0), 15, cycles=1)]),
    ]
    return template("Fly", "The winged one: a teal dart with four glassy wings and red eyes. Out of its hole it\n"
                    "rises to a hover height, wanders up there and dives at the tank to sting it.", [
        entity("Fly", 20, 3, 3.5, 9, 1.2),
        {"type": "Fly", "murmurInterval": [2, 6], "sfMurmur": ["Bugs/Fly Buzz"], "sfAttack": ["Bugs/Bite"],
         "sfDie": ["Bugs/Splat 1"], "customSize": 1},
        {"type": "ClipPlayer", "clips": clips},
        sound(0.6),
        {"type": "PoolDeactivateIn"},
        {"type": "SphereCollider", "radius": 1.0, "center": [0, 0.1, 0]},
    ], [pivot("Center", (0, 0.1, 0)), model, parts([body, eye], 0.4, 0.3, 0.3)])


# ---------------------------------------------------------------- Tanker

def tanker():
    plate = mat("Tanker Plate", [0.42, 0.36, 0.3])
    hide = mat("Tanker Hide", [0.18, 0.14, 0.12])
    horn = mat("Tanker Horn", [0.9, 0.85, 0.7])
    legs = leg_rows("Leg", 1.3, 1.2, [1.2, 0.0, -1.2], 1.8, 0.28, hide, spread=45, knee=0.6)
    plates = [mesh(f"Plate {i + 1}", "Box", plate, position=(0, 2.3 - 0.1 * abs(i - 2), 1.3 - 0.9 * i),
                   scale=(2.6 - 0.15 * abs(i - 2), 0.5, 1.0), rotation=[8 - 4 * i, 0, 0]) for i in range(5)]
    model = pivot("Model", children=[
        mesh("Body", "Sphere", hide, position=(0, 1.7, 0), scale=(2.7, 1.7, 4.4)),
        pivot("Head", (0, 1.6, 2.3), [
            mesh("Skull", "Box", plate, scale=(1.6, 1.1, 1.2)),
            mesh("Horn L", "Cone", horn, position=(-0.5, 0.4, 0.7), scale=(0.3, 1.1, 0.3), rotation=[70, 0, 15]),
            mesh("Horn R", "Cone", horn, position=(0.5, 0.4, 0.7), scale=(0.3, 1.1, 0.3), rotation=[70, 0, -15]),
            mesh("Horn C", "Cone", horn, position=(0, 0.6, 0.6), scale=(0.35, 1.4, 0.35), rotation=[55, 0, 0]),
        ]),
    ] + plates + legs)
    walk = gait("Leg", 3, 18) + [track("Model/Body", "bob", (0, 1, 0), 0.1, cycles=2),
                                 track("Model/Head", "stride", (0, 0, 1), 4, cycles=1)]
    clips = [clip("walk2", 1.2, walk, loop=True),
             clip("idle1", 3.0, [track("Model/Body", "bob", (0, 1, 0), 0.08, cycles=1),
                                 track("Model/Head", "stride", (0, 1, 0), 10, cycles=1)])]
    for n, (axis, amount) in enumerate((((0, 0, 1), 1.2), ((0, 0.6, 1), 1.0)), start=1):
        clips.append(clip(f"atack{n}", 1.4, [
            track("Model/Head", "lunge", axis, amount, peak=0.3),
            track("Model/Body", "lunge", (1, 0, 0), 10 if n == 1 else -8, property="rotation", peak=0.3)]))
    for n, (axis, amount) in enumerate((((1, 0, 0), -12), ((0, 0, 1), 10), ((0, 0, 1), -10), ((0, 1, 0), 14)), start=1):
        clips.append(clip(f"hit{n}", 1.0, [track("Model/Body", "lunge", axis, amount, property="rotation", peak=0.2),
                                           track("Model/Head", "lunge", (0, 0, -1), 0.3, peak=0.2)]))
    for n, side in ((1, 1), (2, -1)):
        clips.append(clip(f"death{n}", 2.0, [
            track("Model", "fall", (0, 0, 1), side * 80, property="rotation"),
            track("Model", "fall", (0, 1, 0), -0.6, property="position"),
        ]))
    return template("Tanker", "The heavy one: a horned, plated brute four times a soldier's size. It heaves itself\n"
                    "out slowly, walks straight at the tank and, dead, lies still and sinks into the ground.", [
        entity("Tanker", 500, 16, 5.0, 4, 5.0, with_parts=False, defence=10),
        {"type": "Tanker", "murmurInterval": [5, 11], "sfMurmur": ["Bugs/Tanker Growl"],
         "sfAttack": ["Bugs/Tanker Growl", "Bugs/Bite"], "sfDie": ["Bugs/Tanker Death"], "customSize": 1.6},
        {"type": "ClipPlayer", "clips": clips},
        sound(0.9),
        {"type": "PoolDeactivateIn"},
        {"type": "CapsuleCollider", "radius": 2.2, "height": 8, "direction": 2, "center": [0, 1.8, 0]},
    ], [pivot("Center", (0, 1.8, 0)), model])


# ---------------------------------------------------------------- Queen

def queen():
    sac = mat("Queen Sac", [0.85, 0.6, 0.8])
    egg = mat("Queen Egg", [1.0, 0.95, 0.7], "unlit")
    body = mat("Queen Body", [0.3, 0.08, 0.3])
    crown = mat("Queen Crown", [0.95, 0.8, 0.2])
    legs = leg_rows("Leg", 0.9, 1.4, [1.6, 0.9, 0.2], 1.8, 0.16, body, spread=55, knee=0.8)
    eggs = []
    # Eggs bulging out of the sac's skin, spread over its upper half by the golden angle.
    for i in range(18):
        a = i * 2.39996
        y = 0.1 + 0.85 * (i + 0.5) / 18
        r = math.sqrt(1 - y * y)
        eggs.append(mesh(f"Egg {i + 1}", "Sphere", egg,
                         position=(0.48 * r * math.cos(a), 0.48 * y, 0.48 * r * math.sin(a)),
                         scale=(0.12, 0.14, 0.1)))
    model = pivot("Model", children=[
        # The breeding sac: a bloated, pale abdomen dragging behind, studded with eggs.
        mesh("Abdomen", "Sphere", sac, position=(0, 2.0, -2.3), scale=(3.6, 3.0, 5.2), children=eggs),
        mesh("Thorax", "Sphere", body, position=(0, 1.9, 1.0), scale=(1.6, 1.3, 1.9)),
        pivot("Head", (0, 2.4, 2.3), [
            mesh("Skull", "Sphere", body, scale=(1.0, 0.85, 0.95)),
            mesh("Crown 1", "Cone", crown, position=(-0.35, 0.5, -0.1), scale=(0.16, 0.7, 0.16), rotation=[-15, 0, 20]),
            mesh("Crown 2", "Cone", crown, position=(0, 0.6, -0.15), scale=(0.18, 0.85, 0.18), rotation=[-15, 0, 0]),
            mesh("Crown 3", "Cone", crown, position=(0.35, 0.5, -0.1), scale=(0.16, 0.7, 0.16), rotation=[-15, 0, -20]),
        ]),
    ] + legs)
    pulse = [track("Model/Abdomen", "bob", (0, 1, 0), 0.12, cycles=1)]
    clips = [
        clip("Idle", 3.0, pulse + [track("Model/Head", "stride", (0, 1, 0), 10, cycles=1)]),
        clip("Walk", 1.4, gait("Leg", 3, 20) + pulse, loop=True),
        clip("Hit", 4.0, [track("Model/Abdomen", "lunge", (0, 1, 0), 0.4, peak=0.2),
                          track("Model/Head", "lunge", (1, 0, 0), -20, property="rotation", peak=0.2)]),
        clip("Attack", 3.0, [track("Model/Head", "lunge", (0, -0.4, 1), 0.8, peak=0.3)]),
        clip("DieLeft", 1.2, [track("Model", "fall", (0, 0, 1), 75, property="rotation"),
                              track("Model", "fall", (0, 1, 0), -0.8, property="position")]),
        clip("DieRight", 1.2, [track("Model", "fall", (0, 0, 1), -75, property="rotation"),
                               track("Model", "fall", (0, 1, 0), -0.8, property="position")]),
    ]
    return template("Queen", "The breeding host: a crowned mother dragging a bloated, egg-studded sac. She never\n"
                    "bites; while she lives, waves of her brood keep coming. Her body stays where she falls.", [
        entity("Queen", 900, 0, 10.0, 10, 6.0, with_parts=False, defence=5),
        {"type": "Queen", "murmurInterval": [4, 9], "sfMurmur": ["Bugs/Queen Call", "Bugs/Hiss"],
         "customSize": 1.8, "rotSpeed": 60},
        {"type": "HostSpawn", "spawner": ["Waves/Brood", "Waves/Brood Guard"], "randomSpawnDelay": [9, 15]},
        {"type": "ClipPlayer", "clips": clips},
        sound(1.0),
        {"type": "PoolDeactivateIn"},
        {"type": "CapsuleCollider", "radius": 2.4, "height": 10, "direction": 2, "center": [0, 2.0, -0.8]},
    ], [pivot("Center", (0, 2.0, 0)), model])


# ---------------------------------------------------------------- Scarab and its shell

def scarab():
    shell = mat("Scarab Shell", [0.15, 0.45, 0.15])
    gold = mat("Scarab Gold", [0.85, 0.7, 0.2])
    glow = mat("Scarab Glow", [0.5, 1.0, 0.3], "unlit")
    dark = mat("Scarab Dark", [0.08, 0.1, 0.06])
    legs = leg_rows("Leg", 0.75, 0.8, [0.8, 0.0, -0.8], 1.3, 0.12, dark)
    model = pivot("Model", children=[
        mesh("Carapace", "Sphere", shell, position=(0, 1.1, 0), scale=(2.0, 1.2, 2.6)),
        mesh("Stripe", "Box", gold, position=(0, 1.55, 0), scale=(0.15, 0.3, 2.4)),
        mesh("Head", "Sphere", dark, position=(0, 0.9, 1.45), scale=(0.9, 0.6, 0.7)),
        # The mortar on its back, raised to fire.
        pivot("Mortar", (0, 1.6, -0.3), rotation=[-30, 0, 0], children=[
            mesh("Tube", "Cylinder", gold, position=(0, 0.7, 0), scale=(0.45, 0.75, 0.45)),
            mesh("Muzzle", "Cylinder", glow, position=(0, 1.45, 0), scale=(0.5, 0.06, 0.5)),
            pivot("Shoot Point", (0, 1.6, 0), rotation=[-90, 0, 0]),
        ]),
    ] + legs)
    clips = [
        clip("Idle", 2.0, [track("Model/Carapace", "bob", (0, 1, 0), 0.04, cycles=1)]),
        clip("Walk", 3.3, gait("Leg", 3, 22) + [track("Model/Carapace", "bob", (0, 1, 0), 0.05, cycles=6)], loop=True),
        # Deploying: legs splay, the body settles and the mortar rises.
        clip("GetReady", 3.1, [track("Model/Mortar", "fall", (1, 0, 0), -35, property="rotation"),
                               track("Model/Carapace", "fall", (0, 1, 0), -0.3)]
             + [track(f"Model/Leg {s}{i}", "fall", (0, 0, 1), a, property="rotation")
                for i in range(1, 4) for s, a in (("L", -20), ("R", 20))]),
        clip("Attack", 1.6, [hold("Model/Mortar", (1, 0, 0), -35, "rotation"),
                             track("Model/Mortar", "lunge", (0, -1, 0), 0.4, peak=0.56, property="position"),
                             hold("Model/Carapace", (0, 1, 0), -0.3)]),
        clip("HitFront", 0.8, [track("Model/Carapace", "lunge", (1, 0, 0), -12, property="rotation", peak=0.25)]),
        clip("HitLeft", 0.8, [track("Model/Carapace", "lunge", (0, 0, 1), -12, property="rotation", peak=0.25)]),
        clip("HitRight", 0.8, [track("Model/Carapace", "lunge", (0, 0, 1), 12, property="rotation", peak=0.25)]),
        clip("Die", 1.5, [track("Model", "fall", (0, 0, 1), 170, property="rotation"),
                          track("Model", "fall", (0, 1, 0), 1.2, property="position")]),
    ]
    return template("Scarab", "The artillery beetle: a green carapace with a gold mortar on its back. It keeps its\n"
                    "distance, deploys beyond 150 units and lobs glowing shells whose arc a trail shows in advance.", [
        entity("Scarab", 160, 0, 200.0, 6, 2.6, with_parts=False),
        {"type": "Scarab", "sfDie": ["Bugs/Splat 2"], "customSize": 1, "rotSpeed": 90,
         "shootPoint": "Model/Mortar/Shoot Point"},
        {"type": "ClipPlayer", "clips": clips},
        sound(0.8),
        {"type": "PoolDeactivateIn"},
        {"type": "CapsuleCollider", "radius": 1.3, "height": 3.4, "direction": 2, "center": [0, 1.1, 0]},
    ], [pivot("Center", (0, 1.1, 0)), model])


def scarab_shell():
    glow = mat("Scarab Glow", [0.5, 1.0, 0.3], "unlit")
    core = mat("Scarab Shell Core", [0.95, 1.0, 0.6], "unlit")
    return template("ScarabShell", "The scarab's lobbed shell: a glowing green ball with a hot core. The tank's gun can\n"
                    "shoot it down; where it lands or is hit it bursts with splash damage.", [
        {"type": "Entity", "faction": "Bug", "center": "Center", "partParent": "Parts", "entityClass": "ScarabShell",
         "maxHp": 10, "curHp": 10, "damage": 14, "range": 9, "speed": 0, "size": 0.8},
        {"type": "ScarabShell", "speed": 1.0, "checkRayIn": 0, "aud": "#AudioSource"},
        {"type": "AudioSource", "volume": 0.9, "spatial": True, "clip": "Bugs/Shell Burst"},
        {"type": "PoolDeactivateIn"},
        {"type": "SphereCollider", "radius": 0.9},
    ], [
        pivot("Center"),
        mesh("Ball", "Sphere", glow, scale=(1.2, 1.2, 1.6)),
        mesh("Core", "Sphere", core, scale=(0.6, 0.6, 0.8)),
        parts([glow, core], 0.4, 0.2, 0.35),
    ])


def shell_trajectory():
    return ("The preview of a scarab shell's arc: a trail that flies the same arc ahead of the shell\n"
            "and stays drawn where it lands until the shell bursts. Not pooled: each shell makes its own.",
            {"name": "Shell Trajectory", "layer": "Default", "components": [
                {"type": "ShellTrajectory", "speed": 9, "checkRayIn": 0, "render": "#TrailRenderer"},
                {"type": "TrailRenderer", "enabled": False, "width": 0.5, "minVertexDistance": 1.0,
                 "maxPoints": 400, "headColor": [0.6, 1.0, 0.3, 0.9], "tailColor": [0.6, 1.0, 0.3, 0.35],
                 "material": {"shader": "additive"}},
            ]})


# ---------------------------------------------------------------- Titan

def titan():
    rock = mat("Titan Rock", [0.32, 0.3, 0.33])
    flesh = mat("Titan Flesh", [0.45, 0.1, 0.08])
    spot = mat("Titan Spot", [1.0, 0.45, 0.05], "unlit")
    segments = []
    for i in range(5):
        z = 1.6 - 1.0 * i
        w = 2.2 - 0.18 * i
        segments.append(mesh(f"Segment {i + 1}", "Sphere", rock, position=(0, 2.0 + 0.1 * i, z), scale=(w, 1.6, 1.3)))
    # On its brow and shoulders, so that shells bursting on its front reach them; at six times the
    # template's size a burst near one reaches it from well away.
    spots = []
    for i, (x, y, z) in enumerate(((0, 3.0, 2.4), (-0.9, 2.8, 1.5), (0.9, 2.8, 1.5))):
        spots.append(dict(layer="Bug", **mesh(f"Weak Spot {i + 1}", "Sphere", spot, position=(x, y, z), scale=(0.55, 0.55, 0.55),
                          components=[{"type": "Weakspot", "hp": 140, "size": 14, "clipDead": "Bugs/Splat 2",
                                       "render": f"Model/Weak Spot {i + 1}"},
                                      {"type": "SphereCollider", "radius": 0.5}])))
    claws = leg_rows("Claw", 1.2, 2.1, [1.8, 0.4, -1.0], 2.4, 0.35, flesh, spread=35, knee=1.0)
    model = pivot("Model", children=[
        pivot("Head", (0, 2.3, 2.6), [
            mesh("Skull", "Sphere", rock, scale=(1.8, 1.4, 1.6)),
            mesh("Maw", "Sphere", flesh, position=(0, -0.2, 0.7), scale=(1.1, 0.7, 0.5)),
            mesh("Tusk L", "Cone", spot, position=(-0.6, -0.4, 0.9), scale=(0.25, 1.0, 0.25), rotation=[100, 0, 10]),
            mesh("Tusk R", "Cone", spot, position=(0.6, -0.4, 0.9), scale=(0.25, 1.0, 0.25), rotation=[100, 0, -10]),
        ]),
    ] + segments + spots + claws)
    clips = [
        clip("hit_02", 0.5, [track("Model/Head", "stride", (0, 1, 0), 8, cycles=1)]),
        clip("idle_01", 3.0, [track("Model/Head", "stride", (0, 1, 0), 10, cycles=1),
                              track("Model", "bob", (0, 1, 0), 0.08, cycles=1)]),
        clip("crawl", 2.0, gait("Claw", 3, 22) + [track("Model", "bob", (0, 1, 0), 0.1, cycles=2)], loop=True),
        clip("attack_02", 0.6, [track("Model/Head", "lunge", (0, -0.6, 1), 1.0, peak=0.6),
                                track("Model/Claw L1", "lunge", (1, 0, 0), -50, property="rotation", peak=0.6),
                                track("Model/Claw R1", "lunge", (1, 0, 0), -50, property="rotation", peak=0.6)]),
        clip("die", 0.4, [track("Model", "fall", (0, 0, 1), 35, property="rotation"),
                          track("Model", "fall", (0, 1, 0), -1.2, property="position")]),
    ]
    return template("Titan", "The giant: a rock-plated crawler with red claws and three glowing weak spots on its\n"
                    "back, six times this template's size in the field. Only its weak spots can kill it.", [
        entity("Titan", 5000, 12, 3.2, 40.0, 4.0, with_parts=False),
        {"type": "Titan", "murmurInterval": [6, 12], "sfMurmur": ["Bugs/Titan Roar"], "sfDie": ["Bugs/Titan Roar"],
         "rotSpeed": 20, "audFar": "Far#AudioSource"},
        {"type": "ClipPlayer", "clips": clips},
        sound(1.0),
        {"type": "PoolDeactivateIn"},
        {"type": "CapsuleCollider", "radius": 1.1, "height": 6, "direction": 2, "center": [0, 2.0, 0.3]},
    ], [pivot("Center", (0, 2.6, 0.5)), pivot("Far", components=[{"type": "AudioSource", "volume": 1.0}]), model])


# ---------------------------------------------------------------- Ungoliant

UNDER = 7.0  # how far the model sinks to hide underground
RISE = {"High": 0.0, "Middle": -2.2, "Low": -4.2}


def ungoliant():
    black = mat("Ungoliant Black", [0.06, 0.05, 0.07])
    mark = mat("Ungoliant Mark", [0.9, 0.05, 0.05], "unlit")
    eye = mat("Ungoliant Eye", [1.0, 0.3, 0.1], "unlit")
    dirt = mat("Ungoliant Dirt", [0.36, 0.27, 0.18])
    legs = []
    for i, z in enumerate((1.3, 0.5, -0.3, -1.1), start=1):
        for side, tag in ((-1, "L"), (1, "R")):
            legs.append(leg(f"Leg {tag}{i}", (side * 0.9, 2.2, z), side, 3.4, 0.3, black, spread=65, knee=2.4))
    model = pivot("Model", children=[
        mesh("Abdomen", "Sphere", black, position=(0, 2.8, -2.2), scale=(3.0, 2.6, 3.4), children=[
            mesh("Hourglass Top", "Cone", mark, position=(0, 0.48, 0.05), scale=(0.25, 0.12, 0.25), rotation=[180, 0, 0]),
            mesh("Hourglass Bottom", "Cone", mark, position=(0, 0.48, -0.12), scale=(0.25, 0.12, 0.25)),
        ]),
        mesh("Thorax", "Sphere", black, position=(0, 2.3, 0.2), scale=(2.0, 1.3, 2.4)),
        pivot("Head", (0, 2.3, 1.6), [
            mesh("Skull", "Sphere", black, scale=(1.2, 1.0, 1.0)),
        ] + [mesh(f"Eye {i + 1}", "Sphere", eye, position=(x, y, 0.45), scale=(0.2, 0.2, 0.2))
             for i, (x, y) in enumerate(((-0.3, 0.25), (0.3, 0.25), (-0.15, 0.4), (0.15, 0.4)))] + [
            mesh("Fang L", "Cone", mark, position=(-0.25, -0.45, 0.45), scale=(0.14, 0.7, 0.14), rotation=[160, 0, 0]),
            mesh("Fang R", "Cone", mark, position=(0.25, -0.45, 0.45), scale=(0.14, 0.7, 0.14), rotation=[160, 0, 0]),
        ]),
        # The body's collider rides on the model, so that it sinks with it when it tunnels.
        dict(pivot("Hit Box", (0, 2.6, -0.8), components=[
            {"type": "CapsuleCollider", "radius": 1.5, "height": 7, "direction": 2}]), layer="Bug"),
    # On its back and its shoulders, facing whoever it rises before.
    ] + [dict(layer="Bug", **mesh(f"Weak Spot {i + 1}", "Sphere", eye, position=p, scale=(0.6, 0.6, 0.6),
              components=[{"type": "Weakspot", "hp": 100, "size": 10, "clipDead": "Bugs/Splat 2",
                           "render": f"Model/Weak Spot {i + 1}"}, {"type": "SphereCollider", "radius": 0.55}]))
         for i, p in enumerate(((0, 3.0, 0.3), (-0.9, 2.7, 1.0), (0.9, 2.7, 1.0)))] + legs)
    # Dirt churned up over it while it tunnels: below the ground at rest, raised by the tunnel clips.
    mound = mesh("Mound", "Sphere", dirt, position=(0, -3.0, 0), scale=(4.5, 1.6, 6.0))

    def sunk(depth):
        return hold("Model", (0, 1, 0), depth)

    dig = [hold("Mound", (0, 1, 0), 3.0)]
    legs_sway = gait("Leg", 4, 12)
    clips = [
        clip("hiddenUnderground", 1.0, [sunk(-UNDER)] + dig + [track("Mound", "bob", (0, 1, 0), 0.3, cycles=2)], loop=True),
        clip("UndergroundJumpBiteToUnderground", 1.6, [sunk(-UNDER), track("Model", "lunge", (0, 1, 0), UNDER + 1.0, peak=0.35),
                                                       track("Model/Head", "lunge", (1, 0, 0), 30, property="rotation", peak=0.35)] + dig),
        clip("UndergroundBite", 1.2, [sunk(-UNDER), track("Model", "lunge", (0, 1, 0), UNDER - 2.5, peak=0.4),
                                      track("Model/Head", "lunge", (1, 0, 0), 25, property="rotation", peak=0.4)] + dig),
        clip("death", 2.5, [track("Model", "fall", (0, 0, 1), 40, property="rotation"),
                            track("Model", "fall", (0, 1, 0), -2.0)] +
             [track(f"Model/Leg {s}{i}", "fall", (1, 0, 0), 40, property="rotation")
              for i in range(1, 5) for s in "LR"]),
    ]
    for kind, height in RISE.items():
        clips.append(clip("arise" + kind, 2.0, [sunk(-UNDER), track("Model", "fall", (0, 1, 0), UNDER + height)] + legs_sway))
        clips.append(clip("disappear" + kind, 1.5, [sunk(height), track("Model", "fall", (0, 1, 0), -UNDER - height)]))
        clips.append(clip("roarPukeExhaleGaz" + kind, 2.2, [sunk(height), track("Model/Head", "lunge", (1, 0, 0), -30, property="rotation", peak=0.3),
                                                            track("Model/Abdomen", "bob", (0, 1, 0), 0.3, cycles=3)]))
        clips.append(clip("spit" + kind, 1.6, [sunk(height), track("Model/Head", "lunge", (0, 0.3, 1), 0.8, peak=0.3)]))
        clips.append(clip("bite" + kind, 1.4, [sunk(height), track("Model/Head", "lunge", (0, -0.4, 1), 1.2, peak=0.3)] + legs_sway))
    return template("Ungoliant", "The giant breeding host: a black spider with a red hourglass, eight long legs and three\n"
                    "glowing weak spots. It tunnels under the field, bursts up to bite, and breeds while it lives.", [
        entity("Ungoliant", 5000, 5, 8.0, 8, 7.0, with_parts=False),
        {"type": "Ungoliant", "murmurInterval": [5, 10], "sfMurmur": ["Bugs/Ungoliant Shriek", "Bugs/Hiss"],
         "sfAttack": ["Bugs/Bite", "Bugs/Ungoliant Shriek"], "sfDie": ["Bugs/Ungoliant Shriek"],
         "totalAnimSpeed": 1.0, "customSize": 3.0, "rotSpeed": 80},
        {"type": "HostSpawn", "spawner": ["Waves/Clutch"], "randomSpawnDelay": [14, 20]},
        {"type": "ClipPlayer", "clips": clips},
        sound(1.0),
        {"type": "PoolDeactivateIn"},
    ], [pivot("Center", (0, 2.6, 0)), model, mound])


# ---------------------------------------------------------------- the hosts' broods

def brood_wave(name, groups):
    """A wave a host breeds: a burrow spawner with one group per kind, around a point near the tank."""
    children = []
    for i, (kind, count, interval) in enumerate(groups, start=1):
        children.append({"name": f"Group {i}", "components": [{
            "type": "Burrowee", "pool": kind, "count": count, "groupNum": 1, "isGroup": True,
            "rangeFromUser": 70, "spacing": 10, "interval": interval}]})
    return {"name": name, "components": [{"type": "Spawner", "spawnType": "Bug"}],
            "children": [{"name": "Burrower", "components": [{"type": "Burrower"}], "children": children}]}


BROODS = {
    "Brood": ("What a Queen breeds: a few footmen with a bomber or two.",
              [("Pawn", 4, [0.8, 1.4]), ("Bomber", 1, [1.5, 2.5]), ("Scout", 2, [1.0, 1.6])]),
    "Brood Guard": ("What a Queen breeds later on: soldiers and flies.",
                    [("Soldier", 2, [1.0, 1.8]), ("Fly", 2, [0.8, 1.4])]),
    "Clutch": ("What an Ungoliant breeds: flies, a bomber and a soldier.",
               [("Fly", 2, [0.6, 1.2]), ("Bomber", 1, [1.2, 2.0]), ("Soldier", 1, [1.0, 1.8])]),
}


def main():
    for make in (bomber, bomber_explosion, fly, tanker, queen, scarab, scarab_shell, titan, ungoliant):
        comment, body = make()
        write(body["name"], comment, body)
    os.makedirs(os.path.join(ROOT, "data", "templates", "Waves"), exist_ok=True)
    for name, (comment, groups) in BROODS.items():
        path = os.path.join(ROOT, "data", "templates", "Waves", name + ".json")
        with open(path, "w") as f:
            f.write(f"// {comment}\n// Made by tools/creatures/make_templates.py: change the generator, not this file.\n")
            f.write(json.dumps(brood_wave(name, groups), indent=1) + "\n")
    comment, body = shell_trajectory()
    path = os.path.join(ROOT, "data", "templates", "Shell Trajectory.json")
    lines = "".join(f"// {line}\n" for line in comment.split("\n"))
    lines += "// Made by tools/creatures/make_templates.py: change the generator, not this file.\n"
    with open(path, "w") as f:
        f.write(lines + json.dumps(body, indent=1) + "\n")


if __name__ == "__main__":
    main()
