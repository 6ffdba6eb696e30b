#!/usr/bin/env python3
"""Data check of resources/factory_presets.json.

Verifies what the instrument's preset reader and the browser rely on: the 122
names in their categories, which parameters each preset may list, every value
legal for its parameter and inside the library's span, choice texts spelled
as the controls spell them, every sequencer lane legal as the pattern model
quantises it, "Golden Ripple" unchanged, and the file layout (UTF-8, one
space per level, one value per line, CRLF).

The parameters' ids, kinds, ranges, steps and choice texts, the chord symbols
and the lanes' legal values come from the instrument's own code: the build
prints them as JSON (build/tests/instrument_tables.json, written by the
program plinkwell_instrument_tables). What stays here is what this library
itself promises: its names, which parameters it lists, the texts and spans it
keeps to, and "Golden Ripple".

    python3 scripts/check_factory_presets.py [--tables TABLES.json] [path]
"""

import argparse
import collections
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PATH = os.path.join(ROOT, "resources", "factory_presets.json")
DEFAULT_TABLES = os.path.join(ROOT, "build", "tests", "instrument_tables.json")

# The chord colours the factory library draws from.
LIBRARY_CHORDS = {
    "m7", "m9", "m11", "m6/9", "m(add9)", "maj7", "maj9", "maj13", "6/9",
    "add9", "9", "sus2", "sus4", "7sus4", "9sus4", "dub m7", "dub m9",
    "dub m11", "deep m9", "quartal", "quartal 5", "fifths", "5",
}

F, I, C, B = "float", "int", "choice", "bool"

ALWAYS = {
    "source", "color", "detune", "drift", "width", "filter_type", "cutoff",
    "resonance", "env_amount", "snap", "attack", "decay", "sustain", "release",
    "chord", "voicing", "human", "echo_send", "echo_time", "echo_heads",
    "echo_feedback", "echo_tone", "echo_wow", "echo_to_space", "space_send",
    "space_mode", "space_decay", "space_size", "space_tone", "chorus", "drive",
    "seq_on", "seq_rate", "volume", "filter_character",
}
OPTIONAL = {"echo_width", "space_mod", "strum", "pump", "swing",
            "space_predelay", "move", "move_rate", "low_root"}
NEVER = {"inversion", "octave", "play_mode", "glide", "velocity", "root_note",
         "noise", "pump_rate", "seq_trigger", "fat", "space_vintage"}

# Choice texts the library restricts itself to.
ALLOWED_TEXTS = {
    "filter_character": {"LADDER", "VINTAGE"},
    "seq_rate": {"1/16", "1/8"},
    "low_root": {"OFF", "-1 OCT"},
    "move_rate": {"8 BARS", "4 BARS", "2 BARS", "1 BAR", "1/2"},
    "echo_heads": {"1", "2", "1+2", "2+3", "1+3", "1+2+3"},
    "chord": LIBRARY_CHORDS,
}

# The span of each number across the library.
BOUNDS = {
    "color": (12, 81), "detune": (5, 55), "drift": (16, 65), "width": (51, 90),
    "cutoff": (342, 6245), "resonance": (1, 75), "env_amount": (0, 79),
    "snap": (41, 1999), "attack": (1, 1466), "decay": (86, 4442),
    "sustain": (0, 79), "release": (82, 3359), "human": (5, 32),
    "strum": (0, 27), "echo_send": (12, 58), "echo_feedback": (22, 78),
    "echo_tone": (21, 64), "echo_wow": (15, 82), "echo_width": (61, 94),
    "echo_to_space": (20, 58), "space_send": (15, 61),
    "space_decay": (1.2, 21.3), "space_size": (31, 94),
    "space_predelay": (6, 59), "space_tone": (28, 65), "space_mod": (30, 79),
    "move": (16, 42), "drive": (6, 65), "pump": (0, 39), "swing": (0, 30),
    "volume": (-5.2, 12.0),
}

