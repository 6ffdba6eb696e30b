#!/usr/bin/env python3
"""Checks that the libraries depend on each other only one way.

The engine uses the model and the editor uses both; nothing below may reach
up: model/ includes nothing from engine/ or editor/, and engine/ nothing from
editor/. Every #include of every file under model/ and engine/ is resolved as
the compiler would (a quoted name next to the including file first, then from
the source root, which is the library's include folder), so that
"editor/Skins.h", "../editor/Skins.h" and <editor/Skins.h> count alike.

    python3 scripts/check_layering.py [source root]

Prints each offending file, line and include and exits 1; exits 0 when the
layers hold.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# What each library may not include, by the top folder of the included file.
FORBIDDEN = {
    "model": ("engine", "editor"),
    "engine": ("editor",),
}

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx", ".inl", ".ipp", ".mm")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def resolve(root, including_file, quote, name):
    """The path, relative to root, of the file an include names.

    A quoted name is looked for next to the including file first, as the
    compiler does; failing that, and for angle brackets, under the root. A
    file that exists nowhere yet still counts where its name puts it, so that
    a new header cannot slip through before it is written."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), name))
    from_root = os.path.normpath(os.path.join(root, name))

    if quote == '"' and os.path.isfile(beside):
        found = beside
    elif os.path.isfile(from_root):
        found = from_root
    elif quote == '"' and name.startswith("."):
        found = beside
    else:
        found = from_root

    return os.path.relpath(found, root)


def top_folder(relative_path):
    parts = relative_path.replace(os.sep, "/").split("/")
    return parts[0] if len(parts) > 1 else ""


def violations(root):
    """(file, line number, include text, included path) for each include that breaks the layers."""
    found = []

    for library, forbidden in sorted(FORBIDDEN.items()):
        for folder, _, files in sorted(os.walk(os.path.join(root, library))):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue

                path = os.path.join(folder, file_name)

                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, start=1):
                        match = INCLUDE.match(line)

                        if match is None:
                            continue

                        quote, name = match.groups()
                        included = resolve(root, path, quote, name)

                        if top_folder(included) in forbidden:
                            found.append((os.path.relpath(path, root), number, match.group(0).strip(), included))

    return found


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else ROOT

    if not all(os.path.isdir(os.path.join(root, library)) for library in FORBIDDEN):
        print(f"check_layering: {root} holds no {' and '.join(FORBIDDEN)} folders", file=sys.stderr)
        return 2

    found = violations(root)

    for path, number, text, included in found:
        library = top_folder(path)
        rule = " or ".join(f"{name}/" for name in FORBIDDEN[library])
        print(f"{path}:{number}: {text} reaches {included}: {library}/ may include nothing from {rule}")

    if found:
        print(f"check_layering: {len(found)} include(s) break the layers "
              "(model/ uses neither engine/ nor editor/; engine/ does not use editor/)")
        return 1

    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
