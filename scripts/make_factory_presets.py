#!/usr/bin/env python3
"""Writes resources/factory_presets.json, the instrument's 122 factory presets.

Each preset starts from its category's archetype, takes the character of its
source, a little deterministic variation (seeded by the preset's name, so a
re-run writes the same bytes), then the colour of each word of its name and
finally its own hand-set values; its volume is the measured level in LEVELS.
"Golden Ripple", the start-up sound, is kept verbatim. The data check in
check_factory_presets.py runs at the end.

Standard library only:  python3 scripts/make_factory_presets.py
"""

import json
import math
import os
import random
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_PATH = os.path.join(ROOT, "resources", "factory_presets.json")

# Key order inside "params": sound, chord, echo, space, movement, master, sequencer.
PARAM_ORDER = [
    "source", "color", "detune", "drift", "width", "filter_type", "cutoff",
    "resonance", "env_amount", "snap", "attack", "decay", "sustain", "release",
    "chord", "voicing", "low_root", "human", "strum",
    "echo_send", "echo_time", "echo_heads", "echo_feedback", "echo_tone",
    "echo_wow", "echo_width", "echo_to_space",
    "space_send", "space_mode", "space_decay", "space_size", "space_predelay",
    "space_tone", "space_mod", "move", "move_rate",
    "chorus", "drive", "pump", "seq_on", "seq_rate", "swing", "volume",
    "filter_character",
]
OPTIONAL = ["echo_width", "space_mod", "strum", "pump", "swing",
            "space_predelay", "move", "move_rate", "low_root"]
ALWAYS = [k for k in PARAM_ORDER if k not in OPTIONAL]
MAX_PARAMS = 43

# What an unlisted optional parameter falls back to when the preset loads.
DEFAULTS = {"echo_width": 60, "space_mod": 50, "strum": 0, "pump": 0,
            "swing": 0, "space_predelay": 20, "move": 0,
            "move_rate": "2 BARS", "low_root": "OFF"}

# The span the library keeps to: every archetype, word and jitter is clamped
# into it, so no preset lands at an unusable corner of a control.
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
ONE_DECIMAL = {"space_decay", "volume"}
MULTIPLICATIVE = {"cutoff", "snap", "attack", "decay", "release", "space_decay"}

CATEGORIES = ["Dub Techno", "Deep House", "Minimal", "Techno", "Long Chords",
              "Chicago"]

# ---------------------------------------------------------------- archetypes

ARCHETYPES = {
    # Dark, snappy minor stabs thrown into long, wobbling tape and a big cloud.
    "Dub Techno": dict(
        color=22, detune=22, drift=46, width=72, filter_type="LP 24",
        cutoff=1050, resonance=44, env_amount=28, snap=190, attack=2,
        decay=560, sustain=16, release=260, human=14, strum=4,
        echo_send=44, echo_time="1/8D", echo_heads="1+2", echo_feedback=63,
        echo_tone=35, echo_wow=46, echo_width=74, echo_to_space=48,
        space_send=34, space_mode="CLOUD", space_decay=6.8, space_size=78,
        space_predelay=18, space_tone=37, space_mod=52, chorus="OFF",
        drive=30, pump=16, seq_on=1, seq_rate="1/16", swing=10,
        filter_character="LADDER"),
    # Warm extended chords, chorus, shuffled stabs, moderate echo.
    "Deep House": dict(
        color=30, detune=26, drift=36, width=72, filter_type="LP 12",
        cutoff=2300, resonance=20, env_amount=24, snap=320, attack=3,
        decay=820, sustain=38, release=440, human=18, strum=8,
        echo_send=27, echo_time="1/8D", echo_heads="1", echo_feedback=40,
        echo_tone=44, echo_wow=28, echo_width=70, echo_to_space=36,
        space_send=30, space_mode="HALL", space_decay=3.6, space_size=64,
        space_predelay=22, space_tone=48, space_mod=46, chorus="I",
        drive=16, pump=18, seq_on=1, seq_rate="1/16", swing=22,
        filter_character="VINTAGE"),
    # Short plucks in small rooms. A few milliseconds of attack keep the sine
    # sources from ticking; a small roll and longer tails give the sparse
    # plucks body, so they reach the others' level without peaking.
    "Minimal": dict(
        color=30, detune=12, drift=24, width=60, filter_type="LP 24",
        cutoff=2500, resonance=36, env_amount=46, snap=90, attack=5,
        decay=330, sustain=8, release=240, human=10, strum=5,
        echo_send=30, echo_time="1/8", echo_heads="1", echo_feedback=38,
        echo_tone=50, echo_wow=22, echo_width=68, echo_to_space=30,
        space_send=20, space_mode="PLATE", space_decay=1.8, space_size=40,
        space_predelay=10, space_tone=52, space_mod=38, chorus="OFF",
        drive=18, pump=8, seq_on=1, seq_rate="1/16", swing=12,
        filter_character="LADDER"),
    # Driven, resonant stabs on a pumping master, tight echo, plate.
    "Techno": dict(
        color=46, detune=28, drift=28, width=62, filter_type="LP 24",
        cutoff=880, resonance=56, env_amount=52, snap=120, attack=4,
        decay=290, sustain=10, release=160, human=8, strum=0,
        echo_send=24, echo_time="1/8", echo_heads="1", echo_feedback=34,
        echo_tone=40, echo_wow=20, echo_width=66, echo_to_space=30,
        space_send=24, space_mode="PLATE", space_decay=2.4, space_size=48,
        space_predelay=10, space_tone=40, space_mod=36, chorus="OFF",
        drive=48, pump=30, seq_on=1, seq_rate="1/16", swing=4,
        filter_character="LADDER", low_root="OFF"),
    # Slow swells into long blooming tails, filter movement, played by hand.
    "Long Chords": dict(
        color=34, detune=32, drift=50, width=86, filter_type="LP 12",
        cutoff=1750, resonance=14, env_amount=10, snap=900, attack=900,
        decay=3200, sustain=70, release=2500, human=18, strum=14,
        echo_send=22, echo_time="1/4", echo_heads="1+2+3", echo_feedback=44,
        echo_tone=34, echo_wow=38, echo_width=84, echo_to_space=50,
        space_send=50, space_mode="BLOOM", space_decay=13.5, space_size=88,
        space_predelay=36, space_tone=40, space_mod=64, chorus="II",
        drive=8, seq_on=0, seq_rate="1/8",
        filter_character="VINTAGE", move=26, move_rate="8 BARS"),
    # Organ and piano jacking on swung sixteenths, nearly dry.
    "Chicago": dict(
        color=40, detune=14, drift=24, width=58, filter_type="LP 12",
        cutoff=3000, resonance=18, env_amount=28, snap=240, attack=1,
        decay=480, sustain=32, release=220, human=16, strum=3,
        echo_send=17, echo_time="1/8", echo_heads="1", echo_feedback=28,
        echo_tone=48, echo_wow=22, echo_width=66, echo_to_space=24,
        space_send=18, space_mode="PLATE", space_decay=1.7, space_size=40,
        space_predelay=12, space_tone=52, space_mod=38, chorus="OFF",
        drive=24, pump=16, seq_on=1, seq_rate="1/16", swing=26,
        filter_character="LADDER"),
}

# Optional parameters each category writes out even at a neutral value.
CATEGORY_OPTIONALS = {
    "Dub Techno": {"echo_width", "space_mod", "strum", "pump", "swing",
                   "space_predelay"},
    "Deep House": {"echo_width", "space_mod", "strum", "pump", "swing",
                   "space_predelay"},
    "Minimal": {"echo_width", "space_mod", "pump", "swing", "strum"},
    "Techno": {"echo_width", "space_mod", "pump", "swing", "low_root",
               "space_predelay"},
    "Long Chords": {"echo_width", "space_mod", "strum", "space_predelay"},
    "Chicago": {"strum", "pump", "swing", "echo_width", "space_mod"},
}

# How each source sits in a patch: organs sustain, FM keys and glass want a
# little more top, formant voices need air.
SOURCE_TRAITS = {
    "ANALOG": {},
    "PULSE": {"color": 6},
    "ORGAN": {"sustain": 30, "env_amount": -10, "resonance": -6,
              "decay*": 1.3, "release*": 0.8},
    "KEYS": {"color": -6, "cutoff*": 1.1},
    "GLASS": {"cutoff*": 1.2, "resonance": -4},
    "VOX": {"color": 18, "cutoff*": 1.35, "env_amount": -6},
}

# ---------------------------------------------------------------- name words
# A number adds, a "key*" number scales, a "key=" number or a text sets.