NAMES = collections.OrderedDict([
    ("Dub Techno", [
        "Breathing Plate", "Chrome Signal", "Cinder Ripple",
        "Cloudy Subway Plate", "Dirty Lo-Fi Tape", "Drifting Station",
        "Dusky Delay", "Early Warehouse Tunnel", "Faded Room", "Fading Plate",
        "Falling Warehouse Harbour", "Golden Ripple", "Light Ripple",
        "Lost Drift", "Lush Harbour Current", "Mellow Current",
        "Narrow Ripple", "Ochre Wave", "Round Detroit Plate", "Secret Station",
        "Silk Wave", "Sober Wave", "Spinning Shelter", "Stark Signal",
        "Stretched Shelter", "Submerged Plate", "Tape Rooftop Drift",
        "Vintage Transmission", "Wandering Pressing", "Wooden Current"]),
    ("Deep House", [
        "Amber Journey", "Analogue Hour", "Bare Memory", "Chrome Terrace",
        "Dawning Groove", "Early Promise", "Found Feeling",
        "Hushed Afterhours Glow", "Jade Lounge", "Light Moment",
        "Lonely Evening", "Plush Garden", "Pulsing Keys", "Quiet Window",
        "Ringing Midnight Soul", "Sandy Evening", "Secret Moment",
        "Singing Afterhours Corner", "Stark Groove", "Teal Keys",
        "Tidal Groove", "Twilight Afterhours Garden", "Velvet Sunrise",
        "Washed Balcony", "Weightless Story"]),
    ("Minimal", [
        "Analogue Spark", "Bare Seed", "Drifting Trace", "Early Crumb",
        "Echoing Crumb", "Elastic Needle", "Floating Crumb", "Folded Seed",
        "Golden Pebble", "Layered Chip", "Liquid Shard", "Ochre Tick",
        "Open Click", "Sandy Click", "Shadowed Berlin Shard", "Sharp Pebble",
        "Silver Basement Shard", "Static Needle", "Twilight Fleck",
        "Woven Tick"]),
    ("Techno", [
        "Bleached Circuit", "Blunt Pressure", "Blurred Reactor",
        "Chrome Factory", "Cinder Furnace", "Clouded Engine",
        "Drifting Pressure", "Ivory Subway Motor", "Lonely System",
        "Lush Conveyor", "Narrow Reactor", "Open Pylon", "Sandy Factory",
        "Slow Pylon", "Wide System"]),
    ("Long Chords", [
        "Amber Rooftop Glacier", "Brass Expanse", "Crisp Dusk",
        "Folded Detroit Mirage", "Humming Glacier", "Hushed Nebula",
        "Jade Sky", "Light Glacier", "Magnetic Expanse", "Mirrored Glacier",
        "Ringing Field", "Rolling Bloom", "Rubber Aurora", "Sacred Field",
        "Secret Expanse", "Spinning Cloud", "Stark Lake", "Steel Expanse",
        "Tilted Sky", "Wistful Glacier"]),
    ("Chicago", [
        "Amber Berlin Groove", "Ancient Jack", "Bare Basement", "Burnt Block",
        "Dawning Warehouse Steps", "Drifting Block", "Indigo Groove",
        "Lonely Jack", "Lost Track", "Nocturnal Groove", "Stormy Juke",
        "Velvet Track"]),
])
COUNTS = {"Dub Techno": 30, "Deep House": 25, "Minimal": 20, "Techno": 15,
          "Long Chords": 20, "Chicago": 12}


class Tables:
    """The instrument's tables, as plinkwell_instrument_tables prints them."""

    def __init__(self, data):
        symbols = data["chordSymbols"]
        # id: (kind, min, max, choice texts as a preset file spells them)
        self.params = collections.OrderedDict()
        # id: (step, decimals) of the numbers whose step is a fraction, which
        # are written with as many decimals as the step has (0.1: one)
        self.fractional = {}
        for p in data["parameters"]:
            choices = symbols if p["id"] == "chord" else p["choices"]
            self.params[p["id"]] = (p["kind"], p["min"], p["max"],
                                    choices if p["kind"] == C else None)
            step = p["step"]
            if p["kind"] == F and step < 1:
                decimals = len(repr(float(step)).split(".")[1])
                self.fractional[p["id"]] = (step, decimals)
        # lane id: (integer, the values the pattern model keeps), in pattern order
        self.lanes = collections.OrderedDict(
            (lane["id"], (lane["integer"], set(lane["values"])))
            for lane in data["lanes"])


