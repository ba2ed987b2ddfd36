#!/usr/bin/env python3
"""Adds the pirate waves to data/levels.json by rule, after the creature waves of each level.

Every pirate kind joins at its own level (JOINS); from then on a level carries one instant wave of the
newest kind that has joined and, from level 20, a second group of an earlier kind picked by the level
number, so that every kind comes back now and then. Motherships arrive in the late levels named in
MOTHERSHIP_LEVELS and in the endless scene. Run it once on a table without pirate waves: waves that
are already instant are left alone and no second set is added.
"""
import json
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
TABLE = os.path.join(ROOT, "data", "levels.json")

JOINS = [
    (8, "UF_Vehicle4"), (11, "UF_HoverDrone13"), (14, "UF_Walker21"), (17, "UF_Battleship16"),
    (21, "UF_MonoWheel4"), (24, "Asteroid"), (27, "UF_Vehicle12"), (31, "UF_Battleship4"),
    (34, "UF_Bomber21"), (38, "UF_Walker16"), (42, "UF_Battleship8"), (46, "UF_Vehicle17"),
    (50, "UF_Bomber8"), (54, "UF_BioMechanic5"), (58, "UF_Battleship11"), (62, "UF_Walker28"),
    (66, "UF_Bomber17"),
]
MOTHERSHIP_LEVELS = {70: "UF_Mothership7", 80: "UF_Mothership21", 90: "UF_Mothership7", 100: "UF_Mothership21"}
# Kinds that come alone: a big one at a time is a wave of its own.
SINGLE = {"UF_BioMechanic5", "UF_Bomber17", "UF_Walker28", "UF_Battleship11"}


def group(kind, count, num, rng):
    return {"pool": kind, "count": count, "isGroup": True, "groupNum": num, "rangeFromUser": rng,
            "spacing": 20, "interval": [1.0, 2.0]}


def count_of(kind, level):
    if kind in SINGLE or kind == "Asteroid" and level < 40:
        return 1 if kind != "Asteroid" else 3
    return 1 + level // 35


def wave(groups):
    return {"spawnType": "Instant", "delayWhenFinished": [3.0, 5.0], "groups": groups}


def pirate_wave(level):
    joined = [k for at, k in JOINS if at <= level]
    if not joined:
        return None
    newest = joined[-1]
    groups = [group(newest, count_of(newest, level), 1, 140)]
    if level >= 20 and len(joined) > 1:
        other = joined[level % (len(joined) - 1)]
        groups.append(group(other, count_of(other, level), 2, 180))
    return wave(groups)


def main():
    with open(TABLE) as f:
        text = f.read()
    head = text[:text.index("{")]
    table = json.loads(re.sub(r"^\s*//.*$", "", text, flags=re.M))
    for entry in table["levels"]:
        if any(w["spawnType"] == "Instant" for w in entry["waves"]):
            continue
        level = entry["level"]
        w = pirate_wave(level)
        if w:
            entry["waves"].append(w)
        if level in MOTHERSHIP_LEVELS:
            entry["waves"].append(wave([group(MOTHERSHIP_LEVELS[level], 1, 1, 300)]))
    endless = table["endless"]["waves"]
    if not any(w["spawnType"] == "Instant" for w in endless):
        endless.append(wave([group("UF_Vehicle4", 2, 1, 140), group("UF_HoverDrone13", 2, 2, 160)]))
        endless.append(wave([group("UF_Walker21", 2, 1, 150), group("Asteroid", 3, 2, 120)]))
        endless.append(wave([group("UF_Mothership7", 1, 1, 300)]))
    head += ("// Pirate machines join from level 8, one kind after another, and motherships come in the late\n"
             "// levels and the endless scene (added by tools/pirates/add_pirate_waves.py).\n")
    with open(TABLE, "w") as f:
        f.write(head)
        json.dump(table, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