WORDS = {
    # brightness and weight
    "Chrome": {"cutoff*": 1.45, "color": 14, "echo_tone": 12, "space_tone": 10,
               "resonance": 6},
    "Light": {"cutoff*": 1.25, "drive": -10, "resonance": -8, "echo_tone": 6},
    "Silver": {"cutoff*": 1.3, "color": 10, "space_tone": 8},
    "Crisp": {"cutoff*": 1.4, "attack*": 0.5, "space_tone": 10, "snap*": 0.8},
    "Bleached": {"filter_type": "HIGH", "cutoff*": 0.55, "color": 12,
                 "resonance": -12, "drive": -12, "space_tone": 12},
    "Ivory": {"cutoff*": 1.3, "color": -8},
    "Steel": {"color": 16, "resonance": 12, "cutoff*": 1.35, "space_tone": 8},
    "Open": {"cutoff*": 1.4, "space_size": 10, "resonance": -6},
    "Dusky": {"cutoff*": 0.72, "echo_send": 6, "space_send": 9,
              "space_tone": -8, "echo_tone": -6},
    "Dusk": {"cutoff*": 0.8, "space_tone": -6},
    "Submerged": {"cutoff*": 0.58, "space_send": 11, "echo_send": 6,
                  "space_tone": -10, "echo_tone": -8, "low_root": "-1 OCT"},
    "Shadowed": {"cutoff*": 0.7, "space_tone": -8, "echo_tone": -6},
    "Midnight": {"cutoff*": 0.8, "space_send": 6},
    "Nocturnal": {"cutoff*": 0.78, "space_send": 5, "echo_tone": -6},
    "Twilight": {"cutoff*": 0.8, "space_send": 8, "echo_send": 4,
                 "space_decay*": 1.2},
    "Afterhours": {"cutoff*": 0.86, "space_send": 5, "echo_send": 4},
    "Indigo": {"cutoff*": 0.85, "chorus": "II", "space_tone": -4},
    "Cinder": {"drive": 16, "cutoff*": 0.86, "echo_tone": -6,
               "filter_character": "VINTAGE"},
    "Burnt": {"drive": 18, "cutoff*": 0.85, "resonance": 6,
              "filter_character": "VINTAGE"},
    "Blunt": {"cutoff*": 0.7, "resonance": -16, "drive": 10, "snap*": 1.3},
    "Amber": {"color": 6, "cutoff*": 0.9, "drive": 6, "space_tone": -4},
    "Ochre": {"color": 8, "drive": 8, "cutoff*": 0.9, "space_tone": -4},
    "Golden": {"color": 6, "drive": 4},
    "Brass": {"color": 10, "env_amount": 14, "snap*": 1.3, "resonance": 6},
    "Jade": {"color": -4, "space_tone": 4},
    "Teal": {"color": -6, "chorus": "II", "space_tone": 4},
    # texture and wear
    "Dirty": {"drive": 22, "echo_wow": 10, "resonance": 6, "echo_tone": -4},
    "Lo-Fi": {"echo_wow": 18, "echo_tone": -10, "space_tone": -8, "drift": 10,
              "filter_character": "VINTAGE"},
    "Tape": {"echo_wow": 14, "echo_feedback": 6, "drift": 6},
    "Sandy": {"echo_wow": 12, "drive": 8, "echo_tone": -8, "space_tone": -6,
              "filter_character": "VINTAGE"},
    "Vintage": {"filter_character": "VINTAGE", "echo_wow": 10, "drift": 8},
    "Ancient": {"filter_character": "VINTAGE", "drift": 10, "echo_wow": 10,
                "echo_tone": -6},
    "Memory": {"filter_character": "VINTAGE", "echo_wow": 8, "drift": 6},
    "Station": {"filter_character": "VINTAGE", "echo_tone": -4},
    "Pressing": {"drive": 12, "echo_tone": -4},
    "Magnetic": {"echo_wow": 18, "echo_send": 8, "drift": 8},
    "Blurred": {"echo_send": 8, "echo_wow": 14, "space_send": 8,
                "detune": 6},
    "Furnace": {"drive": 17, "resonance": 6, "filter_character": "VINTAGE"},
    "Stormy": {"drive": 20, "resonance": 18, "env_amount": 8},
    "Static": {"swing=": 0, "human": -6, "drift": -10},
    "Rubber": {"env_amount": 14, "snap*": 1.4, "resonance": 8},
    "Elastic": {"env_amount": 14, "snap*": 1.7, "resonance": 10},
    # softness
    "Hushed": {"cutoff*": 0.72, "env_amount": -10, "drive": -10,
               "resonance": -8, "attack*": 3},
    "Quiet": {"cutoff*": 0.85, "drive": -8},
    "Secret": {"space_send": 4, "cutoff*": 0.9},
    "Faded": {"space_send": 6, "env_amount": -8, "cutoff*": 0.85},
    "Mellow": {"resonance": -12, "cutoff*": 0.85, "env_amount": -8,
               "echo_tone": -4},
    "Round": {"resonance": -14, "color": -6, "filter_type": "LP 24"},
    "Pebble": {"resonance": -10, "decay*": 1.2, "color": -6},
    "Velvet": {"chorus": "I", "resonance": -10, "attack*": 2, "drive": -6},
    "Silk": {"chorus": "I", "resonance": -10, "drive": -8, "attack*": 2},
    "Plush": {"chorus": "II", "width": 10, "detune": 8},
    "Lush": {"chorus": "II", "width": 10, "detune": 8, "space_mod": 10},
    "Wooden": {"color": -8, "resonance": -8,
               "space_size": -8},
    "Sober": {"echo_send": -12, "space_send": -10, "echo_feedback": -10,
              "drive": -6},
    "Bare": {"chorus": "OFF", "echo_send": -8, "space_send": -8, "strum=": 0},
    "Stark": {"resonance": 14, "space_send": -8, "chorus": "OFF", "width": -8,
              "detune": -6},
    "Sharp": {"resonance": 16, "snap*": 0.6},
    "Needle": {"cutoff*": 1.3, "resonance": 12, "snap*": 0.6, "width": -6},
    "Spark": {"snap*": 0.7, "env_amount": 10, "cutoff*": 1.1},
    "Signal": {"resonance": 6, "env_amount": 6, "chorus": "OFF"},
    "Promise": {"cutoff*": 1.1, "space_tone": 4},
    "System": {"human": -4, "drift": -6},
    # space
    "Plate": {"space_mode": "PLATE", "space_decay*": 0.75, "space_size": -8},
    "Cloudy": {"space_mode": "CLOUD", "space_send": 6, "space_mod": 8},
    "Clouded": {"space_mode": "CLOUD", "space_send": 8, "space_mod": 8},
    "Cloud": {"space_mode": "CLOUD", "space_mod": 10},
    "Subway": {"space_mode": "HALL", "cutoff*": 0.8, "space_predelay": 12,
               "space_tone": -6},
    "Warehouse": {"space_mode": "HALL", "space_size": 14, "space_decay*": 1.5,
                  "space_send": 6, "space_predelay": 14},
    "Tunnel": {"space_predelay": 18, "space_tone": -6, "echo_time": "1/4D"},
    "Room": {"space_size": -24, "space_decay*": 0.45, "space_send": -6},
    "Basement": {"space_size": -14, "space_decay*": 0.7, "cutoff*": 0.82},
    "Lounge": {"space_size": -14, "space_decay*": 0.7, "chorus": "I"},
    "Corner": {"space_size": -10, "space_decay*": 0.8},
    "Shelter": {"space_mode": "HALL", "space_size": -10, "cutoff*": 0.9},
    "Harbour": {"space_send": 6, "width": 8, "echo_width": 8, "space_size": 6},
    "Rooftop": {"width": 10, "space_size": 6, "cutoff*": 1.1},
    "Terrace": {"width": 8, "space_size": 6},
    "Balcony": {"width": 6, "space_mode": "HALL"},
    "Window": {"space_mode": "PLATE"},
    "Garden": {"space_mode": "HALL", "space_mod": 6},
    "Pylon": {"space_mode": "HALL", "space_size": 8},
    "Factory": {"space_mode": "PLATE", "drive": 6},
    "Washed": {"space_send": 12, "echo_send": 6, "space_decay*": 1.3},
    "Floating": {"space_send": 10, "space_decay*": 1.5, "echo_send": 6,
                 "move=": 17, "move_rate": "1 BAR"},
    "Lost": {"echo_feedback": 8, "space_send": 6, "echo_wow": 6,
             "space_mod": 8},
    "Expanse": {"space_size": 6, "width": 4, "space_decay*": 1.2},
    "Glacier": {"space_tone": -10, "space_decay*": 1.35, "color": -6,
                "drive": -4, "resonance": -4, "cutoff*": 0.9},
    "Nebula": {"space_mode": "SHIMMER", "space_mod": 10},
    "Sky": {"space_mode": "SHIMMER", "cutoff*": 1.15},
    "Aurora": {"space_mode": "SHIMMER", "space_mod": 8},
    "Field": {"space_mode": "BLOOM"},
    "Bloom": {"space_mode": "BLOOM", "space_send": 6},
    "Lake": {"space_mode": "ABYSS", "resonance": -6, "move=": 18},
    # echo and motion
    "Delay": {"echo_send": 10, "echo_feedback": 8},
    "Ripple": {"echo_send": 4, "echo_feedback": 4},
    "Echoing": {"echo_send": 14, "echo_feedback": 12},
    "Stretched": {"echo_time": "1/4D", "echo_feedback": 6,
                  "space_decay*": 1.3, "release*": 1.4},
    "Mirrored": {"width": 6, "echo_width": 10, "echo_heads": "1+3"},
    "Breathing": {"move=": 20, "move_rate": "4 BARS", "attack*": 1.5,
                  "release*": 1.3, "pump": 6},
    "Current": {"move=": 24, "move_rate": "2 BARS"},
    "Wave": {"move=": 19, "move_rate": "4 BARS"},
    "Spinning": {"move=": 24, "move_rate": "1 BAR", "echo_width": 10,
                 "space_mod": 12},
    "Wandering": {"move=": 20, "move_rate": "2 BARS", "drift": 8},
    "Drifting": {"drift": 14, "echo_wow": 8, "detune": 6},
    "Drift": {"drift": 8, "echo_wow": 4},
    "Tidal": {"move=": 22, "move_rate": "2 BARS", "pump": 10},
    "Journey": {"move=": 18, "move_rate": "8 BARS"},
    "Mirage": {"move=": 30, "move_rate": "2 BARS", "echo_wow": 10},
    "Rolling": {"seq_on=": 1, "move_rate": "1 BAR"},
    "Liquid": {"filter_type": "BAND", "move=": 22, "move_rate": "1/2",
               "resonance": 8},
    "Transmission": {"filter_type": "BAND", "resonance": 10, "echo_tone": 4},
    "Falling": {"cutoff*": 0.9},
    "Fading": {"release*": 1.6, "echo_feedback": 6, "space_decay*": 1.2},
    "Early": {"decay*": 0.8, "space_decay*": 0.8, "space_predelay": -4},
    "Dawning": {"attack*": 4, "cutoff*": 1.1},
    "Sunrise": {"attack*": 5, "cutoff*": 1.15, "space_mode": "BLOOM"},
    "Weightless": {"attack*": 6, "release*": 1.8, "width": 12,
                   "space_send": 10, "seq_on=": 0},
    "Slow": {"seq_rate": "1/8", "decay*": 1.6, "release*": 1.5},
    # groove and pressure
    "Groove": {"swing": 4, "pump": 4},
    "Jack": {"pump": 6, "swing": 2},
    "Juke": {"swing": -6, "pump": 6},
    "Pressure": {"pump": 8, "drive": 6},
    "Engine": {"pump": 6},
    "Motor": {"pump": 4, "swing=": 0},
    "Conveyor": {"swing=": 0},
    "Reactor": {"resonance": 12, "env_amount": 8},
    "Pulsing": {"pump": 12},
    "Analogue": {"drift": 8, "detune": 6},
    "Singing": {"space_mod": 6, "chorus": "I"},
    "Humming": {"resonance": -4, "move=": 20},
    "Sacred": {"space_size": 4, "space_decay*": 1.2},
    "Chip": {"color": 20},
    "Shard": {"resonance": 10, "cutoff*": 1.15},
    "Circuit": {"swing=": 0, "human": -4},
    "Layered": {"chorus": "I", "detune": 12, "strum=": 10},
    "Folded": {"space_size": -6, "resonance": -4},
    # Here the onset click is the point: the fastest attack.
    "Tick": {"decay*": 0.6, "release*": 0.7, "env_amount": 12, "attack=": 1},
    "Click": {"decay*": 0.6, "snap*": 0.6, "env_amount": 10, "attack=": 1},
    "Crumb": {"decay*": 0.7, "release*": 0.8, "snap*": 0.8},
    "Seed": {"decay*": 0.8, "space_size": -6},
    "Fleck": {"decay*": 0.7},
    "Trace": {"echo_send": 6},
    "Woven": {"chorus": "I"},
    "Narrow": {"width": -20, "echo_width": -16, "chorus": "OFF"},
    "Wide": {"width": 18, "echo_width": 14, "chorus": "II"},
    "Lonely": {"width": -10, "echo_send": 6, "human": 4},
    "Tilted": {"detune": 10, "drift": 10},
    "Wistful": {"cutoff*": 0.85},
    "Ringing": {"resonance": 16, "echo_tone": 8},
    "Detroit": {"chorus": "I", "detune": 6},
    "Berlin": {"echo_feedback": 8, "cutoff*": 0.9},
    "Soul": {"drive": 4},
    "Glow": {"color": 6, "drive": 4, "space_tone": 4},
    "Evening": {"cutoff*": 0.9, "space_decay*": 1.15},
}

