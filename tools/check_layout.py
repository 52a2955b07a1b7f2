#!/usr/bin/env python3
"""Checks the Layout section of CONTRIBUTING.md against the source tree.

Every path the section names in backquotes (a name with a "/" in it; one
ending in "/" is a folder) must exist. An entry is a list item that starts
with a path, as "- `app/output.h`: ..."; no unit (the path without its
extension) may have two entries, and every unit of app/, core/ and
runtime/ needs one: each header other than a <unit>_internal.h, and each
.cc without a header. Prints each problem and exits with status 1, or
prints nothing and exits with 0.

Usage: python3 tools/check_layout.py [SOURCE_ROOT]
"""

import os
import re
import sys

FOLDERS = ("app", "core", "runtime")
PATH = re.compile(r"`([^`\s<>]*/[^`\s<>]*)`")
ENTRY = re.compile(r"^\s*- `([^`]+)`", re.MULTILINE)


def layout_section(text):
    match = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    return match.group(1) if match else None


def units_of_tree(root):
    units = set()
    for folder in FOLDERS:
        names = set(os.listdir(os.path.join(root, folder)))
        for name in names:
            stem, extension = os.path.splitext(name)
            if extension == ".h" and not stem.endswith("_internal"):
                units.add(folder + "/" + stem)
            elif extension == ".cc" and stem + ".h" not in names:
                units.add(folder + "/" + stem)
    return units


def problems(root):
    with open(os.path.join(root, "CONTRIBUTING.md"), encoding="utf-8") as f:
        section = layout_section(f.read())
    if section is None:
        return ["CONTRIBUTING.md has no section \"## Layout\""]
    found = []
    for path in sorted(set(PATH.findall(section))):
        if not os.path.exists(os.path.join(root, path)):
            found.append(f"{path}: named in the layout, but not there")
    entries = {}
    for path in ENTRY.findall(section):
        unit = os.path.splitext(path.rstrip("/"))[0]
        entries[unit] = entries.get(unit, 0) + 1
    for unit, count in sorted(entries.items()):
        if count > 1:
            found.append(f"{unit}: {count} entries in the layout")
    for unit in sorted(units_of_tree(root) - entries.keys()):
        found.append(f"{unit}: a unit without an entry in the layout")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = problems(root)
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