def load_tables(path, errors):
    try:
        with open(path, "rb") as f:
            tables = Tables(json.loads(f.read().decode("utf-8")))
    except (OSError, ValueError, KeyError, TypeError) as e:
        errors.append("tables: cannot read %s (%s); build the tests first, or "
                      "name the file with --tables" % (path, e))
        return None
    ids = set(tables.params)
    listed = ALWAYS | OPTIONAL | NEVER
    for pid in sorted(ids - listed):
        errors.append("tables: parameter %s is in none of ALWAYS, OPTIONAL, "
                      "NEVER" % pid)
    for pid in sorted(listed - ids):
        errors.append("tables: %s is not a parameter of the instrument" % pid)
    if (ALWAYS & OPTIONAL) or (ALWAYS & NEVER) or (OPTIONAL & NEVER):
        errors.append("tables: ALWAYS, OPTIONAL and NEVER overlap")
    for pid in ALLOWED_TEXTS:
        choices = tables.params.get(pid, (None, 0, 0, None))[3] or []
        for text in sorted(ALLOWED_TEXTS[pid] - set(choices)):
            errors.append("tables: %s has no choice %r" % (pid, text))
    for pid, (lo, hi) in BOUNDS.items():
        if pid not in tables.params:
            continue
        _, plo, phi, _ = tables.params[pid]
        if not plo <= lo <= hi <= phi:
            errors.append("tables: the library span %g..%g of %s leaves its "
                          "range %g..%g" % (lo, hi, pid, plo, phi))
    return tables


def golden_ripple_expected():
    params = {
        "source": "KEYS", "color": 16, "detune": 23, "drift": 51,
        "width": 67, "filter_type": "LP 12", "cutoff": 1497,
        "resonance": 47, "env_amount": 18, "snap": 188, "attack": 2,
        "decay": 637, "sustain": 18, "release": 209, "chord": "m(add9)",
        "voicing": "WIDE", "human": 13, "strum": 0, "echo_send": 39,
        "echo_time": "1/8", "echo_heads": "1", "echo_feedback": 52,
        "echo_tone": 36, "echo_wow": 49, "echo_width": 62,
        "echo_to_space": 55, "space_send": 31, "space_mode": "CLOUD",
        "space_decay": 6.3, "space_size": 81, "space_predelay": 12,
        "space_tone": 40, "space_mod": 49, "move": 18, "move_rate": "4 BARS",
        "chorus": "OFF", "drive": 34, "pump": 18, "seq_on": 1,
        "seq_rate": "1/16", "swing": 14, "volume": 1.7,
        "filter_character": "VINTAGE",
    }
    delay = [100] * 32
    for i in (9, 19, 29):
        delay[i] = 200
    pattern = {
        "steps": (16, [0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0]
                  + [0] * 16),
        "length": (16, [0.75] * 32),
        "note": (1, [0] * 32),
        "velocity": (16, [104, 66] + [104] * 30),
        "cutoff": (9, [0, 3, 7, 12, 7, 3, 0, -4, -8] * 3
                   + [0, 3, 7, 12, 7]),
        "delay": (10, delay),
        "reverb": (5, [100, 140, 85, 120, 95] * 6 + [100, 140]),
        "chance": (16, [100, 50] + [100] * 30),
    }
    return params, pattern


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def check_layout(raw, tables, errors):
    if raw.startswith(b"\xef\xbb\xbf"):
        errors.append("layout: file starts with a byte-order mark")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        errors.append("layout: not UTF-8 (%s)" % e)
        return None
    if "\n" in text.replace("\r\n", "") or "\r" in text.replace("\r\n", ""):
        errors.append("layout: a line does not end in CRLF")
    if not text.endswith("\r\n"):
        errors.append("layout: the last line has no CRLF")
    try:
        data = json.loads(text)
    except ValueError as e:
        errors.append("layout: not valid JSON (%s)" % e)
        return None
    canonical = json.dumps(data, indent=1, ensure_ascii=False)
    if text.rstrip("\r\n").replace("\r\n", "\n") != canonical:
        errors.append("layout: not one value per line indented one space "
                      "per level")
    for key, (_, decimals) in sorted(tables.fractional.items()):
        for m in re.finditer(r'"%s": (\S+?),?\r\n' % key, text):
            if not re.fullmatch(r"-?\d+\.\d{%d}" % decimals, m.group(1)):
                errors.append("layout: %s written as %s, not with %d "
                              "decimal(s)" % (key, m.group(1), decimals))
    return data