# ---------------------------------------------------------------- the presets
# (name, source, chord, voicing, gate, own values). Gate letters, one per
# sequencer step: x plays, X plays accented, o plays a quiet maybe-step
# (lower velocity and chance), "." rests. Own values may carry pattern hints:
# "prog" (note offsets, spread evenly over the note lane, or (offset, steps)
# pairs; "walk" wanders), "nvals" (a note riff, one value per step),
# "nvals_tail" (a jump on the note lane's last step), "nlen" (note lane
# length), "lens" (other lane lengths), "glen" (one note length for every
# step), "cut" (cutoff lane shape: walk, arch, ramp, fall, flat), "omit"
# (optional parameters to leave at their defaults).

DUB = [
    ("Breathing Plate", "KEYS", "dub m9", "WIDE", "..x...x...x...x.",
     dict(echo_heads="1+2", space_decay=5.2, prog=[(0, 24), (-2, 8)])),
    ("Chrome Signal", "GLASS", "m9", "OPEN", "..x..x....X..x..",
     dict(echo_time="1/4D", echo_heads="1+3", echo_feedback=58, strum=6,
          lens={"cutoff": 7, "reverb": 12})),
    ("Cinder Ripple", "ANALOG", "dub m7", "NATURAL", "...x..x....x..x.",
     dict(color=34, echo_heads="1", echo_feedback=68, low_root="-1 OCT",
          cut="arch")),
    ("Cloudy Subway Plate", "KEYS", "m11", "DROP 2", "..x...x...x..ox.",
     dict(echo_time="1/4D", echo_heads="1+2", space_predelay=34)),
    ("Dirty Lo-Fi Tape", "ANALOG", "dub m11", "WIDE", "..x...x..o..x...",
     dict(echo_heads="1+3", echo_wow=80, drive=60,
          lens={"delay": 6, "cutoff": 5})),
    ("Drifting Station", "PULSE", "m7", "OPEN", "..x...x...x...x.",
     dict(color=38, echo_time="1/8D", echo_heads="2", prog=[0, -4],
          move=17, move_rate="8 BARS")),
    ("Dusky Delay", "KEYS", "deep m9", "NATURAL", "......x.......x.",
     dict(move=18, move_rate="8 BARS", echo_time="1/4D", echo_heads="1+2", echo_feedback=74, glen=1.5,
          low_root="-1 OCT")),
    ("Early Warehouse Tunnel", "ANALOG", "dub m9", "DROP 2", "..x..x...x..x...",
     dict(low_root="-1 OCT", echo_heads="1", echo_feedback=60, space_mode="HALL",
          lens={"reverb": 7})),
    ("Faded Room", "KEYS", "m(add9)", "CLOSE", "..x.......x....o",
     dict(echo_time="1/8", echo_heads="1", space_mode="PLATE", strum=10,
          width=60, echo_width=62)),
    ("Fading Plate", "GLASS", "m9", "WIDE", "..x...x...x..x..",
     dict(echo_time="1/4", echo_heads="1+2", prog=[0, 3, 5, 3])),
    ("Falling Warehouse Harbour", "ANALOG", "dub m11", "OPEN",
     "..x...x...x...x.",
     dict(prog=[0, -2, -4, -5], echo_heads="1+3", cut="fall",
          low_root="-1 OCT")),
    ("Light Ripple", "GLASS", "m(add9)", "NATURAL", ".o..x..x..x..x..",
     dict(echo_time="1/8", echo_heads="1", space_mode="PLATE",
          echo_feedback=54, attack=4)),
    ("Lost Drift", "KEYS", "dub m7", "WIDE", "..x....x..x.....",
     dict(echo_time="1/4D", echo_heads="1+2", move=16, move_rate="8 BARS",
          lens={"delay": 5, "reverb": 12})),
    ("Lush Harbour Current", "ANALOG", "m11", "WIDE", "..x...x...x...xo",
     dict(echo_heads="1+2", strum=12, prog=[(0, 16), (-5, 16)])),
    ("Mellow Current", "KEYS", "m9", "DROP 2", "..x...x...x...x.",
     dict(echo_heads="1", echo_feedback=57, space_mode="HALL",
          cut="arch")),
    ("Narrow Ripple", "PULSE", "dub m9", "CLOSE", "..x..x....x..x..",
     dict(color=28, echo_time="1/8D", echo_heads="1", strum=0, attack=4,
          lens={"cutoff": 9, "delay": 10})),
    ("Ochre Wave", "ANALOG", "m7", "NATURAL", "...x...x...x..x.",
     dict(echo_time="1/4T", echo_heads="1+2", low_root="-1 OCT")),
    ("Round Detroit Plate", "PULSE", "m9", "DROP 2", "..x...x..x...x..",
     dict(color=24, echo_heads="1+2", prog=[0, -2], omit={"space_predelay"},
          chorus="OFF", width=58, echo_width=64)),
    ("Secret Station", "GLASS", "deep m9", "OPEN", "......x...x.....",
     dict(move=16, move_rate="8 BARS", echo_time="1/4D", echo_heads="1+3", echo_feedback=70,
          space_mode="CLOUD")),
    # A soft pulse-width dub chord, where Twilight Afterhours Garden is
    # the electric piano in a hall.
    ("Silk Wave", "PULSE", "dub m9", "OPEN", "..x...x...x...x.",
     dict(echo_heads="1+2", strum=9, glen=1.0, color=14, attack=14,
          filter_type="LP 12", filter_character="VINTAGE")),
    ("Sober Wave", "ANALOG", "m7", "CLOSE", "..x...x...x...x.",
     dict(echo_time="1/8", echo_heads="1", space_mode="PLATE", glen=0.5)),
    ("Spinning Shelter", "GLASS", "dub m9", "OPEN", "..x..x..x..x..x.",
     dict(low_root="-1 OCT", echo_time="1/8T", echo_heads="2+3", lens={"cutoff": 11})),
    ("Stark Signal", "ANALOG", "dub m7", "NATURAL", "..x.........x...",
     dict(echo_heads="1", echo_feedback=72, strum=0, space_mode="PLATE",
          glen=0.5)),
    ("Stretched Shelter", "KEYS", "m9", "WIDE", "..x.....x.......",
     dict(release=680, echo_heads="1+2", prog=[(0, 24), (3, 8)], glen=1.5)),
    # No chorus and a narrower tape: the wet bus stays together in mono.
    ("Submerged Plate", "ANALOG", "deep m9", "NATURAL", "..x...x...x...x.",
     dict(echo_heads="1+2", echo_feedback=58, space_mode="PLATE",
          move=18, move_rate="4 BARS", omit={"space_predelay"},
          chorus="OFF", width=52, echo_width=61, echo_send=35,
          space_send=34)),
    ("Tape Rooftop Drift", "KEYS", "dub m11", "OPEN", "..x..x...x..x...",
     dict(echo_time="1/4D", echo_heads="1+3", prog=[0, 5, 3, -2])),
    ("Vintage Transmission", "PULSE", "dub m7", "NATURAL", "..x...x..x...x..",
     dict(color=44, echo_time="1/8D", echo_heads="2", cutoff=900,
          lens={"delay": 3})),
    ("Wandering Pressing", "ANALOG", "m11", "DROP 2", "..x...x...x...x.",
     dict(echo_heads="1+2", prog="walk", low_root="-1 OCT",
          omit={"strum"})),
    ("Wooden Current", "KEYS", "m7", "CLOSE", "...x..x...x..x..",
     dict(echo_time="1/8", echo_heads="1", space_mode="HALL",
          space_decay=4.2)),
]

