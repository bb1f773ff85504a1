#!/usr/bin/env bash
# Builds the Debian package from a build's install rules and runs lintian on
# it: any error fails (warnings and notes are printed for a reader). Also
# checks what lintian does not: the binaries are stripped and hardened, the
# copyright file is LICENSE's text, and no ldconfig trigger is declared for
# the private module. Usage: lintian_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/tq-lintian-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" > "$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/pkg/tqfill_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no tqfill_*.deb"

# lintian as a distribution runs it on an upload, every tag shown.
status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian reports errors on $(basename "$deb") (exit $status)"
! grep -q '^E: ' "$work/lintian.log" || fail "lintian printed errors"

dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
for f in usr/bin/tqfill usr/lib/tqfill/TQFill.so; do
  # (Whole outputs into grep: with pipefail, grep -q leaving early would
  # fail the pipe.)
  grep -q ', stripped' <<< "$(file "$work/root/$f")" || fail "/$f is not stripped"
  grep -Eq 'BIND_NOW|FLAGS.*NOW' <<< "$(readelf -d "$work/root/$f")" || fail "/$f is not linked with bind-now"
  grep -q 'GNU_RELRO' <<< "$(readelf -l "$work/root/$f")" || fail "/$f has no read-only relocations"
done
# Fortify: lintian names a binary that calls a function fortify guards
# without its checked form (a note, so not an error of its own).
! grep -E 'hardening-no-(fortify-functions|bindnow|relro|pie)' "$work/lintian.log" || fail "lintian finds hardening missing"
grep -q '__[a-z]*_chk' <<< "$(readelf --dyn-syms -W "$work/root/usr/bin/tqfill")" ||
  fail "tqfill calls no fortified function"
[ ! -e "$work/control/triggers" ] || { cat "$work/control/triggers" >&2; fail "the package declares triggers"; }
! grep -qs ldconfig "$work/control/postinst" "$work/control/postrm" || fail "a maintainer script runs ldconfig"
copyright="$work/root/usr/share/doc/tqfill/copyright"
grep -q '^Copyright: 2026 The TQ Fill authors$' "$copyright" || fail "the copyright file names no holder"
# Every line of the licence's text is in the copyright file.
tail -n +5 "$source_dir/LICENSE" | sed '/^$/d' | while IFS= read -r line; do
  grep -qF " $line" "$copyright" || fail "the copyright file lacks: $line"
done
grep -q "^tqfill ($(dpkg-deb -f "$deb" Version))" <<< "$(gzip -dc "$work/root/usr/share/doc/tqfill/changelog.gz")" ||
  fail "the changelog does not start at the package's version"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the package has no extended description"
echo "lintian accepts $(basename "$deb")"
