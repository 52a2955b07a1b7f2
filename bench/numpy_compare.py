#!/usr/bin/python3
"""Whole runs of calc_matrix against Python with numpy on the same files.

The reference reads the equation file with numpy.loadtxt and solves it with
numpy.linalg.solve (Debian's python3-numpy, with the BLAS and LAPACK the
system's alternatives choose: OpenBLAS, threaded, once libopenblas0-pthread
is installed), printing the solution as calc_matrix does. The first line
names the numpy version and the BLAS library in use. Both are timed from
spawn to exit with their output sent to /dev/null, alternating which goes
first; the table shows medians and the median of the paired ratios
(calc_matrix / numpy).

Usage: bench/numpy_compare.py BUILD_DIR [N ...]   (default 10 100 500 1000 2000)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

REFERENCE = r"""
import sys
import numpy
rows = numpy.loadtxt(sys.argv[1], delimiter=",", skiprows=1, ndmin=2)
n = rows.shape[0]
for value in numpy.linalg.solve(rows[:, :n], rows[:, n]):
    print("%.15g" % value)
"""


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    build = sys.argv[1]
    sizes = [int(arg) for arg in sys.argv[2:]] or [10, 100, 500, 1000, 2000]
    program = os.path.join(build, "calc_matrix")
    generator = os.path.join(build, "tools", "gen_system")
    version = subprocess.run(
        ["/usr/bin/python3", "-c", "import numpy; print(numpy.__version__)"],
        capture_output=True, text=True, check=True).stdout.strip()
    blas = os.path.realpath("/usr/lib/x86_64-linux-gnu/libblas.so.3")
    print("numpy %s, BLAS %s" % (version, blas))
    print("| n | calc_matrix | numpy | ratio |")
    print("|---|---|---|---|")
    with tempfile.TemporaryDirectory() as scratch:
        for n in sizes:
            path = os.path.join(scratch, "system_%d.txt" % n)
            subprocess.run([generator, str(n), "1", path], check=True)
            ours, theirs, ratios = [], [], []
            runs = 9 if n <= 100 else 5
            for run in range(runs):
                pair = [[program, path], ["/usr/bin/python3", "-c", REFERENCE, path]]
                if run % 2:
                    t_theirs = timed(pair[1])
                    t_ours = timed(pair[0])
                else:
                    t_ours = timed(pair[0])
                    t_theirs = timed(pair[1])
                ours.append(t_ours)
                theirs.append(t_theirs)
                ratios.append(t_ours / t_theirs)
            print("| %d | %.3g s | %.3g s | %.2f |" % (
                n, statistics.median(ours), statistics.median(theirs),
                statistics.median(ratios)), flush=True)


if __name__ == "__main__":
    main()
