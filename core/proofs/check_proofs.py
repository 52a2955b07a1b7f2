#!/usr/bin/env python3
"""Runs every Gappa script of this folder and checks it against the code.

A script passes when Gappa proves every property of its goal with every
rewriting hint checked as an identity (a hint Gappa finds "not trivially
equal" would be an unproven step). Its directives, in comments:

  # Code: FILE: TEXT    TEXT, with each {kName} replaced by the literal the
                        script defines for kName, occurs in FILE (a path
                        from the source root); every constant the script
                        defines (a line "kName = literal;") needs one, so
                        that the code's constants are the ones proven.
  # Fails when: OLD => NEW
                        with --loosened: the script with the one OLD of its
                        statements replaced by NEW must not be proven (a window or
                        threshold one step beyond what is proven, a range
                        widened), which shows that the check can fail.

Exits with 0 when every check passes, 1 naming each one that does not, and
77 (skipped) when gappa is not installed.

Usage: python3 core/proofs/check_proofs.py [--loosened] [SOURCE_ROOT]
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

CONSTANT = re.compile(r"^(k[A-Za-z0-9]+) = ([^;]+);", re.M)
CODE = re.compile(r"^# Code: ([^:]+): (.+)$", re.M)
FAILS_WHEN = re.compile(r"^# Fails when: (.+?) => (.+)$", re.M)


def run_gappa(text):
    """Gappa's verdict on a script: (proven, its output)."""
    with tempfile.NamedTemporaryFile("w", suffix=".g", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        result = subprocess.run(["gappa", path], capture_output=True,
                                text=True, timeout=60)
    finally:
        os.unlink(path)
    output = result.stdout + result.stderr
    proven = (result.returncode == 0 and "Error" not in output
              and "not trivially equal" not in output)
    return proven, output


def results(output):
    """The best bounds Gappa reports, one line each."""
    lines = output.splitlines()
    if "Results:" not in lines:
        return []
    return [line.strip() for line in lines[lines.index("Results:") + 1:]
            if line.startswith("  ")]


def unproven(output):
    """What Gappa says it did not prove, or its error."""
    kept = [line.strip() for line in output.splitlines()
            if not line.startswith("Warning: the expression")]
    return [line for line in kept if line and not line.startswith("Warning:")
            or "not trivially equal" in line] or ["gappa failed"]


def code_problems(root, name, text):
    constants = dict(CONSTANT.findall(text))
    used = set()
    found = []
    for path, template in CODE.findall(text):
        names = set(re.findall(r"\{(k[A-Za-z0-9]+)\}", template))
        missing = names - constants.keys()
        if missing:
            found.append(f"{name}: Code names {', '.join(sorted(missing))}, "
                         "which the script does not define")
            continue
        used |= names
        expected = template.format(**constants)
        try:
            with open(os.path.join(root, path), encoding="utf-8") as f:
                code = f.read()
        except OSError:
            found.append(f"{name}: {path} does not exist")
            continue
        if expected not in code:
            found.append(f"{name}: {path} does not hold \"{expected}\": the "
                         "code's constant differs from the one proven")
    for constant in sorted(constants.keys() - used):
        found.append(f"{name}: {constant} is not compared with the code "
                     "(no Code directive names it)")
    return found


def check(root, script, loosened):
    name = os.path.relpath(script, root)
    with open(script, encoding="utf-8") as f:
        text = f.read()
    if loosened:
        found = []
        changes = FAILS_WHEN.findall(text)
        if not changes:
            found.append(f"{name}: no loosened variant (Fails when)")
        lines = text.splitlines(keepends=True)
        for old, new in changes:
            # The statements, not the comments that name the change.
            if sum(line.count(old) for line in lines
                   if not line.startswith("#")) != 1:
                found.append(f"{name}: \"{old}\" does not occur exactly once")
                continue
            proven, _ = run_gappa("".join(
                line if line.startswith("#") else line.replace(old, new)
                for line in lines))
            verdict = "still proven" if proven else "not proven, as it must be"
            print(f"{name}: with {new}: {verdict}")
            if proven:
                found.append(f"{name}: still proven with \"{new}\" instead of "
                             f"\"{old}\"")
        return found
    proven, output = run_gappa(text)
    if not proven:
        return [f"{name}: not proven: {line}" for line in unproven(output)]
    print(f"{name}: proven")
    for line in results(output):
        print(f"  {line}")
    return code_problems(root, name, text)


def main():
    arguments = sys.argv[1:]
    loosened = "--loosened" in arguments
    arguments = [a for a in arguments if a != "--loosened"]
    root = arguments[0] if arguments else "."
    if shutil.which("gappa") is None:
        print("Skipped: gappa is not installed, so the rounding proofs are "
              "not checked (Debian package gappa)")
        return 77
    scripts = sorted(glob.glob(os.path.join(root, "core", "proofs", "*.g")))
    found = []
    for script in scripts:
        found += check(root, script, loosened)
    for problem in found:
        print(problem)
    return 1 if found or not scripts else 0


if __name__ == "__main__":
    sys.exit(main())
