#!/usr/bin/env python3
"""Runs two builds of calc_matrix on the same inputs and compares every byte.

The reference build (normally x86-64) and the other build (normally
aarch64, run through an emulator such as qemu-aarch64-static) must give the
same standard output, the same exit status or ending signal, and the same
standard error once code addresses are masked: the addresses of reports
differ between builds, nothing else may. The inputs are every file of
examples/ and tests/e2e/fixtures/, and generated systems of n = 10, 100
and 300 (or the sizes given) of each kind of tools/gen_system (plain,
spread exponents, few digits). Each input runs in the C locale and in
de_DE.UTF-8, whose decimal separator is a comma; there the generated
systems are written for it (each number in double quotes, with a decimal
comma). The locales are the test locales of the reference build
(tests/locales), for the other build too unless --other-locales names a
folder of them in its byte order (tools/make_test_locales.sh DIR
--big-endian for a big-endian one). A generated system that the
reference build does not solve fails too: compared as a rejected file, it
would check one message line instead of the arithmetic.

Prints each difference with the input, the locale and the stream, and exits
with status 1 if there was any; otherwise prints one summary line and exits
with 0.

Usage: python3 tools/compare_platforms.py [--emulator PROGRAM]
           [--other-locales FOLDER] [--sizes N,N,...]
           REFERENCE_BUILD OTHER_BUILD
  e.g. python3 tools/compare_platforms.py --emulator qemu-aarch64-static \\
           build build-aarch64
"""

import argparse
import concurrent.futures
import os
import re
import resource
import subprocess
import sys
import tempfile

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INPUT_FOLDERS = ("examples", os.path.join("tests", "e2e", "fixtures"))
SIZES = (10, 100, 300)
KINDS = ("plain", "spread", "few")
C_LOCALE = "C"
COMMA_LOCALE = "de_DE.UTF-8"
# A code address in a report: 8 or, beyond 4 GiB, up to 16 upper-case
# hexadecimal digits standing alone.
ADDRESS = re.compile(rb"(?<![0-9A-Za-z])[0-9A-F]{8,16}(?![0-9A-Za-z])")
# What qemu-user itself writes when the program ends by a signal; the
# program's own standard error is the rest.
EMULATOR_LINE = re.compile(rb"^qemu: uncaught target signal [^\n]*\n", re.M)
TIME_LIMIT_SECONDS = 300


def comma_text(text):
    """The equation file `text` written for a decimal comma: line 0 as it
    is, every other field in double quotes with its "." turned into ",",
    fields separated by one blank."""
    lines = text.split(b"\n")
    out = [lines[0]]
    for line in lines[1:]:
        if not line:
            out.append(line)
            continue
        fields = [b'"' + f.replace(b".", b",") + b'"' for f in line.split(b",")]
        out.append(b" ".join(fields))
    return b"\n".join(out)


def generated_inputs(generator, folder, sizes):
    """(name, path, locale, n) of each generated system, in both locales."""
    inputs = []
    for kind in KINDS:
        for n in sizes:
            name = f"{kind}_{n}.txt"
            path = os.path.join(folder, name)
            subprocess.run([generator, f"--kind={kind}", str(n), "1", path],
                           check=True)
            source = f"gen_system --kind={kind} {n} 1"
            inputs.append((source, path, C_LOCALE, n))
            comma_path = os.path.join(folder, f"{kind}_{n}_comma.txt")
            with open(path, "rb") as f:
                text = f.read()
            with open(comma_path, "wb") as f:
                f.write(comma_text(text))
            inputs.append((source + ", decimal comma", comma_path,
                           COMMA_LOCALE, n))
    return inputs


def file_inputs():
    """(name, path, locale, None) of every example and fixture, in both
    locales."""
    inputs = []
    for folder in INPUT_FOLDERS:
        for name in sorted(os.listdir(os.path.join(SOURCE_ROOT, folder))):
            path = os.path.join(SOURCE_ROOT, folder, name)
            for locale in (C_LOCALE, COMMA_LOCALE):
                inputs.append((os.path.join(folder, name), path, locale,
                               None))
    return inputs


