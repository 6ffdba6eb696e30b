#!/usr/bin/env python3
"""The layering check finds an upward include in every spelling the compiler accepts,
and leaves the includes the layers allow alone."""

import importlib.util
import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
spec = importlib.util.spec_from_file_location("check_layering", os.path.join(ROOT, "scripts", "check_layering.py"))
check_layering = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layering)

# A small tree of the three libraries, with the headers the cases include.
HEADERS = ["model/Pattern.h", "engine/PlinkwellProcessor.h", "engine/voice/Voice.h",
           "editor/Skins.h", "editor/updates/Checker.h", "model/Skins.h"]

# (including file, include line, the included path when it breaks the layers)
CASES = [
    ("model/Pattern.cpp", '#include "editor/Skins.h"', "editor/Skins.h"),
    ("model/Pattern.cpp", '#include "engine/PlinkwellProcessor.h"', "engine/PlinkwellProcessor.h"),
    ("model/Pattern.cpp", '#include "../editor/Skins.h"', "editor/Skins.h"),
    ("model/Pattern.h", '#include <engine/voice/Voice.h>', "engine/voice/Voice.h"),
    ("model/Pattern.cpp", '  #  include "editor/updates/Checker.h"', "editor/updates/Checker.h"),
    ("engine/voice/Voice.cpp", '#include "../../editor/Skins.h"', "editor/Skins.h"),
    ("engine/voice/Voice.cpp", '#include "editor/NotWrittenYet.h"', "editor/NotWrittenYet.h"),
    ("engine/Tail.hpp", '#include "editor/Skins.h"', "editor/Skins.h"),
    ("model/Pattern.cpp", '#include "Skins.h"', None),  # model/Skins.h, beside it
    ("model/Pattern.cpp", '#include "model/Pattern.h"', None),
    ("model/Pattern.cpp", '#include <juce_core/juce_core.h>', None),
    ("engine/voice/Voice.cpp", '#include "engine/voice/Voice.h"', None),
    ("engine/voice/Voice.cpp", '#include "../../model/Pattern.h"', None),
    ("engine/voice/Voice.cpp", '#include "PlinkwellResources.h"', None),
    ("editor/Skins.cpp", '#include "engine/PlinkwellProcessor.h"', None),
    ("model/Pattern.cpp", '// #include "editor/Skins.h" once, before the move', None),
    ("model/notes.txt", '#include "editor/Skins.h"', None),
]


class CheckLayeringTest(unittest.TestCase):
    def test_each_include_is_judged_by_the_file_it_reaches(self):
        for including, line, expected in CASES:
            with self.subTest(file=including, line=line), tempfile.TemporaryDirectory() as root:
                for header in HEADERS:
                    os.makedirs(os.path.join(root, os.path.dirname(header)), exist_ok=True)
                    open(os.path.join(root, header), "w").close()

                path = os.path.join(root, including)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as source:
                    source.write("#pragma once\n\n" + line + "\n")

                found = check_layering.violations(root)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual(found, [(including, 3, line.strip(), expected)])
                self.assertEqual(check_layering.main(["check_layering", root]), 1 if expected else 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
