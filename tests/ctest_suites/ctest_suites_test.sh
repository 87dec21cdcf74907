#!/usr/bin/env bash
# One CTest entry per GoogleTest suite (cmake/TestSuites.cmake), as a developer meets them: a small
# GoogleTest program with a suite of each shape, configured, built and run by CTest; each entry's
# outcome, its labels, and the failing case's name in the output.
#   tests/ctest_suites/ctest_suites_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir="$1" work="$2"
rm -rf "$work" && mkdir -p "$work"
fail() { echo "ctest_suites_test: $*" >&2; exit 1; }
cmake -S "$source_dir/tests/ctest_suites/fixture" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUORVEX_SOURCE_DIR="$source_dir" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
cmake --build "$work" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build failed"; }
ctest --test-dir "$work" --output-on-failure -j2 >"$work/ctest.log" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "the run passed though a case failed"
# Each entry's line: "N/M Test #K: NAME .....   OUTCOME   T sec".
outcome() { grep -E "Test +#[0-9]+: $1 " "$work/ctest.log" | sed -E 's/.* \.+ *(\*\*\*)?//; s/ +[0-9.]+ sec$//'; }
expect() {
  local got
  got=$(outcome "$1")
  [ "$got" = "$2" ] || { cat "$work/ctest.log"; fail "$1: '$got', expected '$2'"; }
}
expect Plain Passed
expect Mixed Passed
expect AllSkipped Skipped
expect Failing Failed
expect DisabledOnly "Not Run (Disabled)"
expect WithHelper Passed
expect Values/Param Passed
expect Typed/0 Passed
expect Typed/1 Passed
entries=$(grep -cE "Test +#[0-9]+: " "$work/ctest.log")
[ "$entries" -eq 9 ] || { cat "$work/ctest.log"; fail "$entries entries, expected one per suite: 9"; }
grep -qF '[  FAILED  ] Failing.FailsByName' "$work/ctest.log" || { cat "$work/ctest.log"; fail "the failing case is not named"; }
listed=$(ctest --test-dir "$work" -N -L fixture | grep -cE "Test +#[0-9]+: ")
[ "$listed" -eq 9 ] || fail "$listed entries carry the label, expected 9"
echo "ctest_suites_test: passed"