def check_params(where, params, tables, errors):
    ids = set(params)
    for missing in sorted(ALWAYS - ids):
        errors.append("%s: %s missing" % (where, missing))
    for extra in sorted(ids - ALWAYS - OPTIONAL):
        errors.append("%s: %s must not be listed%s" % (
            where, extra, "" if extra in NEVER else " (unknown ID)"))
    if not 33 <= len(ids) <= 43:
        errors.append("%s: %d parameters, not 33..43" % (where, len(ids)))
    if ("move" in ids) != ("move_rate" in ids):
        errors.append("%s: move and move_rate must come together" % where)
    for pid, value in params.items():
        if pid not in tables.params:
            continue
        kind, lo, hi, choices = tables.params[pid]
        if kind == C:
            if not isinstance(value, str) or value not in choices:
                errors.append("%s: %s = %r is no choice text"
                              % (where, pid, value))
            elif pid in ALLOWED_TEXTS and value not in ALLOWED_TEXTS[pid]:
                errors.append("%s: %s = %r is outside the library's set"
                              % (where, pid, value))
            continue
        if kind == B:
            if type(value) is not int or value not in (0, 1):
                errors.append("%s: %s = %r, not 0 or 1" % (where, pid, value))
            continue
        if not is_number(value):
            errors.append("%s: %s = %r is not a number" % (where, pid, value))
            continue
        if pid in tables.fractional:
            step, decimals = tables.fractional[pid]
            steps = value / step
            if (not isinstance(value, float) or round(value, decimals) != value
                    or abs(steps - round(steps)) > 1e-6):
                errors.append("%s: %s = %r, not a multiple of %g"
                              % (where, pid, value, step))
        elif type(value) is not int:
            errors.append("%s: %s = %r, not a whole number"
                          % (where, pid, value))
        if not lo <= value <= hi:
            errors.append("%s: %s = %r outside %g..%g"
                          % (where, pid, value, lo, hi))
        if pid in BOUNDS:
            blo, bhi = BOUNDS[pid]
            if not blo <= value <= bhi:
                errors.append("%s: %s = %r outside the library span %g..%g"
                              % (where, pid, value, blo, bhi))


def check_pattern(where, pattern, tables, errors):
    if not isinstance(pattern, dict) or list(pattern) != list(tables.lanes):
        errors.append("%s: pattern lanes are %r" % (
            where, list(pattern) if isinstance(pattern, dict) else pattern))
        return
    for lane_id, lane in pattern.items():
        if not isinstance(lane, dict) or list(lane) != ["len", "v"]:
            errors.append("%s: lane %s is not {len, v}" % (where, lane_id))
            continue
        n, values = lane["len"], lane["v"]
        if type(n) is not int or not 1 <= n <= 32:
            errors.append("%s: lane %s len %r" % (where, lane_id, n))
        if not isinstance(values, list) or len(values) != 32:
            errors.append("%s: lane %s does not hold 32 values"
                          % (where, lane_id))
            continue
        for i, x in enumerate(values):
            integer, legal = tables.lanes[lane_id]
            if not is_number(x) or x not in legal:
                errors.append("%s: lane %s step %d = %r is not a legal value"
                              % (where, lane_id, i, x))
                break
            if integer and type(x) is not int:
                errors.append("%s: lane %s step %d = %r, not a whole number"
                              % (where, lane_id, i, x))
                break