DEEP = [
    ("Amber Journey", "KEYS", "m9", "DROP 2", "x..x..x...x..x..",
     dict(prog=[0, -2, -4, -2], low_root="-1 OCT")),
    ("Analogue Hour", "ANALOG", "maj7", "NATURAL", "..x..x..x...x.x.",
     dict(echo_time="1/4", prog=[0, 5])),
    ("Bare Memory", "KEYS", "m7", "CLOSE", "x..x...x..x.....",
     dict(echo_time="1/8", glen=1.5, color=40, decay=1400, sustain=46)),
    ("Chrome Terrace", "GLASS", "maj9", "OPEN", "..x..x..x..x..x.",
     dict(echo_time="1/4T", echo_heads="1+2", prog=[0, 2, 5, 2])),
    ("Dawning Groove", "PULSE", "add9", "NATURAL", "x..x..x...x..x..",
     dict(color=30, prog=[(0, 16), (-3, 16)])),
    ("Early Promise", "KEYS", "6/9", "DROP 2", "..x..x..x...x.x.",
     dict(prog=[0, 4, 5, 7], echo_heads="1+2", chorus="OFF")),
    ("Found Feeling", "ORGAN", "m9", "CLOSE", "x..x...x..x..x..",
     dict(move=16, move_rate="4 BARS", color=34, chorus="II", prog=[0, 5, 3, -2])),
    ("Hushed Afterhours Glow", "KEYS", "maj9", "WIDE", "x.........x.....",
     dict(move=16, move_rate="8 BARS", seq_on=0, glen=3.0, space_mode="CLOUD", strum=16)),
    ("Jade Lounge", "GLASS", "m11", "DROP 2", "x.....x.x.....x.",
     dict(move=17, move_rate="2 BARS", echo_time="1/8D", prog=[0, 3])),
    # Short glassy bells, where Dawning Warehouse Steps is the electric
    # piano in a hall.
    ("Light Moment", "GLASS", "6/9", "OPEN", "..x...x..x..x...",
     dict(echo_time="1/8", space_mode="PLATE", prog=[0, -5], decay=420,
          sustain=12, release=300, chorus="OFF")),
    ("Lonely Evening", "KEYS", "m(add9)", "NATURAL", "x......x..x.....",
     dict(echo_time="1/4D", echo_heads="1+3", echo_feedback=52,
          space_mode="CLOUD")),
    ("Plush Garden", "ANALOG", "maj9", "WIDE", "..x..x..x...x.x.",
     dict(move=17, move_rate="4 BARS", prog=[0, 5, 7, 5])),
    ("Pulsing Keys", "KEYS", "m9", "DROP 2", "x.x..x.x..x..x..",
     dict(pump=36, echo_time="1/8", glen=1.0)),
    ("Quiet Window", "KEYS", "6/9", "NATURAL", "x.......x.......",
     dict(seq_on=0, glen=4.0, strum=12)),
    ("Ringing Midnight Soul", "GLASS", "m9", "OPEN", "x..x..x...x..x..",
     dict(echo_heads="1+2", prog=[0, -4, -2, 0], low_root="-1 OCT")),
    ("Sandy Evening", "KEYS", "m7", "DROP 2", "x..x..x..x..x...",
     dict(echo_time="1/8D", prog=[0, -2])),
    ("Secret Moment", "ORGAN", "maj7", "CLOSE", "..x...x...x...xo",
     dict(color=26, echo_time="1/8", glen=1.0)),
    ("Singing Afterhours Corner", "VOX", "m11", "NATURAL", "x..x...x..x.....",
     dict(move=18, move_rate="4 BARS", color=52, attack=8, prog=[0, 3, 5, 3])),
    ("Stark Groove", "ANALOG", "m7", "CLOSE", "x..x..x...x..x..",
     dict(echo_time="1/8", strum=0, glen=1.5)),
    ("Teal Keys", "KEYS", "m6/9", "WIDE", "..x..x..x...x.x.",
     dict(prog=[0, 5, 3, -2], low_root="-1 OCT")),
    ("Tidal Groove", "ANALOG", "9", "NATURAL", "x..x..x...x..x..",
     dict(color=26, prog=[0, 5])),
    ("Twilight Afterhours Garden", "KEYS", "m11", "WIDE", "x.....x..x....x.",
     dict(echo_time="1/4D", echo_heads="1+2", move=18, move_rate="8 BARS",
          prog=[0, -2, -4, -2], omit={"space_predelay"})),
    # A slow pulse swell whose filter opens with it, where Plush Garden
    # is the plucked saw chord.
    ("Velvet Sunrise", "PULSE", "maj9", "OPEN", "x...............",
     dict(move=22, move_rate="8 BARS", seq_on=0, glen=12.0, strum=14,
          release=1400, sustain=62, attack=800, env_amount=36, snap=1600,
          cutoff=1300, color=20)),
    ("Washed Balcony", "GLASS", "add9", "OPEN", "x.......x.......",
     dict(move=20, move_rate="8 BARS", seq_on=0, glen=6.0, echo_time="1/4",
          chorus="OFF", width=52, echo_width=61)),
    ("Weightless Story", "VOX", "maj13", "WIDE", "x...............",
     dict(seq_on=0, glen=14.0, sustain=64, decay=1800, release=2200,
          space_mode="BLOOM", space_decay=7.5, move=20, move_rate="4 BARS",
          low_root="OFF", omit={"pump", "swing"})),
]

MINIMAL = [
    ("Analogue Spark", "ANALOG", "quartal", "CLOSE", "..x.......x.....",
     dict(echo_time="1/8D", nlen=5, nvals=[0, 0, 12, 0, 7], decay=500,
          space_send=24)),
    ("Bare Seed", "KEYS", "sus2", "NATURAL", "...x.......x",
     dict(decay=340, nlen=16)),
    ("Drifting Trace", "GLASS", "fifths", "OPEN", "..x....x...o....",
     dict(move=18, move_rate="2 BARS", echo_time="1/4T", echo_heads="1+2", nlen=7,
          nvals=[0, 0, 0, 7, 0, 0, -5], space_predelay=16)),
    ("Early Crumb", "PULSE", "5", "CLOSE", ".x.....x..x...",
     dict(color=36, echo_time="1/16", nlen=3, nvals=[0, 12, 0])),
    ("Echoing Crumb", "KEYS", "sus4", "DROP 2", "..x.......o.....",
     dict(echo_time="1/8D", echo_heads="1+3", nlen=16, echo_send=55,
          echo_feedback=58, decay=300, strum=6)),
    ("Elastic Needle", "GLASS", "quartal 5", "DROP 2", ".x...x.....x....",
     dict(nlen=5, nvals=[0, 12, 0, -12, 7], low_root="OFF", strum=9,
          attack=6)),
    ("Floating Crumb", "GLASS", "add9", "OPEN", "..x......x....",
     dict(decay=265, release=220, echo_time="1/4", echo_heads="1+2", space_mode="HALL",
          space_predelay=22)),
    ("Folded Seed", "ANALOG", "fifths", "CLOSE", ".....x.....x...o",
     dict(decay=460, nlen=7, nvals=[0, 0, 5, 0, 0, 7, 0])),
    ("Golden Pebble", "KEYS", "m7", "NATURAL", "..x..x.......x..",
     dict(echo_time="1/8T", nlen=32, prog=[0, -5])),
    ("Layered Chip", "PULSE", "9sus4", "WIDE", "..x...x.....x...",
     dict(echo_time="1/8D", nlen=16)),
    # The band sits on the chord's own partials; a ladder band keeps its
    # resonance without losing the level a narrow band up high would.
    ("Liquid Shard", "GLASS", "quartal", "NATURAL", ".x.......x.x....",
     dict(echo_time="1/16", echo_heads="1+2", nlen=32, cutoff=1100,
          resonance=52, filter_character="LADDER")),
    ("Ochre Tick", "ANALOG", "7sus4", "CLOSE", "...x......x.",
     dict(decay=345, nlen=32, prog=[0, 5], low_root="-1 OCT")),
    ("Open Click", "PULSE", "sus2", "OPEN", ".o....x.......x.",
     dict(release=380, color=20, echo_time="1/8", space_mode="HALL", nlen=16)),
    ("Sandy Click", "KEYS", "quartal 5", "DROP 2", "..x....x..o.",
     dict(nlen=32, prog=[(0, 24), (-2, 8)])),
    ("Shadowed Berlin Shard", "GLASS", "dub m7", "WIDE", "..x.......x..x..",
     dict(echo_time="1/8D", echo_heads="1+2", space_mode="CLOUD",
          space_decay=3.2, nlen=32, low_root="-1 OCT")),
    ("Sharp Pebble", "ANALOG", "5", "NATURAL", "x......x..x.....",
     dict(nlen=3, nvals=[0, 0, 12])),
    ("Silver Basement Shard", "GLASS", "sus4", "CLOSE", "....x.....x...x.",
     dict(echo_time="1/8T", nlen=32, prog=[0, -3])),
    ("Static Needle", "PULSE", "quartal", "CLOSE", "..x...x...x...x.",
     dict(filter_type="BAND", echo_time="1/16", cut="flat", nlen=32,
          omit={"strum"})),
    ("Twilight Fleck", "KEYS", "9sus4", "OPEN", "..x....x.....o..",
     dict(decay=365, release=255, move=16, move_rate="4 BARS", echo_time="1/4T", echo_heads="2", space_mode="HALL", nlen=32,
          space_predelay=28)),
    ("Woven Tick", "ANALOG", "sus2", "DROP 2", "..x...x.x.....",
     dict(decay=310, release=270, nlen=7, nvals=[0, 0, 7, 0, 12, 0, 5],
          lens={"length": 5, "velocity": 6, "cutoff": 11, "delay": 9,
                "reverb": 3})),
]

