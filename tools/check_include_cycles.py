#!/usr/bin/env python3
"""Checks that the program's units include each other without a cycle.

A unit is a source file name without its extension (runtime/error_kinds.h
and runtime/error_kinds.cc are the unit runtime/error_kinds), its test
entry points in <unit>_internal.h included; unit A depends
on unit B when a file of A includes a header of B with #include "...".
For each group of units that reach each other it prints one cycle through
them and exits with status 1; with no cycle it prints nothing and exits
with 0.

Usage: python3 tools/check_include_cycles.py [SOURCE_ROOT]
"""

import os
import re
import sys

FOLDERS = ("app", "core", "runtime")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def unit_of(path):
    unit = os.path.splitext(path)[0]
    return unit[: -len("_internal")] if unit.endswith("_internal") else unit


def include_graph(root):
    graph = {}
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cc", ".inc")):
                continue
            path = folder + "/" + name
            unit = unit_of(path)
            graph.setdefault(unit, set())
            with open(os.path.join(root, path), encoding="utf-8") as source:
                for included in INCLUDE.findall(source.read()):
                    target = unit_of(included)
                    if included.split("/")[0] in FOLDERS and target != unit:
                        graph[unit].add(target)
    return graph


def cycles(graph):
    """One cycle through each strongly connected part of more than one unit."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(unit):
        index[unit] = low[unit] = len(index)
        stack.append(unit)
        on_stack.add(unit)
        for target in sorted(graph.get(unit, ())):
            if target not in index:
                visit(target)
                low[unit] = min(low[unit], low[target])
            elif target in on_stack:
                low[unit] = min(low[unit], index[target])
        if low[unit] == index[unit]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == unit:
                    break
            if len(part) > 1:
                found.append(cycle_within(graph, set(part), unit))

    for unit in sorted(graph):
        if unit not in index:
            visit(unit)
    return found


def cycle_within(graph, part, start):
    """A path from `start` back to itself inside `part` (breadth first)."""
    previous = {start: None}
    queue = [start]
    while queue:
        unit = queue.pop(0)
        for target in sorted(graph[unit] & part):
            if target == start:
                path = [unit]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if target not in previous:
                previous[target] = unit
                queue.append(target)
    return [start]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..")
    found = cycles(include_graph(root))
    for cycle in found:
        print("include cycle: " + " -> ".join(cycle))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
