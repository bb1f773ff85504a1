#!/usr/bin/env bash
# The whole check, as CI runs it: the format check; the plain and the
# ASan+UBSan builds with every test (the hostile sweep and the soak among
# them), the plain build's GL tests again on softpipe and on zink;
# ThreadSanitizer over the tests that use more than one thread; each fuzzer
# for a bounded time under ASan+UBSan. Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."

times=()
started=$SECONDS
report() {
  local status=$?
  echo
  echo "== times (s)"
  for t in "${times[@]}"; do echo "  $t"; done
  echo "  total: $((SECONDS - started))"
  [ $status -eq 0 ] || echo "== FAILED (exit $status)"
}
trap report EXIT

part() {
  local name=$1
  shift
  echo "== $name"
  local t0=$SECONDS
  "$@"
  times+=("$name: $((SECONDS - t0))")
}

format_check() {
  local files
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
  else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  fi
  # shellcheck disable=SC2086
  clang-format --dry-run --Werror $files
}

build_and_test() {
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1" "${@:2}"
}

# The default build's tests on llvmpipe, then again on each other OpenGL
# implementation (labelled by its name), each part timed on its own.
other_drivers="softpipe|zink"
part "format" format_check
part "default" build_and_test default -LE "$other_drivers"
for driver in softpipe zink; do
  part "$driver" ctest --preset default -L "$driver"
done
for preset in asan tsan fuzz; do
  part "$preset" build_and_test "$preset"
done