TECHNO = [
    ("Bleached Circuit", "PULSE", "5", "CLOSE", "x..x..x..x..x...",
     dict(color=54, echo_time="1/16", nlen=16)),
    ("Blunt Pressure", "ANALOG", "m7", "CLOSE", "..x...x...x...x.",
     dict(release=195, low_root="-1 OCT", nlen=32, cut="ramp")),
    ("Blurred Reactor", "ANALOG", "quartal", "OPEN", "x..x..x..x..x...",
     dict(move=20, move_rate="1/2", echo_time="1/8D", echo_heads="1+2", space_mode="HALL", nlen=7)),
    ("Chrome Factory", "PULSE", "fifths", "NATURAL", "x..",
     dict(color=58, echo_time="1/8T", nlen=16, nvals_tail=12)),
    ("Cinder Furnace", "ANALOG", "5", "NATURAL", "..xx..x...xx..x.",
     dict(drive=64, low_root="-1 OCT", nlen=32, cut="ramp")),
    ("Clouded Engine", "GLASS", "m11", "DROP 2", "..x...x...x...x.",
     dict(decay=320, release=215, move=20, move_rate="2 BARS", echo_time="1/8D", echo_heads="1+3", nlen=32, prog=[0, -2])),
    ("Drifting Pressure", "ANALOG", "dub m7", "WIDE", "x.x..",
     dict(move=22, move_rate="4 BARS", echo_time="1/8", nlen=7, omit={"space_predelay"})),
    ("Ivory Subway Motor", "KEYS", "m7", "CLOSE", "x..x..x..x..x...",
     dict(echo_time="1/16", nlen=16, nvals_tail=7)),
    ("Lonely System", "PULSE", "quartal 5", "OPEN", "..........x.....",
     dict(echo_time="1/4", echo_heads="1+2", echo_feedback=50, nlen=32)),
    ("Lush Conveyor", "ANALOG", "m9", "DROP 2", "x.x.x.x.x.x.x.x.",
     dict(move=18, move_rate="1 BAR", glen=0.5, nlen=32, prog=[0, 3, 5, 3])),
    ("Narrow Reactor", "PULSE", "5", "CLOSE", "..xx..x...xx..x.",
     dict(color=40, nlen=7, low_root="-1 OCT")),
    ("Open Pylon", "ANALOG", "sus4", "OPEN", "x..x..x..x..x...",
     dict(echo_time="1/8D", space_decay=3.6, nlen=32, cut="ramp")),
    ("Sandy Factory", "ANALOG", "fifths", "NATURAL", "x.x..",
     dict(echo_time="1/16", nlen=16)),
    ("Slow Pylon", "GLASS", "quartal", "WIDE", "x...x.x.",
     dict(move=24, move_rate="8 BARS", echo_time="1/4", echo_heads="1+2", glen=2.0, nlen=32,
          prog=[0, -2, -5, -2])),
    ("Wide System", "ANALOG", "m7", "WIDE", "..x..x..x...x.x.",
     dict(echo_time="1/8D", echo_heads="1+3", nlen=32, prog=[0, 5])),
]

LONG = [
    ("Amber Rooftop Glacier", "ANALOG", "maj9", "WIDE", "x.......",
     dict(space_mode="ABYSS", echo_time="1/2", echo_heads="1", prog=[0, 5, 7, 5])),
    ("Brass Expanse", "ANALOG", "add9", "OPEN", "x...x...",
     dict(color=60, attack=320, space_mode="BLOOM", move_rate="4 BARS", low_root="-1 OCT", prog=[0, -3])),
    ("Crisp Dusk", "GLASS", "m9", "DROP 2", "x..x..x.",
     dict(space_mode="SHIMMER", echo_time="1/4D", echo_heads="1+2",
          prog=[0, -4, -2, 0])),
    # A close, brighter chord that speaks sooner and shimmers in the echo,
    # where Secret Expanse is the dark, slow, wide swell.
    ("Folded Detroit Mirage", "PULSE", "m9", "CLOSE", "x.........x.....",
     dict(color=62, space_mode="BLOOM", prog=[0, 3], attack=220,
          cutoff=2700, echo_time="1/4D", echo_send=38, space_send=32)),
    ("Humming Glacier", "ORGAN", "fifths", "OPEN", "x.......",
     dict(color=24, space_mode="ABYSS", echo_heads="2+3",
          prog=[0, -2])),
    ("Hushed Nebula", "VOX", "sus2", "WIDE", "x.......",
     dict(color=40, echo_time="1/4T", prog=[0, 5])),
    ("Jade Sky", "GLASS", "maj13", "OPEN", "x...x...",
     dict(echo_time="1/2", echo_heads="1+3", low_root="-1 OCT",
          prog=[0, 2, 5, 2])),
    ("Light Glacier", "GLASS", "6/9", "NATURAL", "x.......",
     dict(space_mode="ABYSS", move_rate="4 BARS",
          prog=[0, 4, 5, 7])),
    ("Magnetic Expanse", "ANALOG", "m6/9", "DROP 2", "x.........x.....",
     dict(space_mode="BLOOM", echo_time="1/4D", prog=[0, -5])),
    ("Mirrored Glacier", "GLASS", "maj7", "WIDE", "x.......",
     dict(space_mode="ABYSS", echo_time="1/4", prog=[0, -3])),
    ("Ringing Field", "GLASS", "quartal 5", "OPEN", "x..x..x.",
     dict(echo_heads="2+3", low_root="-1 OCT", prog=[0, 5])),
    ("Rolling Bloom", "KEYS", "m9", "DROP 2", "x..x..x.",
     dict(attack=260, echo_time="1/4D", prog=[0, -2, -4, -2],
          chorus="OFF", width=55, echo_width=62)),
    ("Rubber Aurora", "PULSE", "9sus4", "WIDE", "x...x...",
     dict(color=26, echo_time="1/2", echo_heads="1+2",
          move_rate="2 BARS", prog=[0, 5, 7, 5])),
    ("Sacred Field", "VOX", "m(add9)", "NATURAL", "x.......",
     dict(color=30, echo_heads="1", low_root="-1 OCT",
          prog=[0, 3, 5, 3])),
    ("Secret Expanse", "ANALOG", "m11", "WIDE", "x.........x.....",
     dict(space_mode="ABYSS", echo_time="1/4T",
          prog=[0, -4], cutoff=1250, attack=1400)),
    ("Spinning Cloud", "PULSE", "maj9", "OPEN", "x...x...",
     dict(seq_on=1, echo_time="1/4D", echo_heads="1+3",
          move_rate="1/2", prog=[0, 2])),
    ("Stark Lake", "GLASS", "sus2", "CLOSE", "x.......",
     dict(echo_time="1/2", echo_heads="1", prog=[0, -5])),
    ("Steel Expanse", "GLASS", "quartal", "OPEN", "x..x..x.",
     dict(space_mode="SHIMMER", echo_time="1/4",
          low_root="-1 OCT", prog=[0, -2])),
    ("Tilted Sky", "ANALOG", "9sus4", "DROP 2", "x...x...",
     dict(seq_on=1, echo_time="1/8D", echo_heads="1+2",
          move_rate="4 BARS", prog=[0, -3, 5, -5])),
    ("Wistful Glacier", "KEYS", "m9", "NATURAL", "x.........x.....",
     dict(space_mode="ABYSS", echo_time="1/4",
          move_rate="2 BARS", low_root="-1 OCT", prog=[0, -2, 3, -4])),
]

