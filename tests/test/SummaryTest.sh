#!/usr/bin/env bash
# scripts/test-summary on the report of a real ctest run of three cases, one
# passing, one failing and one skipping as a GoogleTest case skips: the
# closing line counts the skipped case apart, never as passed.
#   SummaryTest.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
rm -rf "$work"
mkdir -p "$work/project"
cat > "$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.18)
project(SummaryCheck NONE)
enable_testing()
add_test(NAME passes COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME skips COMMAND echo "[  SKIPPED ] Area.Case")
set_tests_properties(skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
PROJECT
cmake -S "$work/project" -B "$work/build" >/dev/null
(cd "$work/build" && ctest --output-junit "$work/report.xml" >/dev/null) || true
line=$("$source_dir/scripts/test-summary" "$work/report.xml")
expected="tests: 1 passed, 1 failed, 1 skipped"
if [ "$line" != "$expected" ]; then
  echo "summary: '$line', expected '$expected'" >&2
  exit 1
fi
