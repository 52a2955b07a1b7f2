#!/usr/bin/env python3
"""Runs every Gappa script of this folder and checks it against the code.

A script passes when Gappa proves every property of its goal with every
rewriting hint checked as an identity (a hint Gappa finds "not trivially
equal" would be an unproven step). The scripts of candidates/ state
certificates not built (yet): each says whether it is proven or refuted,
and passes when Gappa agrees, a refusal counting only when Gappa reads the
script and finds some property not satisfied. Their directives, in
comments:

  # Result: proven | refuted
                        candidates/ only, and there required; their
                        constants are not in the code, so they need no
                        Code directive.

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
  # Holds when: OLD => NEW
                        with --loosened, for a refuted candidate (which
                        needs one): the script so changed must be proven,
                        which shows that it is refused for the reason it
                        states, not for a fault of its own.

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
HOLDS_WHEN = re.compile(r"^# Holds when: (.+?) => (.+)$", re.M)
RESULT = re.compile(r"^# Result: (.*)$", re.M)
CANDIDATES = "candidates"


def run_gappa(text):
    """Gappa's verdict on a script: (proven, refused, its output); refused
    means that it read the script and found some property not satisfied,
    with no other error and every hint an identity."""
    with tempfile.NamedTemporaryFile("w", suffix=".g", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        result = subprocess.run(["gappa", path], capture_output=True,
                                text=True, timeout=60)
    finally:
        os.unlink(path)
    output = result.stdout + result.stderr
    errors = [line for line in output.splitlines() if line.startswith("Error")]
    sound = "not trivially equal" not in output
    proven = result.returncode == 0 and not errors and sound
    refused = (result.returncode != 0 and sound and errors ==
               ["Error: some properties were not satisfied:"])
    return proven, refused, output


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


def changed(text, old, new):
    """The script with the one OLD of its statements (not of its comments)
    replaced by NEW, or None when OLD does not occur exactly once."""
    lines = text.splitlines(keepends=True)
    if sum(line.count(old) for line in lines
           if not line.startswith("#")) != 1:
        return None
    return "".join(line if line.startswith("#") else line.replace(old, new)
                   for line in lines)


def check_changes(name, text, pattern, must_hold):
    """Applies each change the pattern finds: the script so changed must be
    proven when must_hold, and must not be otherwise."""
    found = []
    for old, new in pattern.findall(text):
        variant = changed(text, old, new)
        if variant is None:
            found.append(f"{name}: \"{old}\" does not occur exactly once")
            continue
        proven, _, _ = run_gappa(variant)
        verdict = "proven" if proven else "not proven"
        if proven == must_hold:
            print(f"{name}: with {new}: {verdict}, as it must be")
        else:
            print(f"{name}: with {new}: {verdict}")
            found.append(f"{name}: {'still ' if proven else ''}{verdict} "
                         f"with \"{new}\" instead of \"{old}\"")
    return found


def check(root, script, loosened):
    name = os.path.relpath(script, root)
    with open(script, encoding="utf-8") as f:
        text = f.read()
    candidate = os.path.basename(os.path.dirname(script)) == CANDIDATES
    stated = RESULT.findall(text)
    if candidate and (len(stated) != 1 or
                      stated[0] not in ("proven", "refuted")):
        return [f"{name}: needs one \"# Result: proven\" or "
                "\"# Result: refuted\""]
    if not candidate and stated:
        return [f"{name}: states a Result, which only candidates do"]
    refuted = candidate and stated[0] == "refuted"
    if loosened:
        if refuted:
            if not HOLDS_WHEN.findall(text):
                return [f"{name}: a refuted candidate needs a Holds when"]
            return check_changes(name, text, HOLDS_WHEN, True)
        if not FAILS_WHEN.findall(text):
            return [f"{name}: no loosened variant (Fails when)"]
        return check_changes(name, text, FAILS_WHEN, False)
    proven, refused, output = run_gappa(text)
    if refuted:
        if not refused:
            return [f"{name}: stated refuted, but " +
                    ("proven" if proven else
                     "not refused cleanly: " + "; ".join(unproven(output)))]
        print(f"{name}: refuted, as it states")
        return []
    if not proven:
        return [f"{name}: not proven: {line}" for line in unproven(output)]
    print(f"{name}: proven")
    for line in results(output):
        print(f"  {line}")
    return [] if candidate else code_problems(root, name, text)


def main():
    arguments = sys.argv[1:]
    loosened = "--loosened" in arguments
    arguments = [a for a in arguments if a != "--loosened"]
    root = arguments[0] if arguments else "."
    if shutil.which("gappa") is None:
        print("Skipped: gappa is not installed, so the rounding proofs are "
              "not checked (Debian package gappa)")
        return 77
    folder = os.path.join(root, "core", "proofs")
    scripts = (sorted(glob.glob(os.path.join(folder, "*.g"))) +
               sorted(glob.glob(os.path.join(folder, CANDIDATES, "*.g"))))
    found = []
    for script in scripts:
        found += check(root, script, loosened)
    for problem in found:
        print(problem)
    return 1 if found or not scripts else 0


if __name__ == "__main__":
    sys.exit(main())
