#!/usr/bin/env python3
"""Checks the Layout section of CONTRIBUTING.md against the source tree.

Every path the section names in backquotes (a name with a "/" in it; one
ending in "/" is a folder) must exist. An entry is a list item that starts
with a path, as "- `app/output.h`: ..."; no unit (the path without its
extension) may have two entries, and every unit of app/, core/ and
runtime/ needs one: each header other than a <unit>_internal.h, and each
.cc without a header. Every file of tests/, bench/ and tools/ but the
CMakeLists.txt files must be named in the section, as itself, as another
file of its unit (a header names its .cc), or as a folder of data (a
folder named with a trailing "/" that holds no source, such as the test
fixtures). Prints each problem and exits with status 1, or prints nothing
and exits with 0.

Usage: python3 tools/check_layout.py [SOURCE_ROOT]
"""

import os
import re
import sys

FOLDERS = ("app", "core", "runtime")
NAMED_FILE_FOLDERS = ("tests", "bench", "tools")
SOURCE_EXTENSIONS = (".c", ".cc", ".h", ".cmake", ".py", ".sh")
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


def files_under(root, folder):
    found = []
    for parent, _, names in os.walk(os.path.join(root, folder)):
        for name in names:
            path = os.path.join(parent, name)
            found.append(os.path.relpath(path, root).replace(os.sep, "/"))
    return found


def unnamed_files(root, named):
    units = {os.path.splitext(path)[0] for path in named}
    data_folders = [
        path for path in named
        if path.endswith("/") and os.path.isdir(os.path.join(root, path))
        and not any(file.endswith(SOURCE_EXTENSIONS)
                    for file in files_under(root, path))
    ]
    unnamed = []
    for folder in NAMED_FILE_FOLDERS:
        for file in files_under(root, folder):
            if os.path.basename(file) == "CMakeLists.txt":
                continue
            if os.path.splitext(file)[0] in units:
                continue
            if any(file.startswith(data) for data in data_folders):
                continue
            unnamed.append(file)
    return sorted(unnamed)


def problems(root):
    with open(os.path.join(root, "CONTRIBUTING.md"), encoding="utf-8") as f:
        section = layout_section(f.read())
    if section is None:
        return ["CONTRIBUTING.md has no section \"## Layout\""]
    found = []
    named = set(PATH.findall(section))
    for path in sorted(named):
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
    for file in unnamed_files(root, named):
        found.append(f"{file}: a file the layout does not name")
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = problems(root)
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