CHICAGO = [
    # Warm pulse chords into a long dotted echo, where Bare Memory is the
    # dry electric piano.
    ("Amber Berlin Groove", "PULSE", "m9", "DROP 2", "x..x..x.x..x..x.",
     dict(echo_time="1/8D", prog=[0, -2], color=18, cutoff=1500,
          env_amount=34, echo_send=30, echo_feedback=56, chorus="OFF")),
    ("Ancient Jack", "ORGAN", "7sus4", "CLOSE", "x.x...x.x.x...x.",
     dict(low_root="-1 OCT", color=44, chorus="I", prog=[0, 5])),
    ("Bare Basement", "KEYS", "9", "DROP 2", "x..x..x...x.x...",
     dict(echo_time="1/16", low_root="-1 OCT", prog=[0, -5], attack=4)),
    ("Burnt Block", "ORGAN", "m7", "NATURAL", "x..x..x.x..x..x.",
     dict(color=56, prog=[0, 3, 5, 3], low_root="-1 OCT")),
    # A vocal chord stab in a big room, where Light Moment is the bell.
    ("Dawning Warehouse Steps", "VOX", "maj7", "OPEN", ".x.x..x..x.x..x.",
     dict(echo_time="1/8T", attack=4, prog=[0, 2, 5, 2], color=45)),
    ("Drifting Block", "ORGAN", "9sus4", "CLOSE", "x.x...x.x.x...x.",
     dict(move=18, move_rate="2 BARS", color=32, chorus="II", prog=[0, -3, 5, -5])),
    ("Indigo Groove", "KEYS", "m9", "DROP 2", "x..x..x...x.x...",
     dict(echo_time="1/8", prog=[0, 5, 3, -2], low_root="-1 OCT")),
    ("Lonely Jack", "ORGAN", "6/9", "NATURAL", "x..x..x...x..x..",
     dict(color=28, echo_time="1/4", prog=[0, 5, 7, 5])),
    ("Lost Track", "KEYS", "7sus4", "CLOSE", ".x.x..x..x.x..x.",
     dict(move=16, move_rate="4 BARS", echo_time="1/8D", echo_heads="1+2", prog=[0, -2])),
    ("Nocturnal Groove", "ORGAN", "m9", "DROP 2", "x..x..x.x..x..x.",
     dict(move=17, move_rate="8 BARS", color=36, chorus="I+II", prog=[0, -4, -2, 0])),
    # A driven, resonant saw stab, where Ancient Jack is the old organ.
    ("Stormy Juke", "ANALOG", "m7", "NATURAL", "xx.x.xx.x.xx.x.x",
     dict(low_root="-1 OCT", color=22, filter_character="LADDER",
          filter_type="LP 24", cutoff=900, resonance=62, env_amount=60,
          snap=120, decay=260, sustain=14, chorus="OFF", drive=46,
          glen=0.5, prog=[0, 3])),
    ("Velvet Track", "KEYS", "maj7", "WIDE", "x..x..x...x..x..",
     dict(chorus="I+II", echo_time="1/8", prog=[0, 4, 5, 7])),
]

TABLE = {"Dub Techno": DUB, "Deep House": DEEP, "Minimal": MINIMAL,
         "Techno": TECHNO, "Long Chords": LONG, "Chicago": CHICAGO}

# Each preset's volume in dB, measured: played as a user meets it while
# browsing (one held key, its own sequencer setting), every preset sits
# within a few tenths of a LU of Golden Ripple's integrated loudness, or
# as close below it as its headroom allows. Its true peak moves by a dB or
# two with where the key meets the echo's, the chorus's and the space's
# free-running modulation, and with the host's rate and block size: the
# loudest of some hundreds of such performances (44.1 to 96 kHz, blocks of
# 64 to 2048 samples, through the plug-in's state, the key 1.5 to 6 s into
# the host's run) stays 0.2 dB under -1 dBTP; Early Crumb, which the 3 LU
# window holds, stays 0.1 dB under.
# tests/engine/FactoryPresetLoudnessTest.cpp renders them and keeps them so.
LEVELS = {
    # Dub Techno
    "Breathing Plate": -0.7,
    "Chrome Signal": -2.1,
    "Cinder Ripple": 3.5,
    "Cloudy Subway Plate": 0.5,
    "Dirty Lo-Fi Tape": 3.0,
    "Drifting Station": -1.3,
    "Dusky Delay": 0.9,
    "Early Warehouse Tunnel": 1.1,
    "Faded Room": -0.3,
    "Fading Plate": -2.7,
    "Falling Warehouse Harbour": 1.8,
    "Light Ripple": -1.3,
    "Lost Drift": 3.3,
    "Lush Harbour Current": -1.8,
    "Mellow Current": -0.3,
    "Narrow Ripple": -1.1,
    "Ochre Wave": 3.0,
    "Round Detroit Plate": -0.4,
    "Secret Station": 2.0,
    "Silk Wave": -1.6,
    "Sober Wave": 3.7,
    "Spinning Shelter": -2.3,
    "Stark Signal": 5.0,
    "Stretched Shelter": 0.8,
    "Submerged Plate": 2.8,
    "Tape Rooftop Drift": 2.1,
    "Vintage Transmission": 6.2,
    "Wandering Pressing": 1.9,
    "Wooden Current": 0.1,
    # Deep House
    "Amber Journey": 1.2,
    "Analogue Hour": -0.9,
    "Bare Memory": 1.5,
    "Chrome Terrace": -2.4,
    "Dawning Groove": -2.2,
    "Early Promise": 0.7,
    "Found Feeling": -1.9,
    "Hushed Afterhours Glow": 3.2,
    "Jade Lounge": -0.7,
    "Light Moment": 1.4,
    "Lonely Evening": 2.1,
    "Plush Garden": -0.7,
    "Pulsing Keys": -0.2,
    "Quiet Window": 3.7,
    "Ringing Midnight Soul": -1.8,
    "Sandy Evening": 1.1,
    "Secret Moment": -1.4,
    "Singing Afterhours Corner": -0.6,
    "Stark Groove": -0.2,
    "Teal Keys": 1.0,
    "Tidal Groove": -0.5,
    "Twilight Afterhours Garden": -0.5,
    "Velvet Sunrise": -2.8,
    "Washed Balcony": 3.1,
    "Weightless Story": -1.4,
    # Minimal
    "Analogue Spark": 5.8,
    "Bare Seed": 9.0,
    "Drifting Trace": 2.1,
    "Early Crumb": 5.9,
    "Echoing Crumb": 6.6,
    "Elastic Needle": 4.4,
    "Floating Crumb": 3.2,
    "Folded Seed": 8.2,
    "Golden Pebble": 4.5,
    "Layered Chip": 3.8,
    "Liquid Shard": -2.3,
    "Ochre Tick": 6.8,
    "Open Click": 4.7,
    "Sandy Click": 7.2,
    "Shadowed Berlin Shard": 1.2,
    "Sharp Pebble": 5.9,
    "Silver Basement Shard": 5.2,
    "Static Needle": -0.5,
    "Twilight Fleck": 5.9,
    "Woven Tick": 5.3,
    # Techno
    "Bleached Circuit": 6.4,
    "Blunt Pressure": 6.9,
    "Blurred Reactor": 4.0,
    "Chrome Factory": 3.9,
    "Cinder Furnace": 2.7,
    "Clouded Engine": 2.4,
    "Drifting Pressure": 5.2,
    "Ivory Subway Motor": 4.3,
    "Lonely System": 3.4,
    "Lush Conveyor": 3.3,
    "Narrow Reactor": 4.3,
    "Open Pylon": 4.5,
    "Sandy Factory": 4.7,
    "Slow Pylon": 3.8,
    "Wide System": 5.5,
    # Long Chords
    "Amber Rooftop Glacier": -0.6,
    "Brass Expanse": -2.9,
    "Crisp Dusk": -1.8,
    "Folded Detroit Mirage": -3.6,
    "Humming Glacier": -1.5,
    "Hushed Nebula": -0.1,
    "Jade Sky": -2.1,
    "Light Glacier": -2.5,
    "Magnetic Expanse": -1.8,
    "Mirrored Glacier": -1.8,
    "Ringing Field": -2.5,
    "Rolling Bloom": -3.5,
    "Rubber Aurora": -3.7,
    "Sacred Field": -0.9,
    "Secret Expanse": -1.9,
    "Spinning Cloud": -1.4,
    "Stark Lake": -1.8,
    "Steel Expanse": -1.7,
    "Tilted Sky": -2.6,
    "Wistful Glacier": -0.7,
    # Chicago
    "Amber Berlin Groove": 1.0,
    "Ancient Jack": 0.3,
    "Bare Basement": 5.3,
    "Burnt Block": 0.9,
    "Dawning Warehouse Steps": 2.9,
    "Drifting Block": 0.8,
    "Indigo Groove": 5.7,
    "Lonely Jack": 1.6,
    "Lost Track": 5.1,
    "Nocturnal Groove": 0.9,
    "Stormy Juke": 5.4,
    "Velvet Track": 4.7,
}

# The start-up sound, kept exactly as it has always shipped.
GOLDEN_RIPPLE = {
    "name": "Golden Ripple",
    "category": "Dub Techno",
    "params": {
        "source": "KEYS", "color": 16, "detune": 23, "drift": 51, "width": 67,
        "filter_type": "LP 12", "cutoff": 1497, "resonance": 47,
        "env_amount": 18, "snap": 188, "attack": 2, "decay": 637,
        "sustain": 18, "release": 209, "chord": "m(add9)", "voicing": "WIDE",
        "human": 13, "strum": 0, "echo_send": 39, "echo_time": "1/8",
        "echo_heads": "1", "echo_feedback": 52, "echo_tone": 36,
        "echo_wow": 49, "echo_width": 62, "echo_to_space": 55,
        "space_send": 31, "space_mode": "CLOUD", "space_decay": 6.3,
        "space_size": 81, "space_predelay": 12, "space_tone": 40,
        "space_mod": 49, "move": 18, "move_rate": "4 BARS", "chorus": "OFF",
        "drive": 34, "pump": 18, "seq_on": 1, "seq_rate": "1/16", "swing": 14,
        "volume": 1.7, "filter_character": "VINTAGE",
    },
    "pattern": {
        "steps": {"len": 16, "v": [0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0,
                                   1, 0] + [0] * 16},
        "length": {"len": 16, "v": [0.75] * 32},
        "note": {"len": 1, "v": [0] * 32},
        "velocity": {"len": 16, "v": [104, 66] + [104] * 30},
        "cutoff": {"len": 9, "v": ([0, 3, 7, 12, 7, 3, 0, -4, -8] * 4)[:32]},
        "delay": {"len": 10, "v": [200 if i % 10 == 9 else 100
                                   for i in range(32)]},
        "reverb": {"len": 5, "v": ([100, 140, 85, 120, 95] * 7)[:32]},
        "chance": {"len": 16, "v": [100, 50] + [100] * 30},
    },
}

