#!/usr/bin/env bash
# The same benchmarks of this tree and of an earlier commit, side by side:
#   bench/compare_commits.sh COMMIT [FILTER [ROUNDS]]
# COMMIT is checked out into a git worktree of its own in a scratch folder
# and built there with the options in CMAKE_ARGS (none by default); this
# tree's benchmarks come from the configured build folder BUILD (default:
# build), which should have been configured with the same options. The two programs run
# ROUNDS times (default 3), alternating which goes first, each with
# --benchmark_filter=FILTER (default: every benchmark). The scratch folder
# and its worktree are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=${1:?usage: bench/compare_commits.sh COMMIT [FILTER [ROUNDS]]}
filter=${2:-.}
rounds=${3:-3}
build=${BUILD:-build}
read -r -a cmake_args <<<"${CMAKE_ARGS:-}"

scratch=$(mktemp -d)
cleanup() {
  git worktree remove --force "$scratch/tree" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

git worktree add --detach "$scratch/tree" "$commit" >/dev/null
cmake -S "$scratch/tree" -B "$scratch/build" -G Ninja -DBUILD_TESTING=OFF \
  "${cmake_args[@]}" >/dev/null
cmake --build "$scratch/build" --target calc_matrix_bench
cmake --build "$build" --target calc_matrix_bench

run() {
  echo "== $1"
  "$2/bench/calc_matrix_bench" --benchmark_filter="$filter"
}
for ((round = 0; round < rounds; ++round)); do
  if ((round % 2 == 0)); then
    run "this tree" "$build"
    run "$commit" "$scratch/build"
  else
    run "$commit" "$scratch/build"
    run "this tree" "$build"
  fi
done