def run(command, path, locale, locales):
    """(stdout, stderr with addresses masked, end) of one run; end is
    "exit N" or "signal N"."""
    # The emulator's own settings pass; the locale is ours alone.
    env = {k: v for k, v in os.environ.items() if k.startswith("QEMU_")}
    env.update({"LOCPATH": locales, "LC_ALL": locale})
    result = subprocess.run(command + [path], env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=TIME_LIMIT_SECONDS,
                            check=False)
    err = ADDRESS.sub(b"XXXXXXXX", EMULATOR_LINE.sub(b"", result.stderr))
    end = (f"signal {-result.returncode}" if result.returncode < 0
           else f"exit {result.returncode}")
    return result.stdout, err, end


def first_difference(a, b):
    """The first line in which byte strings a and b differ, from each."""
    a_lines, b_lines = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(a_lines), len(b_lines))):
        a_line = a_lines[i] if i < len(a_lines) else b"<none>"
        b_line = b_lines[i] if i < len(b_lines) else b"<none>"
        if a_line != b_line:
            return i + 1, a_line, b_line
    return None


def compare(case, reference, other, locales, other_locales):
    """The differences of one input as lines of text; none when equal. A
    generated system must also be solved by the reference build (n lines,
    status 0): a file the program rejects would compare one message line."""
    name, path, locale, unknowns = case
    expected = run(reference, path, locale, locales)
    actual = run(other, path, locale, other_locales)
    problems = []
    if unknowns is not None and (expected[2] != "exit 0" or
                                 expected[0].count(b"\n") != unknowns):
        problems.append(f"{name} [{locale}]: the reference build does not "
                        f"solve it: {expected[0][:80]!r} {expected[1][:80]!r}")
    for stream, a, b in zip(("stdout", "stderr", "end"), expected, actual):
        if a == b:
            continue
        if stream == "end":
            problems.append(f"{name} [{locale}]: ends with {a} in the "
                            f"reference build, with {b} in the other")
            continue
        line, a_line, b_line = first_difference(a, b)
        problems.append(f"{name} [{locale}]: {stream} differs at line {line}:"
                        f"\n  reference: {a_line!r}\n  other:     {b_line!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0])
    parser.add_argument("--emulator", default=None,
                        help="program that runs the other build's binaries")
    parser.add_argument("--other-locales", default=None,
                        help="test locales for the other build, when its "
                        "byte order is not the reference build's")
    parser.add_argument("reference_build")
    parser.add_argument("other_build")
    parser.add_argument("--jobs", type=int, default=2,
                        help="inputs compared at once (default 2)")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)),
                        help="unknowns of the generated systems, separated "
                             "by commas (default %(default)s)")
    args = parser.parse_args()

    reference = [os.path.join(args.reference_build, "calc_matrix")]
    other = [os.path.join(args.other_build, "calc_matrix")]
    if args.emulator:
        other.insert(0, args.emulator)
    generator = os.path.join(args.reference_build, "tools", "gen_system")
    locales = os.path.abspath(
        os.path.join(args.reference_build, "tests", "locales"))
    other_locales = (os.path.abspath(args.other_locales)
                     if args.other_locales else locales)
    for needed in (reference[0], other[-1], generator,
                   os.path.join(locales, COMMA_LOCALE),
                   os.path.join(other_locales, COMMA_LOCALE)):
        if not os.path.exists(needed):
            print(f"compare_platforms: {needed} is missing: build both "
                  "builds first (the reference one with its tests)",
                  file=sys.stderr)
            return 2

    # Runs that end by SIGFPE or SIGSEGV leave no core files behind.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    with tempfile.TemporaryDirectory() as folder:
        sizes = [int(n) for n in args.sizes.split(",")]
        cases = file_inputs() + generated_inputs(generator, folder, sizes)
        # The slowest first, so that two jobs end together.
        cases.sort(key=lambda case: -os.path.getsize(case[1]))
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(
                lambda case: compare(case, reference, other, locales,
                                     other_locales), cases))
    problems = [p for result in results for p in result]
    for problem in problems:
        print("DIFFERENT: " + problem)
    if problems:
        print(f"compare_platforms: {len(problems)} differences in "
              f"{len(cases)} inputs", file=sys.stderr)
        return 1
    print(f"compare_platforms: {len(cases)} inputs, the same bytes from both "
          "builds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