# ---------------------------------------------------------------- parameters


def seeded(name, salt):
    return random.Random(zlib.crc32(("%s|%s" % (salt, name)).encode("utf-8")))


def apply_mods(values, mods, touched):
    for key, amount in mods.items():
        if key.endswith("*"):
            k = key[:-1]
            values[k] = values.get(k, DEFAULTS.get(k, 0)) * amount
        elif key.endswith("="):
            k = key[:-1]
            values[k] = amount
        elif isinstance(amount, str):
            k = key
            values[k] = amount
        else:
            k = key
            values[k] = values.get(k, DEFAULTS.get(k, 0)) + amount
        touched.add(k)


# Per-category odds for the switches a name does not decide.
SWITCH_ODDS = {
    "Dub Techno": {"filter_type": [("LP 24", 6), ("LP 12", 4)],
                   "filter_character": [("LADDER", 6), ("VINTAGE", 4)],
                   "chorus": [("OFF", 7), ("I", 3)]},
    "Deep House": {"filter_type": [("LP 12", 7), ("LP 24", 3)],
                   "filter_character": [("VINTAGE", 6), ("LADDER", 4)],
                   "chorus": [("I", 6), ("II", 3), ("OFF", 1)]},
    "Minimal": {"filter_type": [("LP 24", 6), ("LP 12", 4)],
                "filter_character": [("LADDER", 8), ("VINTAGE", 2)],
                "chorus": [("OFF", 8), ("I", 2)]},
    "Techno": {"filter_type": [("LP 24", 8), ("LP 12", 2)],
               "filter_character": [("LADDER", 7), ("VINTAGE", 3)],
               "chorus": [("OFF", 9), ("I", 1)]},
    "Long Chords": {"filter_type": [("LP 12", 6), ("LP 24", 4)],
                    "filter_character": [("VINTAGE", 7), ("LADDER", 3)],
                    "chorus": [("II", 5), ("I+II", 2), ("I", 3)]},
    "Chicago": {"filter_type": [("LP 12", 6), ("LP 24", 4)],
                "filter_character": [("LADDER", 7), ("VINTAGE", 3)],
                "chorus": [("OFF", 6), ("I", 3), ("II", 1)]},
}


def weighted(rng, options):
    total = sum(w for _, w in options)
    r = rng.uniform(0, total)
    for value, w in options:
        r -= w
        if r <= 0:
            return value
    return options[-1][0]


def jitter(values, category, rng):
    # Fixed-seed spread so presets sharing an archetype and words still
    # differ in envelope, brightness and space.
    for key, options in SWITCH_ODDS[category].items():
        values[key] = weighted(rng, options)
    for key in ("color", "detune", "drift", "width", "resonance", "env_amount",
                "human", "echo_send", "echo_feedback", "echo_tone", "echo_wow",
                "echo_width", "echo_to_space", "space_send", "space_size",
                "space_tone", "space_mod", "drive"):
        if key in values:
            values[key] += rng.uniform(-4, 4)
    for key, spread in (("cutoff", 0.16), ("snap", 0.3), ("attack", 0.45),
                        ("decay", 0.28), ("release", 0.28),
                        ("space_decay", 0.18)):
        if key in values:
            values[key] *= math.exp(rng.uniform(-spread, spread))
    values["sustain"] += rng.uniform(-6, 6)
    for key, spread in (("pump", 4), ("swing", 4), ("strum", 4),
                        ("space_predelay", 6), ("move", 6)):
        if key in values and values[key] > 0:
            values[key] += rng.uniform(-spread, spread)


def finish_number(key, x):
    lo, hi = BOUNDS.get(key, (-1e9, 1e9))
    x = min(max(x, lo), hi)
    if key in ONE_DECIMAL:
        x = round(x, 1)
        return 0.0 if x == 0 else x
    return int(round(x))


def build_params(category, name, source, chord, voicing, own):
    values = dict(ARCHETYPES[category])
    touched = set(k for k in values if k in OPTIONAL)
    touched |= CATEGORY_OPTIONALS[category]
    values.update(source=source, chord=chord, voicing=voicing)
    apply_mods(values, SOURCE_TRAITS[source], touched)
    jitter(values, category, seeded(name, "params"))
    for word in name.split():
        apply_mods(values, WORDS.get(word, {}), touched)
    for key, value in own.items():
        if key in PARAM_ORDER:
            values[key] = value
            touched.add(key)

    values["volume"] = LEVELS[name]
    if values.get("move", 0) < 1:
        values.pop("move", None)
        values.pop("move_rate", None)
        touched -= {"move", "move_rate"}
    else:
        touched |= {"move", "move_rate"}
        values.setdefault("move_rate", "2 BARS")

    # An extra that lands next to its default says nothing; leave it out.
    for key in ("echo_width", "space_mod", "space_predelay"):
        if key not in own and abs(values.get(key, DEFAULTS[key])
                                  - DEFAULTS[key]) < 3:
            touched.discard(key)
    chosen = [k for k in PARAM_ORDER
              if k in ALWAYS or (k in touched and k not in own.get("omit", ()))]
    # Keep within the parameter budget: drop the least audible extras first.
    for spare in ("space_predelay", "strum", "swing", "echo_width"):
        if len(chosen) <= MAX_PARAMS:
            break
        if spare in chosen:
            chosen.remove(spare)

    params = {}
    for key in chosen:
        v = values.get(key, DEFAULTS.get(key))
        if isinstance(v, str):
            params[key] = v
        elif key == "seq_on":
            params[key] = 1 if v else 0
        else:
            params[key] = finish_number(key, v)
    return params


# ---------------------------------------------------------------- patterns

LANES = ["steps", "length", "note", "velocity", "cutoff", "delay", "reverb",
         "chance"]
LANE_RANGE = {"steps": (0, 1), "length": (0.25, 16), "note": (-24, 24),
              "velocity": (1, 127), "cutoff": (-48, 48), "delay": (0, 200),
              "reverb": (0, 200), "chance": (0, 100)}

# Lengths each category's lanes wrap at; 16 dominates, the odd ones make
# the lanes drift against the gate.
LANE_LENGTHS = {
    "Dub Techno": {"length": [16, 16, 16, 3, 5, 6], "velocity": [16, 16, 8, 4],
                   "cutoff": [9, 7, 5, 16, 16, 3, 11],
                   "delay": [10, 16, 5, 6, 16], "reverb": [5, 7, 12, 16, 16]},
    "Deep House": {"length": [16], "velocity": [16, 16, 16, 8],
                   "cutoff": [16, 16, 16, 12], "delay": [16, 16, 12],
                   "reverb": [16, 16, 6]},
    "Minimal": {"length": [16, 5, 7, 16], "velocity": [5, 6, 16, 16],
                "cutoff": [5, 7, 11, 16, 16], "delay": [4, 6, 9, 16, 16],
                "reverb": [3, 5, 16]},
    "Techno": {"length": [16, 16, 3], "velocity": [3, 4, 16, 16],
               "cutoff": [16, 7, 16], "delay": [5, 16, 16],
               "reverb": [16, 16, 7]},
    "Long Chords": {"length": [8], "velocity": [16], "cutoff": [32, 16],
                    "delay": [16], "reverb": [16]},
    "Chicago": {"length": [16], "velocity": [16], "cutoff": [16, 16, 12],
                "delay": [16], "reverb": [16]},
}

NOTE_LENGTHS = {
    "Dub Techno": [0.5, 0.75, 0.75, 1.0, 1.0, 1.5],
    "Deep House": [1.5, 2.0, 2.0, 2.5, 3.0],
    "Minimal": [0.25, 0.25, 0.5, 0.5, 0.75],
    "Techno": [0.5, 0.5, 0.75, 1.0],
    "Long Chords": [7.75],
    "Chicago": [0.5, 0.75, 0.75, 1.0],
}

# (normal, accent, ghost) velocities
VELOCITIES = {
    "Dub Techno": (96, 112, 64), "Deep House": (92, 110, 70),
    "Minimal": (90, 118, 62), "Techno": (102, 122, 80),
    "Long Chords": (96, 106, 90), "Chicago": (98, 124, 72),
}

# (centre, spread, throws, throw level) of the delay-send lane
DELAY_SHAPES = {
    "Dub Techno": (100, 10, 2, 200), "Deep House": (85, 15, 1, 180),
    "Minimal": (75, 35, 2, 190), "Techno": (90, 15, 1, 180),
    "Long Chords": (80, 20, 0, 0), "Chicago": (70, 15, 0, 0),
}

# (low, high) of the reverb-send lane
REVERB_SPANS = {
    "Dub Techno": (85, 140), "Deep House": (90, 120), "Minimal": (50, 160),
    "Techno": (70, 120), "Long Chords": (110, 160), "Chicago": (70, 100),
}

