#!/usr/bin/env bash
# The whole check, as CI runs it: the format check; the plain and the
# ASan+UBSan builds with every test (the hostile sweep and the soak among
# them); ThreadSanitizer over the tests that use more than one thread; each
# fuzzer for a bounded time under ASan+UBSan. Prints how long each part took.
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
  ctest --preset "$1"
}

part "format" format_check
for preset in default asan tsan fuzz; do
  part "$preset" build_and_test "$preset"
done