def main(argv):
    parser = argparse.ArgumentParser(
        description="Data check of the factory presets")
    parser.add_argument("--tables", default=DEFAULT_TABLES,
                        help="the instrument's tables as JSON (default: %(default)s)")
    parser.add_argument("path", nargs="?", default=DEFAULT_PATH,
                        help="the preset file (default: %(default)s)")
    args = parser.parse_args(argv)
    errors = []
    tables = load_tables(args.tables, errors)
    if tables is None:
        return report(errors, None)
    with open(args.path, "rb") as f:
        raw = f.read()
    data = check_layout(raw, tables, errors)
    if data is None:
        return report(errors, None)
    presets = data.get("presets") if isinstance(data, dict) else None
    if list(data) != ["presets"] or not isinstance(presets, list):
        errors.append("root must be an object holding only \"presets\"")
        return report(errors, None)

    seen = collections.OrderedDict()
    for i, p in enumerate(presets):
        where = "preset %d" % i
        if not isinstance(p, dict) or list(p) != ["name", "category",
                                                  "params", "pattern"]:
            errors.append("%s: members must be name, category, params, "
                          "pattern" % where)
            continue
        where = "%s (%s)" % (p["name"], p["category"])
        if p["name"] in seen:
            errors.append("%s: name used twice" % where)
        seen[p["name"]] = p
        if not isinstance(p["params"], dict):
            errors.append("%s: params is not an object" % where)
            continue
        check_params(where, p["params"], tables, errors)
        check_pattern(where, p["pattern"], tables, errors)

    expected_order = [(c, n) for c, names in NAMES.items() for n in names]
    actual_order = [(p.get("category"), p.get("name")) for p in presets
                    if isinstance(p, dict)]
    if sorted(actual_order) != sorted(expected_order):
        missing = set(expected_order) - set(actual_order)
        extra = set(actual_order) - set(expected_order)
        errors.append("names/categories differ: missing %s, unexpected %s"
                      % (sorted(missing), sorted(extra)))
    elif actual_order != expected_order:
        errors.append("presets are not in category, then name order")
    per_cat = collections.Counter(c for c, _ in actual_order)
    for cat, n in COUNTS.items():
        if per_cat[cat] != n:
            errors.append("%s holds %d presets, not %d" % (cat, per_cat[cat], n))
    if len(presets) != 122:
        errors.append("%d presets, not 122" % len(presets))

    gr = seen.get("Golden Ripple")
    if gr:
        params, pattern = golden_ripple_expected()
        if gr["category"] != "Dub Techno" or gr["params"] != params:
            errors.append("Golden Ripple: params differ from its fixed entry")
        for lane_id, (n, v) in pattern.items():
            lane = gr["pattern"].get(lane_id, {})
            if lane.get("len") != n or lane.get("v") != v:
                errors.append("Golden Ripple: lane %s differs" % lane_id)

    # Authored, not filled: no two presets may share their whole sound.
    sounds = collections.Counter(json.dumps(p["params"], sort_keys=True)
                                 for p in seen.values())
    if any(n > 1 for n in sounds.values()):
        errors.append("two presets share identical params")

    lengths = collections.defaultdict(collections.Counter)
    for p in seen.values():
        for lane_id, lane in p["pattern"].items():
            if isinstance(lane, dict):
                lengths[lane_id][lane.get("len")] += 1
    for lane_id in tables.lanes:
        want = 32 if lane_id == "note" else 16
        common = lengths[lane_id].most_common(1)
        if not common or common[0][0] != want:
            errors.append("lane %s: most common length is %r, not %d"
                          % (lane_id, common[0][0] if common else None, want))
    return report(errors, seen)


def report(errors, presets):
    if presets:
        usage = collections.Counter(k for p in presets.values()
                                    for k in p["params"] if k in OPTIONAL)
        print("checked %d presets; optional IDs listed: %s" % (
            len(presets), ", ".join("%s %d" % kv for kv in sorted(
                usage.items(), key=lambda kv: -kv[1]))))
    for e in errors[:60]:
        print("ERROR:", e)
    if len(errors) > 60:
        print("... and %d more" % (len(errors) - 60))
    print("OK" if not errors else "%d problem(s)" % len(errors))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