# Note moves for a held key, read as semitones above it.
MINOR_PROGS = [[0, -2], [0, -4], [0, 5], [0, 3], [0, -2, -4, -2],
               [0, 5, 3, -2], [0, 3, 5, 3], [0, -4, -2, 0], [0, 7, 5, 3]]
MAJOR_PROGS = [[0, 5], [0, -3], [0, 2], [0, 5, 7, 5], [0, 2, 5, 2],
               [0, 4, 5, 7], [0, 0, 5, -3]]


def quantize(lane, x):
    lo, hi = LANE_RANGE[lane]
    y = min(max(x, lo), hi)
    if lane == "steps":
        return 1 if y > 0.5 else 0
    if lane == "length":
        return min(max(math.floor(y * 4 + 0.5) * 0.25, 0.25), 16.0)
    return int(math.floor(y + 0.5)) if y >= 0 else -int(math.floor(-y + 0.5))


def tile(values, length):
    return [values[i % length] for i in range(32)]


def lane(name, length, values):
    return {"len": length, "v": [quantize(name, x) for x in tile(values, length)]}


def spread_prog(prog, length):
    if isinstance(prog[0], tuple):
        out = []
        for value, count in prog:
            out += [value] * count
        return (out + [out[-1]] * 32)[:length]
    hold = max(1, length // len(prog))
    return [prog[min(i // hold, len(prog) - 1)] for i in range(length)]


def cutoff_shape(kind, length, rng, bound, step):
    if kind == "flat":
        return [0] * length
    if kind == "arch":
        base = [0, 3, 7, 12, 7, 3, 0, -4, -8]
        return [base[i % 9] for i in range(length)]
    if kind == "ramp":
        return [round(-bound + 2 * bound * i / max(1, length - 1))
                for i in range(length)]
    if kind == "fall":
        return [round(bound - 2 * bound * i / max(1, length - 1))
                for i in range(length)]
    # A wandering offset that bounces off its bounds rather than sticking.
    out, p = [], rng.uniform(-step, step)
    for _ in range(length):
        p += rng.uniform(-step, step)
        if p > bound:
            p = 2 * bound - p
        if p < -bound:
            p = -2 * bound - p
        out.append(p)
    return out


CUTOFF_WALKS = {"Dub Techno": (14, 7), "Deep House": (6, 3),
                "Minimal": (20, 9), "Techno": (16, 8), "Long Chords": (6, 2),
                "Chicago": (8, 4)}

# Which sixteenths carry the weight: dub leans on the offbeat stab, house
# and Chicago on the beat, techno on the pushed sixteenth before it.
ACCENT_STEPS = {
    "Dub Techno": {2, 10}, "Deep House": {0, 8}, "Minimal": {2, 7, 10},
    "Techno": {0, 3, 11}, "Long Chords": {0}, "Chicago": {0, 4, 8, 12},
}

# Chance of an extra quiet maybe-step on an empty sixteenth.
GHOST_ODDS = {"Dub Techno": 0.5, "Deep House": 0.4, "Minimal": 0.3,
              "Techno": 0.4, "Long Chords": 0.0, "Chicago": 0.6}


def is_minor(chord):
    return chord.startswith(("m", "dub", "deep")) and not chord.startswith("maj")


def build_pattern(category, name, chord, gate, own):
    rng = seeded(name, "pattern")
    lens = dict(own.get("lens", {}))
    pick = lambda lane_id: lens.get(lane_id) or rng.choice(
        LANE_LENGTHS[category][lane_id])
    marks = list(gate)
    gate_len = len(marks)

    # Variation: one quiet, uncertain hit on an empty odd sixteenth.
    if "o" not in marks and gate_len >= 8 and rng.random() < GHOST_ODDS[category]:
        empty = [i for i in range(1, gate_len, 2) if marks[i] == "."]
        if empty:
            marks[rng.choice(empty)] = "o"
    hits = [i for i, c in enumerate(marks) if c in "xXo"]
    pat = {}

    steps = [1 if c in "xXo" else 0 for c in marks] + [0] * (32 - gate_len)
    pat["steps"] = {"len": gate_len, "v": steps}

    if category == "Long Chords":
        # Legato: every step holds until a quarter step before the next hit,
        # so a chord rings through the bar and added hits fill the gap.
        n = gate_len
        lengths = []
        for i in range(n):
            ahead = min(((h - i - 1) % n) + 1 for h in hits)
            lengths.append(min(ahead - 0.25, 16))
    else:
        n = pick("length")
        if "glen" in own:
            lengths = [own["glen"]] * n
        else:
            lengths = [rng.choice(NOTE_LENGTHS[category]) for _ in range(n)]
        if n == gate_len:
            # Quiet maybe-steps stay short.
            lengths = [min(v, 0.5) if marks[i] == "o" else v
                       for i, v in enumerate(lengths)]
    pat["length"] = lane("length", n, lengths)

    # Note lane: a progression, a small riff, or the held key itself.
    nlen = own.get("nlen", 32)
    prog = own.get("prog")
    if "nvals" in own:
        notes = own["nvals"]
    elif prog == "walk":
        notes, p = [], 0
        for i in range(nlen):
            if i % 8 == 0 and i:
                p = rng.choice([-2, 3, -5, 5]) if p == 0 else 0
            notes.append(p)
    elif prog:
        notes = spread_prog(prog, nlen)
    elif category in ("Deep House", "Chicago") and rng.random() < 0.5:
        table = MINOR_PROGS if is_minor(chord) else MAJOR_PROGS
        notes = spread_prog(rng.choice(table), nlen)
    else:
        notes = [0] * nlen
        if category == "Techno" and rng.random() < 0.5:
            notes[-1] = rng.choice([12, 7])      # a lift into the turnaround
    if "nvals_tail" in own:
        notes = [0] * nlen
        notes[-1] = own["nvals_tail"]
    pat["note"] = lane("note", nlen, notes)

    # Velocity: where the lane lines up with the gate it follows the groove
    # and the gate marks; otherwise an accent cycle that rolls across the bar.
    normal, accent, ghost = VELOCITIES[category]
    n = pick("velocity")
    if n == gate_len:
        vel = []
        for i, c in enumerate(marks):
            if c == "X" or (c == "x" and i % 16 in ACCENT_STEPS[category]):
                base = accent
            elif c == "o":
                base = ghost
            else:
                base = normal - (6 if i % 2 else 0)
            vel.append(base + rng.uniform(-4, 4))
    else:
        vel = [(accent if i == 0 else normal - (10 if i % 2 else 0))
               + rng.uniform(-4, 4) for i in range(n)]
    pat["velocity"] = lane("velocity", n, vel)

    bound, step = CUTOFF_WALKS[category]
    n = pick("cutoff")
    kind = own.get("cut", "walk")
    if "cutoff" not in lens:
        # Shaped sweeps have their own natural length: the arch nine steps,
        # ramps and falls a bar.
        n = {"arch": 9, "ramp": 16, "fall": 16}.get(kind, n)
    pat["cutoff"] = lane("cutoff", n, cutoff_shape(kind, n, rng, bound, step))

    # Delay sends: near unity, with a throw or two into the tape.
    centre, spread, throws, level = DELAY_SHAPES[category]
    n = pick("delay")
    dly = [centre + rng.uniform(-spread, spread) for _ in range(n)]
    for _ in range(throws if n > 3 else min(throws, 1)):
        dly[rng.randrange(n)] = level
    pat["delay"] = lane("delay", n, dly)

    lo, hi = REVERB_SPANS[category]
    n = pick("reverb")
    pat["reverb"] = lane("reverb", n, [rng.uniform(lo, hi) for _ in range(n)])

    # Chance: maybe-steps are uncertain; Minimal and Techno loosen some hits.
    n = gate_len if gate_len in (12, 14, 15) else 16
    loosen = {"Minimal": 0.3, "Techno": 0.12, "Deep House": 0.08}.get(category, 0)
    chance = []
    for i in range(n):
        c = marks[i] if i < gate_len else "."
        if c == "o":
            chance.append(rng.uniform(35, 65))
        elif c == "x" and i % 16 not in ACCENT_STEPS[category] \
                and rng.random() < loosen:
            chance.append(rng.uniform(60, 88))
        else:
            chance.append(100)
    pat["chance"] = lane("chance", n, chance)
    return {k: pat[k] for k in LANES}


# ---------------------------------------------------------------- output

def build_library():
    presets = []
    for category in CATEGORIES:
        rows = list(TABLE[category])
        entries = []
        for name, source, chord, voicing, gate, own in rows:
            entries.append({
                "name": name,
                "category": category,
                "params": build_params(category, name, source, chord, voicing,
                                       own),
                "pattern": build_pattern(category, name, chord, gate, own),
            })
        if category == "Dub Techno":
            entries.append(GOLDEN_RIPPLE)
        entries.sort(key=lambda e: e["name"].lower())
        presets += entries
    return {"presets": presets}


def render(library):
    text = json.dumps(library, indent=1, ensure_ascii=False)
    return (text.replace("\n", "\r\n") + "\r\n").encode("utf-8")


def main():
    data = render(build_library())
    os.makedirs(os.path.dirname(OUT_PATH), exist_ok=True)
    with open(OUT_PATH, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (os.path.relpath(OUT_PATH, ROOT), len(data)))

    # Run the data check on what was just written; keep scripts/ free of
    # byte-code caches.
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import check_factory_presets
    return check_factory_presets.main([OUT_PATH])


if __name__ == "__main__":
    sys.exit(main())
