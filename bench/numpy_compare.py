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
       bench/numpy_compare.py BUILD_DIR --crossover LOW HIGH [STEP]

With --crossover it bisects between LOW (where calc_matrix is faster) and
HIGH (where numpy is) for the n at which the median ratio crosses 1,
printing each n it tries, until the bracket is narrower than STEP
(default 25).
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


def compare(program, generator, scratch, n):
    """Prints and returns the median ratio calc_matrix / numpy at n."""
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
    ratio = statistics.median(ratios)
    print("| %d | %.3g s | %.3g s | %.2f |" % (
        n, statistics.median(ours), statistics.median(theirs), ratio),
        flush=True)
    os.remove(path)
    return ratio


def main():
    build = sys.argv[1]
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
        if sys.argv[2:3] == ["--crossover"]:
            low, high = int(sys.argv[3]), int(sys.argv[4])
            step = int(sys.argv[5]) if len(sys.argv) > 5 else 25
            while high - low >= step:
                middle = (low + high) // 2
                if compare(program, generator, scratch, middle) < 1:
                    low = middle
                else:
                    high = middle
            print("crossover between n = %d and n = %d" % (low, high))
            return
        sizes = [int(arg) for arg in sys.argv[2:]] or [10, 100, 500, 1000, 2000]
        for n in sizes:
            compare(program, generator, scratch, n)


if __name__ == "__main__":
    main()
